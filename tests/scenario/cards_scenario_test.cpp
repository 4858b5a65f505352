// The cards a new player is shown: the goal card within the opening, the
// first-time cards that hold the start of play until tapped, the captions by
// the first bomb and magic jewel; each once. A tap or a pause on any frame of
// their life leaves a game that plays on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/headless/game_hooks.h"
#include "backends/headless/runner.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "board/player_info.h"
#include "core/grid.h"
#include "core/game_enums.h"
#include "core/stored_keys.h"
#include "engine/engine.h"
#include "flow/timer.h"
#include "flow/tutorial.h"
#include "level_folder.h"
#include "match/game_controller.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kOpeningFrames = 90;  // 1.5 s

// A moment before frame k starts: the event lands on frame k.
std::string At(int frame) { return std::to_string((frame - 0.25) * kFrame); }
// A tap on the first-time card's place, pressed on frame k and released on
// the next. Before that card has been shown its place is the goal card's.
std::string Tap(int frame) { return At(frame) + " click ElementCard/Tap\n"; }

// A settings file of a player's own, kept across games; absent at first.
class TempPrefs {
 public:
  TempPrefs()
      : dir_(std::filesystem::temp_directory_path() / ("facet-cards-" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(reinterpret_cast<uintptr_t>(this)))) {
    std::filesystem::create_directories(dir_);
  }
  ~TempPrefs() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempPrefs(const TempPrefs&) = delete;
  TempPrefs& operator=(const TempPrefs&) = delete;
  std::string path() const { return (dir_ / "prefs").string(); }

 private:
  std::filesystem::path dir_;
};

struct Game {
  std::unique_ptr<HeadlessRunner> run;
  eng::Engine& engine() { return run->engine(); }
  GameController& gc() { return GameController::action(engine()); }
  Timer& timer() { return Timer::timer(engine()); }
  Tutorial* tutorial() { return Tutorial::tutorial.find(engine()); }
  bool playing() {
    const bool clock = timer().update->enabled || !PLayerInfo::IsLevelGame(engine());
    return !gc().isOpening && gc().GameState == PLAYING && !gc().NoSelect->activeSelf() && clock;
  }
};

// unseen: the marks left unset in a new store (in memory, or a prefs file
// not yet written); every other one is set, as for a player who has seen
// those cards. A prefs file already written is played as it stands.
Game Boot(const std::vector<const eng::StoredKey*>& unseen, const std::string& script = "", int mode = 1,
         const std::string& assets = "", const std::string& jewels = "", const std::string& prefs = "",
         bool checkDrawLists = HeadlessRunner::Options{}.checkDrawLists) {
  HeadlessRunner::Options o;
  o.mode = mode;
  o.level = 1;
  o.assetsDir = assets;
  o.prefsFile = prefs;
  o.logEcho = false;
  o.cardsSeen = false;
  o.checkDrawLists = checkDrawLists;
  UseGameHooks(o);
  const bool newFile = prefs.empty() || !std::filesystem::exists(prefs);
  Game r{std::make_unique<HeadlessRunner>(o)};
  if (newFile) {
    Tutorial::MarkEverythingSeen(r.run->settings());
    for (const eng::StoredKey* key : unseen) plat::Forget(r.run->settings(), *key);
  }
  EXPECT_TRUE(r.run->Boot());
  if (!jewels.empty()) r.run->SetJewelLayout(jewels);
  std::string error;
  EXPECT_TRUE(r.run->LoadScript(script, error)) << error;
  return r;
}

const std::vector<const eng::StoredKey*> kAllElements = {&KEY_CARD_LAYERS, &KEY_CARD_ICE, &KEY_CARD_LOCK,
                                                         &KEY_CARD_STAR};

// The frame on which play begins: the clock, the combo ticker, touches.
int PlayBeginsOn(Game& r, int limit = 600) {
  for (int k = 1; k <= limit; ++k) {
    r.run->Frames(1);
    if (r.playing()) return k;
  }
  return -1;
}

// ---- the goal card ---------------------------------------------------------

TEST(GoalCard, ComesAndGoesWithinTheOpeningAndPlayBeginsOnTheSameFrameAsWithout) {
  for (const int mode : {1, 10, 0}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Game seen = Boot({}, "", mode);
    const int withoutCard = PlayBeginsOn(seen);
    ASSERT_GT(withoutCard, 0);
    EXPECT_EQ(seen.tutorial(), nullptr) << "a player who has seen everything gets no tutorial at all";

    const eng::StoredKey& key = mode == 0 ? KEY_CARD_CLASSIC : KEY_CARD_GOAL;
    Game fresh = Boot({&key}, "", mode);
    int shownFrom = -1, goneOn = -1, playOn = -1;
    for (int k = 1; k <= 200 && playOn < 0; ++k) {
      fresh.run->Frames(1);
      ASSERT_NE(fresh.tutorial(), nullptr);
      const bool shown = fresh.tutorial()->goalShowing();
      if (shown && shownFrom < 0) shownFrom = k;
      if (!shown && shownFrom >= 0 && goneOn < 0) goneOn = k;
      if (fresh.playing()) playOn = k;
    }
    EXPECT_EQ(playOn, withoutCard) << "the card neither lengthens nor shortens the opening";
    ASSERT_GT(shownFrom, 0) << "the card never came";
    EXPECT_LE(shownFrom, 10) << "the card comes with the board";
    ASSERT_GT(goneOn, 0);
    EXPECT_LT(goneOn, playOn) << "the card is gone before play begins";
    EXPECT_TRUE(plat::ReadMark(fresh.run->settings(), key));

    const std::string line = fresh.tutorial()->GoalLines[0]->text;
    if (mode == 0) {
      EXPECT_EQ(line, "Reach 5000 points") << "classic play's goal is its target score";
      for (const auto& text : {fresh.tutorial()->GoalLines[0], fresh.tutorial()->GoalLines[1]})
        EXPECT_EQ(text->text.find("star"), std::string::npos) << "classic play brings no star: " << text->text;
    } else {
      EXPECT_NE(line.find("Clear "), std::string::npos) << line;
      EXPECT_NE(fresh.tutorial()->GoalTime->text.find(std::to_string(static_cast<int>(fresh.timer()._time))),
                std::string::npos)
          << "the card tells the clock's seconds: " << fresh.tutorial()->GoalTime->text;
    }
  }
}

TEST(GoalCard, TellsTheTilesOfTheLevel) {
  EXPECT_EQ(Tutorial::GoalText(12)[0], "Clear 12 tiles");
  EXPECT_EQ(Tutorial::GoalText(1)[0], "Clear 1 tile");
  EXPECT_EQ(Tutorial::GoalText(12)[1], "then bring the star down");
  // Level 1 of the first world has three layered cells.
  Game r = Boot({&KEY_CARD_GOAL});
  r.run->Frames(20);
  EXPECT_EQ(r.tutorial()->GoalLines[0]->text, "Clear 3 tiles");
}

TEST(GoalCard, ATapTakesItAwayAndPlayStillBeginsOnTime) {
  Game seen = Boot({});
  const int withoutCard = PlayBeginsOn(seen);
  Game r = Boot({&KEY_CARD_GOAL}, At(30) + " click GoalCard/Tap\n");
  r.run->Frames(31);  // frames 0-30: pressed on the last
  ASSERT_TRUE(r.tutorial()->goalShowing());
  r.run->Frames(1);  // released
  EXPECT_FALSE(r.tutorial()->goalShowing());
  EXPECT_EQ(PlayBeginsOn(r) + 32, withoutCard);
}

// ---- the first-time cards --------------------------------------------------

// Level 1's board has layered cells, and so the star: two cards in turn.
TEST(ElementCards, HoldTheClockAndTouchesUntilTappedAndNeverShowAgain) {
  const TempPrefs prefs;
  int secondPlay = -1;
  {
    Game r = Boot(kAllElements, Tap(400) + Tap(600), 1, "", "", prefs.path());
    r.run->Frames(kOpeningFrames + 2);
    ASSERT_NE(r.tutorial(), nullptr);
    ASSERT_TRUE(r.tutorial()->elementShowing());
    EXPECT_EQ(r.tutorial()->ElementTitle->text, "LAYERED TILES");
    r.run->Frames(300);  // five seconds with the card up
    EXPECT_FALSE(r.playing());
    EXPECT_TRUE(r.gc().isOpening);
    EXPECT_TRUE(r.gc().NoSelect->activeSelf()) << "the board takes no touches under the card";
    EXPECT_FALSE(r.timer().update->enabled);
    EXPECT_EQ(r.timer().GameTime, r.timer()._time) << "the clock waits for the card";
    r.run->RunUntil(402 * kFrame);
    ASSERT_TRUE(r.tutorial()->elementShowing());
    EXPECT_EQ(r.tutorial()->ElementTitle->text, "THE STAR");
    EXPECT_FALSE(r.playing());
    r.run->RunUntil(600 * kFrame);  // frames 0-599; the second tap is released on frame 601
    EXPECT_FALSE(r.playing());
    EXPECT_EQ(PlayBeginsOn(r), 2) << "play begins on the frame the last card goes";
    EXPECT_FALSE(r.tutorial()->elementShowing());
    r.run->Frames(60);
    EXPECT_LT(r.timer().GameTime, r.timer()._time) << "the clock runs after the card";
    for (const eng::StoredKey* key : {&KEY_CARD_LAYERS, &KEY_CARD_STAR})
      EXPECT_TRUE(plat::ReadMark(r.run->settings(), *key)) << key->name;
    EXPECT_FALSE(plat::ReadMark(r.run->settings(), KEY_CARD_ICE)) << "no ice on this board";
  }
  {
    // The same player's next game: the store says these cards were shown.
    Game again = Boot({}, "", 1, "", "", prefs.path());
    Game seen = Boot({});
    secondPlay = PlayBeginsOn(again);
    EXPECT_EQ(secondPlay, PlayBeginsOn(seen));
    EXPECT_FALSE(again.tutorial()->elementShowing());
  }
}

TEST(ElementCards, OneForEachElementOnTheBoardInTurn) {
  struct Case {
    const char* what;
    const char* level;  // the rows from the top; the rest plain
    std::vector<Tutorial::Element> cards;
  };
  const std::string plain = "1\t1\t1\t1\t1\t1\t1\n";
  std::string allPlain;
  for (int i = 0; i < 9; ++i) allPlain += plain;
  const Case cases[] = {
      {"plain", "1\t1\t1\t1\t1\t1\t1\n", {}},
      {"layers", "1\t1\t3\t1\t1\t1\t1\n", {Tutorial::kLayers, Tutorial::kStar}},
      {"ice", "1\t1\t15\t1\t1\t1\t1\n", {Tutorial::kIce, Tutorial::kStar}},
      {"lock", "1\t14\t1\t1\t1\t1\t1\n", {Tutorial::kLock, Tutorial::kStar}},
      {"all", "25\t1\t14\t1\t1\t1\t1\n", {Tutorial::kLayers, Tutorial::kIce, Tutorial::kLock, Tutorial::kStar}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const scenario::LevelFolder folder(std::string(c.level) + allPlain.substr(plain.size()));
    Game r = Boot(kAllElements, "", 1, folder.path());
    r.run->Frames(kOpeningFrames - 5);
    EXPECT_EQ(r.tutorial()->UnmetElements(), c.cards);
    // A player who has met ice already gets every card but that one.
    plat::WriteMark(r.run->settings(), KEY_CARD_ICE, true);
    std::vector<Tutorial::Element> left = c.cards;
    std::erase(left, Tutorial::kIce);
    EXPECT_EQ(r.tutorial()->UnmetElements(), left);
  }
  // Classic play never brings the star, so it has no star card.
  const scenario::LevelFolder layered("3\t1\t1\t1\t1\t1\t1\n" + allPlain.substr(plain.size()));
  Game classic = Boot(kAllElements, "", 0, layered.path());
  classic.run->Frames(kOpeningFrames - 5);
  EXPECT_EQ(classic.tutorial()->UnmetElements(), std::vector<Tutorial::Element>{Tutorial::kLayers});
}

// ---- the captions ------------------------------------------------------------

// A full board with no line: swapping (2,0) with (2,1) lines up four jewels
// of colour 0 in the bottom row (a bomb), or five with `magic` (a magic jewel).
std::string PowerLayout(bool magic) {
  int g[kColumns][kRows];
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) g[x][y] = (x + 2 * y) % 6;
  g[1][0] = 0;
  g[2][0] = 1;
  g[3][0] = 0;
  g[2][1] = 0;
  if (magic) g[4][0] = 0;
  std::string text;
  for (int y = kRows - 1; y >= 0; --y)
    for (int x = 0; x < kColumns; ++x) text += std::to_string(g[x][y]) + (x + 1 < kColumns ? " " : "\n");
  return text;
}

bool BoardHoldsPower(Game& r, int power) {
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (const JewelObj* j = JewelSpawner::spawn(r.engine()).JewelGribScript[x][y].get(); j && j->jewel.JewelPower == power)
        return true;
  return false;
}

// A pointer event at a screen point, due on the next frame.
ScriptEvent PointerEvent(Game& r, ScriptEvent::Kind kind, eng::Vec2 at) {
  ScriptEvent e;
  e.time = r.engine().time().frameCount * kFrame;
  e.kind = kind;
  e.at = at;
  return e;
}

// Runs until the caption shows; false if it has not within `seconds`.
bool UntilCaption(Game& r, double seconds) {
  for (int k = 0; k < static_cast<int>(seconds * 60); ++k) {
    r.run->Frames(1);
    if (r.tutorial() && r.tutorial()->captionShowing()) return true;
  }
  return false;
}

TEST(Captions, TheFirstBombAndMagicJewelAreToldOnceAndTakeNoTouches) {
  const TempPrefs prefs;
  const std::vector<const eng::StoredKey*> captions = {&KEY_CAPTION_BOMB, &KEY_CAPTION_MAGIC};
  {
    Game r = Boot(captions, "2.0 swap 2 0 2 1\n", 1, "", PowerLayout(false), prefs.path());
    ASSERT_TRUE(UntilCaption(r, 4)) << "no caption by the new bomb";
    EXPECT_TRUE(BoardHoldsPower(r, BOOM));
    EXPECT_NE(r.tutorial()->CaptionLine->text.find("Bomb"), std::string::npos);
    EXPECT_TRUE(plat::ReadMark(r.run->settings(), KEY_CAPTION_BOMB));
    EXPECT_FALSE(plat::ReadMark(r.run->settings(), KEY_CAPTION_MAGIC));
    // A press on the caption reaches the jewel beneath it.
    const eng::Vec2 at = r.tutorial()->Caption->Get<eng::UIRect>()->offset;
    r.run->Queue(PointerEvent(r, ScriptEvent::Kind::Press, at));
    r.run->Frames(2);
    EXPECT_TRUE(r.gc().Selector->activeSelf()) << "the caption took the press";
    r.run->Queue(PointerEvent(r, ScriptEvent::Kind::Release, at));
    r.run->Frames(1);
    EXPECT_TRUE(r.tutorial()->captionShowing());
    r.run->Frames(static_cast<int>(Tutorial::kCaptionSeconds * 60));
    EXPECT_FALSE(r.tutorial()->captionShowing()) << "the caption stays 2 s";
  }
  {
    // The same player's next bomb: no caption.
    Game again = Boot({}, "2.0 swap 2 0 2 1\n", 1, "", PowerLayout(false), prefs.path());
    ASSERT_NE(again.tutorial(), nullptr) << "the magic jewel's caption is still to come";
    EXPECT_FALSE(UntilCaption(again, 4));
    EXPECT_TRUE(BoardHoldsPower(again, BOOM)) << "the bomb was made";
  }
  {
    Game magic = Boot({}, "2.0 swap 2 0 2 1\n", 1, "", PowerLayout(true), prefs.path());
    ASSERT_TRUE(UntilCaption(magic, 4)) << "no caption by the new magic jewel";
    EXPECT_TRUE(BoardHoldsPower(magic, MAGIC));
    EXPECT_NE(magic.tutorial()->CaptionLine->text.find("Magic"), std::string::npos);
  }
  Game seenAll = Boot({}, "", 1, "", "", prefs.path());
  EXPECT_EQ(seenAll.tutorial(), nullptr) << "nothing left to tell";
}

// ---- a tap or a pause on any frame ----------------------------------------

// Every frame of the opening and of both cards' life (level 1, a new
// player): a tap on the card's place, the back key, or a lost focus, each
// followed by the back key (a resume if it paused). Taps later take the
// cards away; then play runs, and the pause works.
constexpr int kLastSweptFrame = 260;
constexpr int kCheckedEvery = 8;
bool Checked(int frame) { return HeadlessRunner::Options{}.checkDrawLists && frame % kCheckedEvery == 0; }

class CardSweep : public ::testing::TestWithParam<int> {};

TEST_P(CardSweep, LeavesAGameThatPlaysOnAndPauses) {
  const int frame = GetParam();
  const std::string later = Tap(300) + Tap(330) + Tap(360);
  const std::string inputs[] = {
      Tap(frame),
      At(frame) + " back\n" + At(frame + 1) + " back\n",
      At(frame) + " focus-lost\n" + At(frame + 1) + " back\n",
      At(frame) + " back\n" + Tap(frame + 1) + At(frame + 3) + " back\n",  // a tap on the pause screen
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE("frame " + std::to_string(frame) + ":\n" + input);
    Game r = Boot(kAllElements, input + later + "7.0 back\n7.5 back\n", 1, "", "", "", Checked(frame));
    r.run->RunUntil(6.5);
    ASSERT_TRUE(r.playing()) << "play never began: opening " << r.gc().isOpening << ", state " << r.gc().GameState;
    EXPECT_FALSE(r.tutorial()->elementShowing());
    EXPECT_FALSE(r.tutorial()->goalShowing());
    EXPECT_EQ(r.engine().time().timeScale, 1);
    EXPECT_LT(r.timer().GameTime, r.timer()._time) << "the clock runs";
    r.run->RunUntil(7.2);
    EXPECT_EQ(r.gc().GameState, PAUSE) << "the back key pauses";
    EXPECT_TRUE(r.timer().PauseUI->activeSelf());
    r.run->RunUntil(7.7);
    EXPECT_TRUE(r.playing()) << "and resumes";
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, CardSweep, ::testing::Range(1, kLastSweptFrame + 1));

}  // namespace
