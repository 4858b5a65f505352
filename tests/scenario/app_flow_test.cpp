// The way in and around, played through scripts as facet-sim plays them:
// start-up, consent, home, classic play and back, quitting; the advertising
// call points in order; the game pausing when the window goes away; the
// stored sound choices from the first frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/headless/runner.h"
#include "match/game_controller.h"
#include "core/game_enums.h"
#include "board/player_info.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "flow/timer.h"
#include "platform/app_identity.h"
#include "platform/audio_out.h"
#include "platform/url_opener.h"
#include "scenes/play_scene.h"
#include "shell/sound_controller.h"

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// The consent line recorded for a start with no stored choice. Tests compare recorded calls as
// whole strings, so the order and spelling of the three fields matter.
constexpr const char* kNoConsent = "SetConsent ads=0 notifications=0 analytics=0";

// An empty prefs leaves prefsFile empty; only the tests that need a store of their own pass a
// path. Two runs given the same path share what the first one stored.
HeadlessRunner::Options Options(std::string scene, int mode = -1, std::string prefs = {}) {
  HeadlessRunner::Options o;
  o.scene = std::move(scene);
  o.mode = mode;
  o.prefsFile = std::move(prefs);
  o.logEcho = false;
  return o;
}

// Times in the text are absolute run times, so a script added later must use times still ahead of
// the run. The ASSERT needs a void function and leaves only this helper: after a bad script the
// calling test goes on, with the failure recorded.
void Script(HeadlessRunner& run, const std::string& text) {
  std::string error;
  ASSERT_TRUE(run.LoadScript(text, error)) << error;
}

int State(HeadlessRunner& run) { return GameController::action(run.engine()).GameState; }

// Matches whole calls only: "SetConsent" alone would count nothing, the three fields have to be
// given as well.
int Count(const Calls& calls, const std::string& call) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// Searches every line the log holds for a substring, so it tells that something was logged, not
// when or how often.
bool Logged(HeadlessRunner& run, const std::string& part) {
  for (const std::string& line : run.engine().log().lines())
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// The cast is unchecked and relies on the headless services holding a SilentAudioOut. With another
// audio type there it would be undefined behaviour, not a failed test.
const plat::SilentAudioOut& Audio(HeadlessRunner& run) {
  return static_cast<const plat::SilentAudioOut&>(*run.services().audio);
}

// Gives each test a directory of its own, named by process id and test name, so that test
// processes running side by side do not read each other's stored keys.
class TempPrefs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("facet-flow-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so what an earlier run left under the same name goes
    // first; otherwise a "new player" could start with old choices.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // Runs after the test body has returned, when the runners local to it are already destroyed, so
  // none of them still uses the directory.
  void TearDown() override { fs::remove_all(dir_); }
  // Only names the file. Nothing creates it here, so the first run in a test starts without a
  // store.
  std::string prefs() const { return (dir_ / "prefs").string(); }

 private:
  fs::path dir_;
};

using AppFlow = TempPrefs;

// A new player: start-up, consent (advertising turned on), home, classic
// play, home through the pause screen, the exit dialog; the next start skips
// the consent and starts the advertising runtime with the stored choice.
TEST_F(AppFlow, ANewPlayerGoesThroughConsentOnceAndQuitsFromHome) {
  {
    // The enclosing block destroys this run before the second one opens the same preference file.
    HeadlessRunner run(Options("LoadWaiting", -1, prefs()));
    ASSERT_TRUE(run.Boot());
    Script(run,
           "1.8 click Consent/Panel/Ads\n"
           "2.0 click Consent/Panel/Confirm\n"
           "2.5 click Menu/Classic\n"
           "4.5 click HUD/PauseButton\n"
           "5.0 click PauseUI/Panel/Home\n"
           "5.5 click Menu/Bar/Exit\n"
           "6.0 click ExitDialog/Panel/OK\n");
    // The loading scene lasts 100 frames, about 1.67 s at 60 frames a second: 1.0 s is still
    // inside it, 1.7 s just past it.
    run.RunUntil(1.0);
    EXPECT_EQ(run.engine().sceneName(), "LoadWaiting");
    // HasKey tells an absent mark from a stored zero; reading the integer would not separate the
    // two.
    EXPECT_FALSE(run.settings().HasKey("PRIVACY"));
    run.RunUntil(1.7);
    EXPECT_EQ(run.engine().sceneName(), "PrivacyDemo");
    EXPECT_EQ(run.settings().GetInt("PRIVACY"), 1) << "stored before the consent opens";
    run.RunUntil(2.3);
    EXPECT_EQ(run.engine().sceneName(), "HomeScene");
    EXPECT_EQ(run.settings().GetInt("CONSENT_ADS"), 1);
    EXPECT_EQ(run.settings().GetInt("CONSENT_NOTIFICATIONS"), 0);
    run.RunUntil(4.4);
    EXPECT_EQ(run.engine().sceneName(), "PlayScene");
    EXPECT_EQ(PLayerInfo::MODE(run.engine()), 0);
    run.RunUntil(5.3);
    EXPECT_EQ(run.engine().sceneName(), "HomeScene");
    run.RunUntil(9);
    EXPECT_TRUE(run.engine().quitRequested());
    // The exit click comes at 6.0 s, frame 360. Running on to 9 s would have reached about frame
    // 540, so 362 shows that the quit ended the run early.
    EXPECT_EQ(run.backend().frameIndex(), 362u) << "the run stops after the frame that quit";
    EXPECT_TRUE(run.scriptError().empty()) << run.scriptError();
    // The whole list in order: the empty consent comes before Initialize, the confirmed choice
    // follows at once, then the banner comes with classic play and goes on the way home.
    EXPECT_EQ(run.ads()->Calls(),
              (Calls{kNoConsent, "Initialize", "SetConsent ads=1 notifications=0 analytics=0", "ShowBannerBottom",
                     "HideBanner"}))
        << "classic play goes home without an interstitial";
  }
  // A fresh runner has its own call list. Here the stored ads=1 is already in the first
  // SetConsent, ahead of Initialize, and no further SetConsent follows because the consent screen
  // is skipped.
  HeadlessRunner again(Options("LoadWaiting", -1, prefs()));
  ASSERT_TRUE(again.Boot());
  again.RunUntil(3);
  EXPECT_EQ(again.engine().sceneName(), "HomeScene");
  EXPECT_EQ(again.ads()->Calls(), (Calls{"SetConsent ads=1 notifications=0 analytics=0", "Initialize"}));
}

// The mark under "PRIVACY" as a hand or a damaged disk may leave it.
TEST(AppFlowStart, ThePrivacyMarkDecidesWhetherTheConsentComesUp) {
  // When text is set, value and absent are ignored. Otherwise absent means that nothing is written
  // at all, which differs from writing 0 although both open the consent.
  struct Case {
    const char* name;
    const char* text;  // null: an integer
    int value;
    bool absent;
    const char* scene;
    bool logged;
  };
  const Case cases[] = {
      {"absent", nullptr, 0, true, "PrivacyDemo", false},
      {"zero", nullptr, 0, false, "PrivacyDemo", false},
      {"one", nullptr, 1, false, "HomeScene", false},
      {"two", nullptr, 2, false, "HomeScene", false},
      {"negative", nullptr, -7, false, "HomeScene", false},
      {"text", "yes", 0, false, "PrivacyDemo", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessRunner run(Options("LoadWaiting"));
    // The mark is written before Boot so that start-up already finds it.
    if (c.text)
      run.settings().SetString("PRIVACY", c.text);
    else if (!c.absent)
      run.settings().SetInt("PRIVACY", c.value);
    ASSERT_TRUE(run.Boot());
    run.RunUntil(1.8);
    // Any stored integer other than 0 counts as asked, even 2 or -7. A text under the key reads as
    // not asked, and it is the one case that logs a line naming the key.
    EXPECT_EQ(run.engine().sceneName(), c.scene);
    EXPECT_EQ(Logged(run, "\"PRIVACY\""), c.logged);
    if (std::string(c.scene) == "PrivacyDemo") {
      // Opening the consent leaves 1 in the store whatever stood there before, so the damaged text
      // is replaced too.
      EXPECT_EQ(run.settings().GetInt("PRIVACY"), 1);
    }
  }
}

TEST(AppFlowStart, TheLoadingBarFillsOverAHundredFrames) {
  HeadlessRunner run(Options("LoadWaiting"));
  ASSERT_TRUE(run.Boot());
  eng::Entity* bar = run.engine().Find("Loading")->FindDescendant("Fill");
  ASSERT_NE(bar, nullptr);
  // This pointer belongs to the loading scene, so it is last read after frame 99, before the
  // hundredth frame opens another scene.
  const eng::UIImage* fill = bar->Get<eng::UIImage>();
  run.Frames(1);
  // The bar is always one step ahead of the frame count: 1 frame gives 2 steps, 0.02; 50 frames
  // give 51 steps, 0.51; 99 frames give 100 steps, 1.0.
  EXPECT_FLOAT_EQ(fill->fillAmount, 0.02f) << "a step as it starts, one at the frame's end";
  run.Frames(49);
  EXPECT_FLOAT_EQ(fill->fillAmount, 0.51f);
  run.Frames(49);
  // EXPECT_FLOAT_EQ allows only 4 units in the last place, so a sum of hundredths that drifted to
  // 0.99999 would fail here.
  EXPECT_FLOAT_EQ(fill->fillAmount, 1.0f) << "full, not 0.99999";
  EXPECT_EQ(run.engine().sceneName(), "LoadWaiting");
  run.Frames(1);
  EXPECT_EQ(run.engine().sceneName(), "PrivacyDemo") << "the hundredth frame opens it";
}

TEST_F(AppFlow, TheConsentStartsOffShowsWhatIsStoredAndTheBackKeyConfirms) {
  // The run begins at the consent itself. Analytics is switched once and ends on; notifications
  // are switched twice and end off again; the back key at 0.8 s then confirms both.
  HeadlessRunner run(Options("PrivacyDemo", -1, prefs()));
  ASSERT_TRUE(run.Boot());
  Script(run,
         "0.2 click Consent/Panel/Analytics\n"
         "0.4 click Consent/Panel/Notifications\n"
         "0.6 click Consent/Panel/Notifications\n"
         "0.8 back\n"
         "1.2 click Menu/Bar/Privacy\n"
         "1.6 back\n");
  run.RunUntil(0.1);
  eng::Entity* state = run.engine().Find("Consent")->FindDescendant("Ads")->FindDescendant("State");
  EXPECT_EQ(state->Get<eng::UIText>()->text, "OFF") << "every choice starts off";
  run.RunUntil(1.0);
  EXPECT_EQ(run.engine().sceneName(), "HomeScene");
  EXPECT_EQ(run.settings().GetInt("CONSENT_ANALYTICS"), 1);
  EXPECT_EQ(run.settings().GetInt("CONSENT_NOTIFICATIONS"), 0);
  // The loading scene was never shown in this run, yet the mark is stored, so a later start would
  // skip the consent.
  EXPECT_EQ(run.settings().GetInt("PRIVACY"), 1);
  EXPECT_EQ(run.ads()->Calls().back(), "SetConsent ads=0 notifications=0 analytics=1");

  run.RunUntil(1.4);
  // An ASSERT, since the lines below follow pointers into the consent screen and would crash on
  // another scene.
  ASSERT_EQ(run.engine().sceneName(), "PrivacyDemo") << "the home screen's privacy button reopens it";
  eng::Entity* analytics = run.engine().Find("Consent")->FindDescendant("Analytics");
  EXPECT_EQ(analytics->FindDescendant("State")->Get<eng::UIText>()->text, "ON");
  EXPECT_EQ(analytics->FindDescendant("Switch")->Get<eng::UIImage>()->picture, "ui_toggle_on");
  run.RunUntil(2);
  EXPECT_EQ(run.engine().sceneName(), "HomeScene");
  // Each of the two confirmations, at 0.8 s and 1.6 s, sends the consent, even though the second
  // changed nothing.
  EXPECT_EQ(Count(run.ads()->Calls(), "SetConsent ads=0 notifications=0 analytics=1"), 2);
  EXPECT_EQ(Count(run.ads()->Calls(), "Initialize"), 1) << "the runtime starts once per run";
}

TEST(AppFlowHome, TheExitDialogCancelsAndTheBackKeyQuits) {
  HeadlessRunner run(Options("HomeScene"));
  ASSERT_TRUE(run.Boot());
  Script(run,
         "0.2 click Menu/Bar/Exit\n"
         "0.5 click ExitDialog/Panel/Cancel\n"
         "0.8 click Menu/Bar/Exit\n"
         "1.2 back\n");
  // The checks fall between the scripted clicks: dialog open at 0.4 s, cancelled by 0.7 s, open
  // again at 1.1 s, and the back key only after that.
  run.RunUntil(0.4);
  EXPECT_TRUE(run.engine().Find("ExitDialog"));
  run.RunUntil(0.7);
  EXPECT_FALSE(run.engine().Find("ExitDialog"));
  EXPECT_FALSE(run.engine().quitRequested());
  EXPECT_EQ(run.engine().sceneName(), "HomeScene");
  run.RunUntil(1.1);
  EXPECT_FALSE(run.engine().quitRequested());
  run.RunUntil(2);
  EXPECT_TRUE(run.engine().quitRequested()) << "the back key quits, dialog or not";
  // Index 0 is "MenuMusic", the first clip in the music list.
  EXPECT_EQ(MusicController::Music(run.engine()).playing, 0) << "the menu music";
}

TEST(AppFlowHome, TheStoreAndSoundButtonsAct) {
  HeadlessRunner run(Options("HomeScene"));
  ASSERT_TRUE(run.Boot());
  Script(run,
         "0.2 click Menu/Bar/Store\n"
         "0.4 click Menu/Bar/Music\n"
         "0.6 click Menu/Bar/Sound\n");
  run.RunUntil(1);
  const auto& url = static_cast<const plat::RecordingUrlOpener&>(*run.services().url);
  // An ASSERT, because the next line indexes the first opened address.
  ASSERT_EQ(url.opened.size(), 1u);
  EXPECT_EQ(url.opened[0], "market://details?id=" + std::string(plat::ApplicationIdentifier()));
  EXPECT_EQ(run.settings().GetInt("RATED"), 1);
  // For both keys 1 means off: one click from the default stores 1 and mutes the source.
  EXPECT_EQ(run.settings().GetInt("MUSIC"), 1);
  EXPECT_EQ(run.settings().GetInt("SOUND"), 1);
  EXPECT_TRUE(Audio(run).IsMuted(plat::AudioSource::Music)) << "at once";
  EXPECT_TRUE(Audio(run).IsMuted(plat::AudioSource::Effects));
  EXPECT_EQ(run.engine().Find("Menu")->FindDescendant("Music")->FindDescendant("Icon")->Get<eng::UIImage>()->shown(),
            "icon_music_off");
}

// The map is not built yet: the world buttons say so and stay; once a map
// scene is registered, the same buttons open it.
TEST(AppFlowHome, AWorldButtonWithoutItsMapStaysHome) {
  for (const char* button : {"World1", "World2"}) {
    SCOPED_TRACE(button);
    HeadlessRunner run(Options("HomeScene"));
    ASSERT_TRUE(run.Boot());
    // Which branch is checked depends on the scenes registered, so the test holds with or without
    // a map. The std::string makes this a comparison of text, not of pointers.
    const bool mapBuilt = run.engine().HasScene(button == std::string("World1") ? "MapScene" : "MapScene1");
    Script(run, std::string("0.2 click Menu/") + button + "\n");
    run.RunUntil(0.5);
    // The interstitial is counted before the branch, as it is expected whether or not the map
    // opens.
    EXPECT_EQ(Count(run.ads()->Calls(), "ShowInterstitial"), 1) << "right after the map is asked for";
    if (mapBuilt) {
      EXPECT_NE(run.engine().sceneName(), "HomeScene");
    } else {
      EXPECT_EQ(run.engine().sceneName(), "HomeScene");
      EXPECT_TRUE(Logged(run, "does not exist; staying in \"HomeScene\""));
    }
  }
}

// ---- the advertising call points --------------------------------------------

class AdCalls : public ::testing::Test {
 protected:
  // A level (mode 1) or classic game (mode 0) booted alone, in play at 2 s;
  // the calls before play (the runtime's start, the banner) are dropped.
  void Play(int mode) {
    // Mode 10 lives in PlayScene1, the other modes in PlayScene. Calling Play again replaces the
    // runner, so a loop over cases starts each one with a new engine and an empty call list.
    run_ = std::make_unique<HeadlessRunner>(Options(mode == 10 ? "PlayScene1" : "PlayScene", mode));
    ASSERT_TRUE(run_->Boot());
    run_->RunUntil(2);
    ASSERT_EQ(State(*run_), PLAYING);
    // Exactly three calls come before play, which is why the tests ask for Since(3). A further
    // call at start-up would shift that index in all of them.
    EXPECT_EQ(run_->ads()->Calls(), (Calls{kNoConsent, "Initialize", "ShowBannerBottom"}));
  }
  // Returns a copy of the calls from index from on. The clamp to the list's size keeps the start
  // iterator valid when fewer calls were made; the result is then empty.
  Calls Since(size_t from) const {
    const Calls& all = run_->ads()->Calls();
    return Calls(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
  }
  // Start time of the current frame, for placing steps relative to the present, as both RunUntil
  // and the scripts take absolute times.
  double Now() const { return HeadlessBackend::FrameStart(run_->backend().frameIndex()); }
  // Looked up anew on each call, so no reference outlives a runner that Play replaced or a scene
  // that was loaded again.
  Timer& timer() { return Timer::timer(run_->engine()); }
  std::unique_ptr<HeadlessRunner> run_;
};

TEST_F(AdCalls, ALostLevelShowsOneAtTheLossAndOneOnTheWayToTheMap) {
  Play(1);
  // With 0.2 s left at 2 s the clock runs out at about 2.2 s, which leaves the loss a full second
  // to play out before the check at 3.2 s.
  timer().GameTime = 0.2f;
  run_->RunUntil(3.2);
  EXPECT_EQ(Since(3), (Calls{"ShowInterstitial"}));
  Script(*run_, "3.3 click LoseUI/Panel/Home\n");
  run_->RunUntil(3.6);
  EXPECT_EQ(Since(3), (Calls{"ShowInterstitial", "HideBanner", "ShowInterstitial", "HideBanner"}))
      << "the map hides the banner again as it starts";
}

TEST_F(AdCalls, AWonLevelShowsOneBeforeTheWinScreenAndOneOnTheWayToTheMap) {
  Play(1);
  timer().Win();
  // Now() is read again at each step: these two runs end at about 2.9 s and 3.1 s, so the
  // interstitial must fall between 0.9 s and 1.1 s after the win.
  run_->RunUntil(Now() + 0.9);
  EXPECT_EQ(Since(3), Calls{});
  run_->RunUntil(Now() + 0.2);
  EXPECT_EQ(Since(3), (Calls{"ShowInterstitial"}));
  EXPECT_TRUE(timer().WinUI->activeSelf()) << "shown right after";
  // The time is computed, about 3.2 s, because a scripted click needs an absolute time that is
  // still ahead.
  Script(*run_, std::to_string(Now() + 0.1) + " click WinUI/Panel/Next\n");
  run_->RunUntil(Now() + 0.3);
  EXPECT_EQ(Since(3), (Calls{"ShowInterstitial", "ShowInterstitial", "HideBanner"}))
      << "next keeps the banner until the map starts";
}

TEST_F(AdCalls, ClassicPlayShowsOneAtALossAndOneAtALevelUp) {
  Play(0);
  timer().ClassicLvUp();
  // No frame runs between ClassicLvUp and this check, so the call has to be made inside
  // ClassicLvUp itself.
  EXPECT_EQ(Since(3), (Calls{"ShowInterstitial"})) << "at once, while the level-up waits";
  run_->RunUntil(Now() + 1.2);
  EXPECT_EQ(PLayerInfo::MapPlayer(run_->engine()).Level, 2);
  EXPECT_EQ(Since(3), (Calls{"ShowInterstitial", "ShowBannerBottom"})) << "the next level's scene";
  // The next level's scene needs time to get into play again; the loss below is meant to strike a
  // running game.
  run_->RunUntil(Now() + 2);
  ASSERT_EQ(State(*run_), PLAYING);
  timer().Lost();
  EXPECT_EQ(Since(3), (Calls{"ShowInterstitial", "ShowBannerBottom", "ShowInterstitial"}));
}

TEST_F(AdCalls, RestartKeepsTheBannerUntilTheNextPlaySceneShowsIt) {
  Play(1);
  Script(*run_, "2.1 click HUD/PauseButton\n2.3 click PauseUI/Panel/Restart\n");
  run_->RunUntil(2.6);
  // The single call is the restarted scene's own. A HideBanner before it would mean that the
  // banner had flickered.
  EXPECT_EQ(Since(3), (Calls{"ShowBannerBottom"}));
}

// More time for a video: offered on the primary world's pause screen only
// when a video can be shown and less than 200 s are left.
TEST_F(AdCalls, MoreTimeIsOfferedOnThePauseScreenOnlyWhenAVideoCanBeShown) {
  // left is the game time set before pausing; offered is whether the button shows, and with it
  // whether the click has any effect.
  struct Case {
    const char* name;
    int mode;
    bool videos;
    float left;
    bool offered;
  };
  const Case cases[] = {
      {"desktop: no videos", 1, false, 120, false},
      {"a video, 120 s left", 1, true, 120, true},
      {"a video, 230 s left", 1, true, 230, false},
      {"secondary world", 10, true, 120, false},
      {"classic play", 0, true, 120, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Play(c.mode);
    run_->ads()->SetRewardedVideoAvailable(c.videos);
    timer().GameTime = c.left;
    // The click is scripted in every case, so the cases without an offer also show that it gains
    // the player nothing. The look at 2.2 s falls between the pause and the click.
    Script(*run_, "2.1 click HUD/PauseButton\n2.3 click PauseUI/MoreTime\n");
    run_->RunUntil(2.2);
    // May be null where the scene has no such button, so each use below tests it first.
    const eng::Entity* more = timer().MoreTime.get();
    EXPECT_EQ(more && more->activeInHierarchy(), c.offered);
    const float paused = timer().GameTime;
    run_->RunUntil(2.5);
    EXPECT_EQ(Count(Since(3), "ShowRewardedVideo"), c.offered ? 1 : 0);
    // From 120 s the reward gives 200, not 320. Without an offer the time must equal the value
    // read at 2.2 s, as the pause has stopped the clock.
    EXPECT_FLOAT_EQ(timer().GameTime, c.offered ? 200 : paused) << "set, not added";
    EXPECT_FALSE(more && more->activeSelf()) << "the offer goes once taken";
  }
}

TEST(AdCallsNoRuntime, MoreTimeDoesNothingBeforeTheRuntimeStarts) {
  // Without the boot prelude nothing starts the advertising runtime.
  HeadlessRunner::Options o = Options("PlayScene", 1);
  // Registers the play scene alone, built directly, so the consent and Initialize calls that open
  // the other tests' lists are missing from this one.
  o.registerScenes = [](eng::SceneRegistry& r) {
    r.Add("PlayScene", [](eng::Engine& e) { scenes::BuildPlayScene(e, false); });
  };
  HeadlessRunner run(o);
  run.ads()->SetRewardedVideoAvailable(true);
  ASSERT_TRUE(run.Boot());
  run.RunUntil(2);
  Timer::timer(run.engine()).GameTime = 100;
  Script(run, "2.1 click HUD/PauseButton\n2.3 click PauseUI/MoreTime\n");
  run.RunUntil(2.2);
  const float paused = Timer::timer(run.engine()).GameTime;
  run.RunUntil(2.5);
  // The button still showing after the click proves that it was there to be pressed; the unchanged
  // time and the missing video call then come from the runtime not having started.
  EXPECT_TRUE(Timer::timer(run.engine()).MoreTime->activeSelf()) << "offered: a video could be shown";
  EXPECT_EQ(run.ads()->Calls(), (Calls{"ShowBannerBottom"}));
  EXPECT_FLOAT_EQ(Timer::timer(run.engine()).GameTime, paused);
}

// ---- the window going away ----------------------------------------------------

TEST(AppWindow, FocusLossOrMinimisingPausesAGameInPlayAndNeverResumesIt) {
  // Both ways of leaving must act the same. The restore at 3.0 s is there to show that coming back
  // does not resume the game.
  for (const char* away : {"focus-lost", "minimize"}) {
    SCOPED_TRACE(away);
    HeadlessRunner run(Options("PlayScene", 1));
    ASSERT_TRUE(run.Boot());
    Script(run, std::string("2.5 ") + away + "\n3.0 restore\n");
    run.RunUntil(2.4);
    ASSERT_EQ(State(run), PLAYING);
    run.RunUntil(2.6);
    EXPECT_EQ(State(run), PAUSE);
    EXPECT_FLOAT_EQ(run.engine().time().timeScale, 0);
    EXPECT_TRUE(Timer::timer(run.engine()).PauseUI->activeSelf());
    const float frozen = Timer::timer(run.engine()).GameTime;
    run.RunUntil(4);
    EXPECT_EQ(State(run), PAUSE) << "the player resumes, not the window";
    EXPECT_FLOAT_EQ(Timer::timer(run.engine()).GameTime, frozen);
    // Scripted times go on while timeScale is 0, so the click at 4.1 s still arrives. The second
    // focus loss checks that pausing works again after a resume.
    Script(run, "4.1 click PauseUI/Panel/Resume\n4.5 focus-lost\n");
    run.RunUntil(4.6);
    EXPECT_EQ(State(run), PAUSE) << "and it pauses again";
  }
}

TEST(AppWindow, FocusLossChangesNothingWhilePausedOrOnAResultScreen) {
  HeadlessRunner run(Options("PlayScene", 1));
  ASSERT_TRUE(run.Boot());
  run.RunUntil(2);
  // With 0.1 s left the level is lost long before the window events at 3.5 s and 3.6 s, so they
  // meet the result screen.
  Timer::timer(run.engine()).GameTime = 0.1f;
  Script(run, "3.5 focus-lost\n3.6 minimize\n");
  run.RunUntil(4);
  EXPECT_EQ(State(run), LOST);
  // A pause would have set the scale to 0; staying at 1 shows that neither event touched the
  // clock.
  EXPECT_FLOAT_EQ(run.engine().time().timeScale, 1);
  EXPECT_FALSE(Timer::timer(run.engine()).PauseUI->activeSelf());
  EXPECT_TRUE(Timer::timer(run.engine()).LoseUI->activeSelf());
}

// ---- stored sound choices -------------------------------------------------------

TEST(AppSound, StoredMusicAndSoundOffHoldFromTheFirstFrameOfAPlayScene) {
  for (const char* scene : {"PlayScene", "HomeScene", "LoadWaiting"}) {
    SCOPED_TRACE(scene);
    HeadlessRunner run(Options(scene, std::string(scene) == "PlayScene" ? 1 : -1));
    // Stored before Boot and checked after a single frame, so a mute that came only later in the
    // scene would fail.
    run.settings().SetInt("MUSIC", 1);
    run.settings().SetInt("SOUND", 1);
    ASSERT_TRUE(run.Boot());
    run.Frames(1);
    EXPECT_TRUE(Audio(run).IsMuted(plat::AudioSource::Music));
    EXPECT_TRUE(Audio(run).IsMuted(plat::AudioSource::Effects));
  }
}

TEST(AppSound, ThePauseScreensMusicButtonActsAtOnceLikeItsSoundButton) {
  HeadlessRunner run(Options("PlayScene", 1));
  ASSERT_TRUE(run.Boot());
  Script(run,
         "2.1 click HUD/PauseButton\n"
         "2.3 click PauseUI/Panel/Music\n");
  run.RunUntil(2.5);
  EXPECT_EQ(run.settings().GetInt("MUSIC"), 1);
  EXPECT_TRUE(Audio(run).IsMuted(plat::AudioSource::Music));
  // The same icon is read again after the second click, which works because the pause screen stays
  // open throughout.
  eng::Entity* icon = run.engine().Find("PauseUI")->FindDescendant("Music")->FindDescendant("Icon");
  EXPECT_EQ(icon->Get<eng::UIImage>()->shown(), "icon_music_off");
  EXPECT_TRUE(Logged(run, "MUSIC OFF"));
  // A second click on the same button turns the music back on, so the button toggles both the mute
  // and the icon.
  Script(run, "2.6 click PauseUI/Panel/Music\n");
  run.RunUntil(2.8);
  EXPECT_FALSE(Audio(run).IsMuted(plat::AudioSource::Music));
  EXPECT_EQ(icon->Get<eng::UIImage>()->shown(), "icon_music_on");
}

}  // namespace

namespace {

// A platform with its own way out (a web page) has no quit button; the
// privacy text says where the game plays. The rest of the bar still acts.
TEST(AppFlowHome, APlatformWithoutQuittingShowsNoQuitButtonAndSaysWhereItPlays) {
  HeadlessRunner run(Options("HomeScene"));
  // The platform is changed between construction and Boot, before the home scene is built from it.
  run.services().platform.canQuit = false;
  run.services().platform.where = "in this browser";
  ASSERT_TRUE(run.Boot());
  Script(run,
         "0.2 click Menu/Bar/Store\n"
         "0.5 click Menu/Bar/Privacy\n");
  run.RunUntil(0.3);
  EXPECT_EQ(run.engine().Find("Exit"), nullptr);
  ASSERT_NE(run.engine().Find("Privacy"), nullptr);
  ASSERT_NE(run.engine().Find("Store"), nullptr);
  // The four left are centred: the privacy and store buttons on either side of the middle.
  EXPECT_FLOAT_EQ(run.engine().Find("Privacy")->Get<eng::UIRect>()->offset.x,
                  -run.engine().Find("Sound")->Get<eng::UIRect>()->offset.x);
  const auto& url = static_cast<const plat::RecordingUrlOpener&>(*run.services().url);
  // The store click still opens one address, so leaving out the quit button did not break its
  // neighbours.
  EXPECT_EQ(url.opened.size(), 1u);
  run.RunUntil(1.5);
  EXPECT_EQ(run.engine().sceneName(), "PrivacyDemo");
  const eng::Entity* truth = run.engine().Find("Truth");
  ASSERT_NE(truth, nullptr);
  ASSERT_NE(truth->Get<eng::UIText>(), nullptr);
  // rfind with position 0 looks only at the start of the text, so this tests the opening words and
  // leaves the rest of the sentence free. The words after "plays" come from platform.where.
  EXPECT_EQ(truth->Get<eng::UIText>()->text.rfind("Facet plays in this browser and sends", 0), 0u)
      << truth->Get<eng::UIText>()->text;

  // A second run with the platform left as it is checks the default wording of the same sentence.
  HeadlessRunner desktop(Options("PrivacyDemo"));
  ASSERT_TRUE(desktop.Boot());
  desktop.RunUntil(0.2);
  ASSERT_NE(desktop.engine().Find("Truth"), nullptr);
  EXPECT_EQ(desktop.engine().Find("Truth")->Get<eng::UIText>()->text.rfind("Facet plays on this computer", 0), 0u);
}

}  // namespace
