// The win and lose screens on a small scene: time bonus, stars, best scores
// and what each screen saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/player_info.h"
#include "core/records.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "flow/timer.h"
#include "platform/settings_store.h"
#include "progress/player_utils.h"
#include "progress/progress_text.h"
#include "progress/result_screens.h"
#include "progress/world_lists.h"
#include "shell/game_services.h"

namespace {

// Locked keeps Player's initial value here, so tests that compare locks set it themselves.
Player Record(int level, int stars = 0, int best = 0) {
  Player p;
  p.Level = level;
  p.Name = std::to_string(level);
  p.Stars = stars;
  p.HightScore = best;
  p.Background = BackgroundFor(level);
  return p;
}

class ResultScreens : public ::testing::Test {
 protected:

  // A fresh scene with the play state, a timer and both screens, hidden.
  void Fresh(int mode, Player record) {
    // The old engine goes first, so that its objects are destroyed while the services handed to
    // them still exist.
    engine.reset();
    services = GameServices::ForTests();
    engine = std::make_unique<eng::Engine>();
    engine->log().SetEcho(false);
    // Mode and record are in place before any component is added, so whatever starts in the Step
    // below already finds them.
    PLayerInfo::MODE(*engine) = static_cast<unsigned char>(mode);
    PLayerInfo::MapPlayer(*engine) = record;
    services.ProvideTo(*engine);
    engine->Create("PlayerInfo")->Add<PLayerInfo>();
    engine->Create("Timer")->Add<Timer>();

    eng::Entity* winScreen = engine->Create("WinUI");
    // Made inactive before the component is added: the Step at the end starts only the play state
    // and the timer, and the screen waits for Show.
    winScreen->SetActive(false);
    win = winScreen->Add<WinUI>();
    win->Score = Text(winScreen, "Score");
    win->TimeBonus = Text(winScreen, "TimeBonus");
    win->Best = Text(winScreen, "Best");
    for (size_t i = 0; i < 3; ++i) {
      eng::Entity* star = engine->Create("StarGold" + std::to_string(i + 1), winScreen);
      // Hidden at first, so that StarsShown counts only the stars the win screen has switched on.
      star->SetActive(false);
      win->Stargold[i] = star;
    }
    eng::Entity* loseScreen = engine->Create("LoseUI");
    loseScreen->SetActive(false);
    lose = loseScreen->Add<LoseUI>();
    lose->Score = Text(loseScreen, "Score");
    lose->Best = Text(loseScreen, "Best");
    Step();  // the play state and the timer start
  }
  eng::UIText* Text(eng::Entity* parent, const std::string& name) {
    return engine->Create(name, parent)->Add<eng::UIText>();
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(1.0 / 60.0, {});
  }
  // Call Fresh first. Score and time are set after the play state and timer have started and
  // before the screen is switched on, because the screen works out its result from them in its
  // first frame. That single frame is run here, so texts and record can be checked on return.
  void Show(eng::Behaviour* screen, int score, float gametime = 0) {
    PLayerInfo::Info(*engine).Score = score;
    Timer::timer(*engine).GameTime = gametime;
    screen->entity().SetActive(true);
    Step();
  }
  int StarsShown() const {
    return static_cast<int>(std::count_if(win->Stargold.begin(), win->Stargold.end(),
                                          [](const eng::EntityRef& s) { return s->activeSelf(); }));
  }
  // Reads the store as a new start of the game would. With no text stored, Load writes the
  // defaults, so any check that a key is absent has to come before this call.
  std::vector<Player> Saved(const WorldProfile& world = WorldProfile::Primary()) {
    return PlayerUtils(*services.settings, world).Load(engine->log());
  }
  plat::SettingsStore& store() { return *services.settings; }

  GameServices services = GameServices::ForTests();
  std::unique_ptr<eng::Engine> engine;
  WinUI* win = nullptr;
  LoseUI* lose = nullptr;
};

TEST_F(ResultScreens, WinRatesTheScorePlusWholeSecondsOfTimeLeft) {
  // `stars` is what this game shows and `recordStars` what the level keeps; they part when a
  // replay does worse than the stored record.
  struct Case {
    int score;
    float gametime;
    int storedStars, storedBest;
    const char* bonus;
    int final, stars, recordStars, best;
  };
  // Each whole second left is worth 500 points: 50000 with 20.9 s gives 50000 + 20 x 500 = 60000.
  // Two stars begin at 60000 and three at 80000, and any lower win here shows one.
  const Case cases[] = {
      {59999, 0, 0, 0, "0", 59999, 1, 1, 59999},
      {60000, 0, 0, 0, "0", 60000, 2, 2, 60000},
      {79999, 0, 0, 0, "0", 79999, 2, 2, 79999},
      {80000, 0, 0, 0, "0", 80000, 3, 3, 80000},
      {50000, 20.9f, 0, 0, "20", 60000, 2, 2, 60000},  // seconds are cut before the bonus
      {50000, -3.5f, 0, 0, "3", 51500, 1, 1, 51500},    // an overshoot below zero still counts whole seconds
      {70000, 0, 3, 0, "0", 70000, 2, 3, 70000},        // a stored 3 stays
      {50000, 0, 3, 0, "0", 50000, 1, 3, 50000},        // a replay shows its own stars, keeps the record's
      {60000, 0, 1, 0, "0", 60000, 2, 2, 60000},
      {70000, 0, 2, 90000, "0", 70000, 2, 2, 90000},    // below the best: the best stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("score " + std::to_string(c.score) + ", stored " + std::to_string(c.storedStars) + " stars");
    Fresh(1, Record(6, c.storedStars, c.storedBest));
    Show(win, c.score, c.gametime);
    EXPECT_EQ(win->TimeBonus->text, c.bonus);
    EXPECT_EQ(win->Score->text, std::to_string(c.final));
    EXPECT_EQ(win->Best->text, std::to_string(c.best));
    EXPECT_EQ(PLayerInfo::MapPlayer(*engine).Stars, c.recordStars);
    EXPECT_EQ(PLayerInfo::MapPlayer(*engine).HightScore, c.best);
    // Two seconds are enough for all the stars: they come 0.7 s apart, so the third appears after
    // about 1.4 s.
    Step(120);
    EXPECT_EQ(StarsShown(), c.stars);
    // The list counts from 0, so level 6 is at index 5.
    const Player saved = Saved()[5];
    EXPECT_EQ(saved.Stars, c.recordStars);
    EXPECT_EQ(saved.HightScore, c.best);
  }
}

// What the player earned stays earned: the saved stars and best score after
// a game are never below those stored before it, whatever the game.
TEST_F(ResultScreens, ARecordNeverGoesDown) {
  struct Case {
    const char* name;
    int storedStars, storedBest;
    bool won;
    int score;
    float gametime;
    int stars, best;  // the record afterwards
  };
  // Bonus included, the first win is 40000 + 12 x 500 = 46000, and the win after three stars only
  // 0 + 50 x 500 = 25000, which would be one star. The loss has 90000 points, more than the stored
  // best, to show that a lost level does not raise the record.
  const Case cases[] = {
      {"first win", 0, 0, true, 40000, 12.4f, 1, 46000},
      {"first win, three stars", 0, 0, true, 70000, 30, 3, 85000},
      {"better win", 1, 46000, true, 60000, 10, 2, 65000},
      {"worse win after three stars", 3, 85000, true, 0, 50, 3, 85000},
      {"worse win after two stars", 2, 65000, true, 30000, 0, 2, 65000},
      {"loss after three stars", 3, 85000, false, 90000, 0, 3, 85000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh(1, Record(12, c.storedStars, c.storedBest));
    // WinUI and LoseUI are different types, so one side is cast to their common base to give the
    // conditional expression a type.
    Show(c.won ? static_cast<eng::Behaviour*>(win) : lose, c.score, c.gametime);
    Step(120);
    EXPECT_EQ(PLayerInfo::MapPlayer(*engine).Stars, c.stars);
    EXPECT_EQ(PLayerInfo::MapPlayer(*engine).HightScore, c.best);
    if (!c.won) {
      // Checked before any call to Saved, which would create the key itself.
      EXPECT_FALSE(store().HasKey("DATA")) << "a loss writes nothing";
      continue;
    }
    const Player saved = Saved()[11];
    EXPECT_EQ(saved.Stars, c.stars);
    EXPECT_EQ(saved.HightScore, c.best);
    // These two hold whatever the table expects, so a wrong row cannot hide a record that went
    // down.
    EXPECT_GE(saved.Stars, c.storedStars);
    EXPECT_GE(saved.HightScore, c.storedBest);
  }
}

TEST_F(ResultScreens, GameScoreTruncatesBeforeMultiplying) {
  struct Case {
    int score;
    float time;
    int expected;
  };
  // The fraction is cut before the multiplication: 20.9 s gives 20 x 500 = 10000, where
  // multiplying first would give 10450. For -2.7 s the size of the whole part counts: 7 + 2 x 500
  // = 1007.
  for (const Case c : {Case{0, 0.99f, 0}, Case{100, 1.0f, 600}, Case{50000, 20.9f, 60000}, Case{7, -2.7f, 1007}})
    EXPECT_EQ(WinUI::getGameScore(c.score, c.time), c.expected) << c.score << " + " << c.time << " s";
}

TEST_F(ResultScreens, StarsAppearSevenTenthsOfASecondApart) {
  Fresh(1, Record(2));
  Show(win, 90000);
  EXPECT_EQ(StarsShown(), 1) << "the first star at once";
  EXPECT_TRUE(win->Stargold[0]->activeSelf());
  // 0.7 s is 42 frames. Show has run one, so this reaches frame 41, just short of the second star,
  // and four more pass it. The third star is checked the same way around frame 84, with a little
  // slack for rounding.
  Step(40);
  EXPECT_EQ(StarsShown(), 1);
  Step(4);
  EXPECT_EQ(StarsShown(), 2);
  EXPECT_TRUE(win->Stargold[1]->activeSelf());
  Step(38);
  EXPECT_EQ(StarsShown(), 2);
  Step(4);
  EXPECT_EQ(StarsShown(), 3);
}

TEST_F(ResultScreens, WinSavesTheWholeListAndOpensTheNextLevel) {
  struct Case {
    int mode, level;
    bool inMemory;  // the map filled the list (every level locked) or nothing did
  };
  // Both worlds, a list missing or present in memory, and the end of the list: winning 1999 opens
  // 2000, while winning 2000 must not reach past the last record.
  const Case cases[] = {{1, 1, false}, {10, 7, false}, {1, 5, true}, {1, 1999, true}, {1, 2000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
    const WorldProfile& world = WorldProfile::ForMode(c.mode);
    const WorldProfile& other = world.secondary ? WorldProfile::Primary() : WorldProfile::Secondary();
    Fresh(c.mode, Record(c.level));
    std::vector<Player> before;
    if (c.inMemory) {
      for (int n = 1; n <= 2000; ++n) {
        before.push_back(Record(n));
        before.back().Locked = true;
      }
      // With every level locked in memory, the won level and the next one can be open afterwards
      // only if the win screen opened them.
      WorldList((*engine), world) = before;
    } else {
      // Nothing is in memory or in the store, so the win screen has to fill the list itself and
      // ends up with the default records.
      ASSERT_TRUE(WorldList((*engine), world).empty());
      for (int n = 1; n <= 2000; ++n) {  // what the store is seeded with
        before.push_back(Record(n));
        before.back().Locked = n != 1;
      }
    }
    Show(win, 65000);

    EXPECT_EQ(WorldList((*engine), world).size(), 2000u);
    const std::string text = store().GetString(world.KEY_DATA.name);
    // Four commas per record. The saved text holds the list alone, with no extension behind it.
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 8000) << "exactly 2000 records";
    EXPECT_FALSE(store().HasKey(other.KEY_DATA.name)) << "the other world is untouched";
    const std::vector<Player> saved = Saved(world);
    const size_t won = static_cast<size_t>(c.level - 1);
    EXPECT_EQ(saved[won].Stars, 2);
    // 65000 with no time left: no bonus, and between 60000 and 80000, so two stars.
    EXPECT_EQ(saved[won].HightScore, 65000);
    EXPECT_FALSE(saved[won].Locked);
    // Every other record is compared in full, so a save that shifted or reset a neighbour fails
    // with its level named.
    for (size_t i = 0; i < saved.size(); ++i) {
      if (i == won) continue;
      Player expected = before[i];
      if (i == won + 1) expected.Locked = false;  // the next level opens; level 2000 opens nothing
      EXPECT_EQ(saved[i], expected) << "record of level " << i + 1;
    }
  }
}

TEST_F(ResultScreens, WinSavesTheListInMemoryNotAReload) {
  Fresh(1, Record(1));
  std::vector<Player>& list = WorldList((*engine), WorldProfile::Primary());
  for (int n = 1; n <= 2000; ++n) list.push_back(Record(n));
  list[0].Locked = false;
  // The store is empty here, so a screen that reloaded the list before saving would bring level 5
  // back with no stars.
  list[4].Stars = 3;  // known only to the list
  Show(win, 10000);
  const std::vector<Player> saved = Saved();
  EXPECT_EQ(saved[4].Stars, 3);
  EXPECT_EQ(saved[0].Stars, 1);
  EXPECT_FALSE(saved[1].Locked);
}

TEST_F(ResultScreens, ClassicLoseScreenCountsPassedLevelsAndKeepsTheBest) {
  struct Case {
    int level, score;
    std::optional<int> storedBest;
    int total, best;
    bool written;
  };
  // Each level already passed adds 5000: at level 3 two are behind, so 2 x 5000 + 1200 = 11200.
  // The best is written only when the total beats it; a first game with 0 points beats nothing and
  // leaves the key absent.
  const Case cases[] = {
      {3, 1200, 9000, 11200, 11200, true},
      {3, 1200, 20000, 11200, 20000, false},
      {1, 700, std::nullopt, 700, 700, true},
      {1, 0, std::nullopt, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("classic level " + std::to_string(c.level) + " with " + std::to_string(c.score));
    Player record = Record(c.level);
    record.Name.clear();
    if (c.storedBest) record.HightScore = *c.storedBest;
    Fresh(0, record);
    // The classic best has a key of its own and is set in both the record and the store, so the
    // two agree before the game.
    if (c.storedBest) store().SetInt("classichightscore", *c.storedBest);
    Show(lose, c.score);
    EXPECT_EQ(lose->Score->text, std::to_string(c.total));
    EXPECT_EQ(lose->Best->text, std::to_string(c.best));
    EXPECT_EQ(PLayerInfo::MapPlayer(*engine).HightScore, c.best);
    if (c.written) {
      EXPECT_EQ(store().GetInt("classichightscore"), c.best);
    } else {
      // -1 stands for a key that does not exist, so this covers both an old best left as it was
      // and a best that was never stored.
      EXPECT_EQ(store().GetInt("classichightscore", -1), c.storedBest.value_or(-1));
    }
  }
}

TEST_F(ResultScreens, LevelLoseScreenShowsTheStoredBestAndWritesNothing) {
  Fresh(10, Record(4, 2, 45000));
  Show(lose, 3000);
  EXPECT_EQ(lose->Score->text, "3000");
  EXPECT_EQ(lose->Best->text, "45000");
  // The whole record is compared: losing a level must leave its stars, best and lock as they were.
  EXPECT_EQ(PLayerInfo::MapPlayer(*engine), Record(4, 2, 45000));
  EXPECT_FALSE(store().HasKey("DATA1"));
  EXPECT_FALSE(store().HasKey("DATA"));
  EXPECT_FALSE(store().HasKey("classichightscore"));
}

}  // namespace
