// The end of a game through the headless runner: the lose and win screens,
// their buttons, what they store (also across runs with a prefs file), and
// the pause panel's buttons.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/headless/runner.h"
#include "board/player_info.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "flow/timer.h"
#include "json_value.h"
#include "match/game_controller.h"
#include "platform/audio_out.h"
#include "progress/map_state.h"
#include "progress/player_utils.h"
#include "progress/world_lists.h"

namespace {

namespace fs = std::filesystem;
using scenario_test::Json;
using scenario_test::JsonReader;

// A parse error is recorded as a non-fatal failure and an empty Json comes back, so the checks
// after it fail on their own values and an empty optional is never dereferenced.
Json Read(const std::string& text) {
  JsonReader reader(text);
  auto doc = reader.Document();
  EXPECT_TRUE(doc) << reader.error();
  return doc ? *doc : Json{};
}

// Depth-first search of the dump's entity tree by name.
const Json* Node(const Json& nodes, const std::string& name) {
  // A node's own name is tested before its children, so the outermost match on the first matching
  // branch wins. The result points into the document, which must outlive it.
  for (const Json& n : nodes.items) {
    if (n["name"].text == name) return &n;
    if (const Json* found = Node(n["children"], name)) return found;
  }
  return nullptr;
}

// The search is narrowed to one screen because names such as Score and Best occur under both
// LoseUI and WinUI. If the screen or the element is absent, "<missing>" comes back, and a text
// comparison then fails with a readable value.
std::string TextOf(const Json& doc, const std::string& screen, const std::string& element) {
  const Json* s = Node(doc["entities"], screen);
  const Json* e = s ? Node((*s)["children"], element) : nullptr;
  return e ? (*e)["text"].text : std::string("<missing>");
}

int Count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

class ResultScenario : public ::testing::Test {
 protected:
  // An empty prefs string names no file, so such a run starts without stored progress.
  static HeadlessRunner::Options Level(int mode, int level, std::string prefs = {}) {
    HeadlessRunner::Options o;
    o.mode = mode;
    o.level = level;
    o.prefsFile = std::move(prefs);
    return o;
  }
  // Clicks the button `name` under `screen` (a root entity) at time t.
  static void Click(HeadlessRunner& run, const std::string& screen, const std::string& name, double t) {
    // An ASSERT in a helper leaves only the helper: after a failure here the calling test goes on,
    // without the click having been queued.
    eng::Entity* root = run.engine().Find(screen);
    ASSERT_NE(root, nullptr) << screen << " is not shown";
    eng::Entity* button = root->name() == name ? root : root->FindDescendant(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_NE(button->Get<eng::UIButton>(), nullptr) << name << " is no button";
    const eng::Rect r = run.engine().CanvasRect(*button);
    // Canvas coordinates are turned into screen pixels by a canvas height of 800 units, with the
    // same factor for x and y. On a screen 1600 pixels high the factor is 2, so a button with x
    // 100 and width 40 has its centre at 120 and is pressed at pixel 240.
    const float toScreen = static_cast<float>(run.engine().screenHeight()) / 800.0f;
    const eng::Vec2 at{(r.x + r.w / 2) * toScreen, (r.y + r.h / 2) * toScreen};
    ScriptEvent press;
    // Press and release share one point, taken from the layout as it is now, so the screen must be
    // showing before Click is called. They are 0.05 s apart, which is three frames at 60 frames a
    // second, and t counts from boot, so it should lie ahead of the run.
    press.time = t;
    press.kind = ScriptEvent::Kind::Press;
    press.at = at;
    ScriptEvent release = press;
    release.time = t + 0.05;
    release.kind = ScriptEvent::Kind::Release;
    run.Queue(press);
    run.Queue(release);
  }
  static std::vector<std::string> Ads(const HeadlessRunner& run) { return run.ads()->Calls(); }
};

TEST_F(ResultScenario, TimeRunsOutAndTryAgainStartsTheLevelOver) {
  HeadlessRunner run(Level(1, 1));
  ASSERT_TRUE(run.Boot());
  run.RunUntil(2);
  ASSERT_EQ(GameController::action(run.engine()).GameState, PLAYING);
  PLayerInfo::Info(run.engine()).Score = 4200;
  // With half a second left at 2 s, the clock runs out at about 2.5 s. Running on to 3.4 s leaves
  // the lose screen some 0.9 s to appear.
  Timer::timer(run.engine()).GameTime = 0.5f;
  run.RunUntil(3.4);

  Json doc = Read(run.Dump());
  EXPECT_EQ(doc["controllers"]["GameController"]["GameState"].number, LOST);
  EXPECT_TRUE(doc["controllers"]["Timer"]["LoseUI.active"].boolean);
  EXPECT_EQ(doc["controllers"]["Timer"]["GameTime"].number, 0);
  EXPECT_EQ(doc["settings"]["LevelShowRate"].number, 1);
  EXPECT_EQ(TextOf(doc, "LoseUI", "Score"), "4200");
  EXPECT_EQ(TextOf(doc, "LoseUI", "Best"), "0");
  // The boot prelude's AdmobGA starts the runtime with the stored (absent) consent first.
  EXPECT_EQ(Ads(run), (std::vector<std::string>{"SetConsent ads=0 notifications=0 analytics=0", "Initialize",
                                                "ShowBannerBottom", "ShowInterstitial"}));
  // DATA holds four fields for each level, starting with the lock flag, the stars and the score.
  // The prefix covers level 1, open and without a result, and level 2, still locked. Searching
  // backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(doc["settings"]["DATA"].text.rfind("False,0,0,0,True,0,0,0,", 0), 0u) << "a loss writes no progress";

  Click(run, "LoseUI", "Restart", 3.5);
  // The release comes at 3.55 s, so by 3.7 s the scene has been rebuilt, but play has not begun
  // and the clock still holds its full 250. The check at 6 s then finds it running. The
  // controllers are looked up again after the restart, since the old scene's objects are gone.
  run.RunUntil(3.7);
  doc = Read(run.Dump());
  EXPECT_FALSE(doc["controllers"]["Timer"]["LoseUI.active"].boolean) << "a fresh play scene";
  EXPECT_EQ(doc["controllers"]["Timer"]["GameTime"].number, 250);
  EXPECT_EQ(Count(Ads(run), "ShowBannerBottom"), 2);
  run.RunUntil(6);
  EXPECT_EQ(GameController::action(run.engine()).GameState, PLAYING);
  EXPECT_LT(Timer::timer(run.engine()).GameTime, 250);
  EXPECT_EQ(PLayerInfo::Info(run.engine()).Score, 0);
}

TEST_F(ResultScenario, AWinIsSavedToThePrefsFileAndShownAsBestNextTime) {
  // The process id keeps test processes that run at the same time out of each other's directories.
  const fs::path dir = fs::temp_directory_path() / ("facet-result-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string prefs = (dir / "prefs").string();
  {
    // The enclosing block ends this runner before the second one opens the same prefs file.
    HeadlessRunner run(Level(1, 2, prefs));
    ASSERT_TRUE(run.Boot());
    run.RunUntil(2);
    PLayerInfo::Info(run.engine()).Score = 70000;
    // The half second is dropped: the bonus shows 20, and the total of 80000 is the 70000 set
    // above plus 10000, or 500 for each whole second.
    Timer::timer(run.engine()).GameTime = 20.5f;
    Timer::timer(run.engine()).Win();
    run.RunUntil(2 + 1.1);
    Json doc = Read(run.Dump());
    EXPECT_TRUE(doc["controllers"]["Timer"]["WinUI.active"].boolean);
    EXPECT_EQ(TextOf(doc, "WinUI", "TimeBonus"), "20");
    EXPECT_EQ(TextOf(doc, "WinUI", "Score"), "80000");
    EXPECT_EQ(TextOf(doc, "WinUI", "Best"), "80000");
    EXPECT_EQ(doc["controllers"]["WinUI"]["Stargold.shown"].number, 1) << "the stars come one by one";
    run.RunUntil(2 + 2.6);
    doc = Read(run.Dump());
    EXPECT_EQ(doc["controllers"]["WinUI"]["Stargold.shown"].number, 3);
    EXPECT_EQ(doc["settings"]["LevelShowRate"].number, 1);
    // Level 1's record, level 2's result (it keeps its stored lock flag: the
    // runner started a level the map would not have offered), level 3 opened.
    const std::string data = doc["settings"]["DATA"].text;
    EXPECT_EQ(data.rfind("False,0,0,0,True,3,80000,0,False,0,0,0,True,", 0), 0u) << data.substr(0, 60);

    Click(run, "WinUI", "Next", 4.7);
    run.RunUntil(4.9);
    EXPECT_EQ(MapState::StarPointMoveIndex(run.engine()), 2);
    EXPECT_EQ(Count(Ads(run), "ShowInterstitial"), 2) << "one before the win screen, one for the map";
  }

  // A new run of the game: a new engine, nothing in memory.
  {
    HeadlessRunner again(Level(1, 2, prefs));
    ASSERT_TRUE(again.Boot());
    again.RunUntil(0.5);
    const Json doc = Read(again.Dump());
    EXPECT_EQ(doc["controllers"]["EffectSpawner"]["best"].text, "80000");
    // The records are loaded straight from the settings store, without going through a screen. The
    // list counts from zero, so saved[1] is level 2, saved[2] the newly opened level 3 and
    // saved[3] the still locked level 4.
    const std::vector<Player> saved = PlayerUtils(again.settings(), WorldProfile::Primary()).Load(again.engine().log());
    EXPECT_EQ(saved[1].Stars, 3);
    EXPECT_FALSE(saved[2].Locked);
    EXPECT_TRUE(saved[3].Locked);
  }
  // The overload with an error code does not throw on a file system error, so a failed clean-up
  // cannot fail the test.
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST_F(ResultScenario, ClassicLoseScreenTotalsTheLevelsAndKeepsTheBest) {
  HeadlessRunner run(Level(0, 3));
  // The old best is stored before Boot so that the play scene already finds it when it is built.
  run.settings().SetInt("classichightscore", 9000);
  ASSERT_TRUE(run.Boot());
  run.RunUntil(2);
  EXPECT_EQ(Read(run.Dump())["controllers"]["EffectSpawner"]["best"].text, "9000");
  PLayerInfo::Info(run.engine()).Score = 1200;
  Timer::timer(run.engine()).Lost();
  run.RunUntil(3);
  const Json doc = Read(run.Dump());
  // The total is 10000 more than the 1200 scored here, carried for the levels before level 3. At
  // 11200 it beats the stored 9000, so it is also shown as the best and written back.
  EXPECT_EQ(TextOf(doc, "LoseUI", "Score"), "11200");
  EXPECT_EQ(TextOf(doc, "LoseUI", "Best"), "11200");
  EXPECT_EQ(doc["settings"]["classichightscore"].number, 11200);

  Click(run, "LoseUI", "Home", 3.1);
  // The click is only queued at this point, so clearing the log now leaves just the lines written
  // on the way home for the search below.
  run.engine().log().Clear();
  run.RunUntil(3.3);
  EXPECT_EQ(Ads(run).back(), "HideBanner") << "classic play goes home without an interstitial";
  EXPECT_FALSE(run.ads()->BannerShown());
  // The home scene loads, or the engine says it has none yet.
  const auto& log = run.engine().log().lines();
  EXPECT_TRUE(run.engine().sceneName() == "HomeScene" ||
              std::any_of(log.begin(), log.end(),
                          [](const std::string& l) { return l.find("\"HomeScene\"") != std::string::npos; }));
}

TEST_F(ResultScenario, PausePanelButtonsPauseToggleSoundAndResume) {
  HeadlessRunner run(Level(1, 1));
  ASSERT_TRUE(run.Boot());
  run.RunUntil(2);
  Click(run, "HUD", "PauseButton", 2.1);
  run.RunUntil(2.3);
  ASSERT_EQ(GameController::action(run.engine()).GameState, PAUSE);
  EXPECT_FLOAT_EQ(run.engine().time().timeScale, 0);
  // Taken while paused, this value must still be the same at 3.5 s. RunUntil counts unscaled time,
  // so frames keep running although the time scale is 0.
  const float frozen = Timer::timer(run.engine()).GameTime;

  Click(run, "PauseUI", "Sound", 2.5);
  run.RunUntil(3.5);
  EXPECT_FLOAT_EQ(Timer::timer(run.engine()).GameTime, frozen);
  Json doc = Read(run.Dump());
  // The setting works the other way round from its name: 1 means that sound is off, as the muted
  // effects and the icon below confirm.
  EXPECT_EQ(doc["settings"]["SOUND"].number, 1);
  // The cast is unchecked and holds only as long as the headless services supply a SilentAudioOut.
  const auto& audio = static_cast<const plat::SilentAudioOut&>(*run.services().audio);
  EXPECT_TRUE(audio.IsMuted(plat::AudioSource::Effects)) << "the play scene's sound button applies at once";
  const Json* button = Node(doc["entities"], "Sound");
  const Json* icon = button ? Node((*button)["children"], "Icon") : nullptr;
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ((*icon)["picture"].text, "icon_sound_off");

  // Both clicks are queued in advance. The first is released at 3.65 s, before the second presses
  // at 3.8 s, so the two do not overlap.
  Click(run, "PauseUI", "Sound", 3.6);
  Click(run, "PauseUI", "Resume", 3.8);
  run.RunUntil(4.5);
  EXPECT_EQ(GameController::action(run.engine()).GameState, PLAYING);
  EXPECT_FLOAT_EQ(run.engine().time().timeScale, 1);
  EXPECT_LT(Timer::timer(run.engine()).GameTime, frozen);
  EXPECT_FALSE(audio.IsMuted(plat::AudioSource::Effects));
  // Pause and resume click; the sound button, as the menus' toggle, only when
  // it turns sound back on (switching it off, the click is muted).
  EXPECT_EQ(Count(audio.played, "effect:Click"), 3);
}

}  // namespace
