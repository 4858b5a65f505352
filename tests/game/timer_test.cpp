// The game timer in a real play scene: the clock, the game states, the win,
// lose and level-up sequences, the screen buttons and the reward handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/jewel_obj.h"
#include "board/player_info.h"
#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "flow/timer.h"
#include "match/game_controller.h"
#include "platform/advertising.h"
#include "platform/audio_out.h"
#include "platform/settings_store.h"
#include "play_fixture.h"
#include "progress/map_state.h"
#include "progress/player_utils.h"
#include "progress/world_lists.h"

namespace {

// Counts entries equal to the whole string, not ones that merely contain it. The cast turns the
// iterator difference type into int, so tests can compare it with plain numbers.
int Count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

// The scene was loaded, or the engine said it has none (yet).
bool Requested(const eng::Engine& engine, const std::string& scene) {
  // A finished load is answered here. Otherwise the log is searched, so a test clears the log
  // before the step it checks; an older line naming the scene would count as well.
  if (engine.sceneName() == scene) return true;
  // The name is searched with its quotes, so a line about "MapScene1" does not pass for
  // "MapScene".
  const auto& lines = TestEngine().log().lines();
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find("\"" + scene + "\"") != std::string::npos; });
}

// Reads the clip from the jewel's first child, not from the jewel itself. A jewel with no child or
// no animation gives the static empty string, which outlives the call as the returned reference
// needs.
const std::string& PictureClip(const JewelObj& j) {
  static const std::string none;
  const eng::Entity* picture = j.entity().child(0);
  const eng::Animation* anim = picture ? picture->Get<eng::Animation>() : nullptr;
  return anim ? anim->currentClip() : none;
}

// Holds the one running scene in f, which stays null until Play or Playing is called, so a test
// must call one of these before the helpers below. Each new scene brings its own recorders: Calls
// and Played count from that scene's start, not from the test's.
class TimerTest : public ::testing::Test {
 protected:
  // Builds the scene but runs no frames, for tests that look at the state before play begins.
  PlayFixture& Play(int mode = 1, int level = 1) {
    PlayFixture::Options o;
    o.mode = mode;
    o.level = level;
    // One engine at a time: the persistent controllers of a living engine
    // would keep the new scene's copies from registering.
    f.reset();
    // The old fixture must already be gone here: make_unique builds the new one before the
    // assignment would destroy the old.
    f = std::make_unique<PlayFixture>(o);
    return *f;
  }
  // Runs the new scene on to the PLAYING state, where the clock of the timed modes is already
  // counting.
  PlayFixture& Playing(int mode = 1, int level = 1) {
    Play(mode, level).UntilPlaying();
    return *f;
  }

  // Asks the engine again on each call instead of keeping a reference, since Restart and
  // ClassicLvUp replace the timer's entity with the scene.
  Timer& timer() { return Timer::timer(TestEngine()); }
  GameController& gc() { return GameController::action(TestEngine()); }
  // The downcasts here and for the audio are unchecked, so the fixture has to provide exactly
  // these recording types.
  plat::RecordingAdvertising& ads() { return static_cast<plat::RecordingAdvertising&>(*f->services().ads); }
  plat::SilentAudioOut& audio() { return static_cast<plat::SilentAudioOut&>(*f->services().audio); }
  plat::SettingsStore& store() { return *f->services().settings; }
  // Looks at the fixture's own recorder. Calls that went to another provided service have to be
  // counted apart, as the more-time test does.
  int Calls(const std::string& call) { return Count(ads().Calls(), call); }
  int Played(const std::string& what) { return Count(audio().played, what); }

  std::unique_ptr<PlayFixture> f;
};

TEST_F(TimerTest, SceneStartShowsTheBannerAndTakesTheLevelsFullTime) {
  struct Case {
    int mode;
    float full;
    bool clock;
  };
  // Mode 0 gets the same 250 seconds as mode 1 but never counts them down, so the last column
  // separates having a time from running a clock.
  for (const Case c : {Case{1, 250, true}, Case{10, 300, true}, Case{0, 250, false}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    Play(c.mode).Frames(1);
    EXPECT_EQ(Calls("ShowBannerBottom"), 1);
    EXPECT_FLOAT_EQ(timer()._time, c.full);
    EXPECT_FLOAT_EQ(timer().Timebar->fillAmount, 0);
    EXPECT_FALSE(timer().update->enabled) << "the clock waits for play to begin";

    f->UntilPlaying();
    EXPECT_EQ(timer().update->enabled, c.clock);
    // Read after play has begun, because the wait for PLAYING may already have used up some of the
    // clock.
    const float before = timer().GameTime;
    f->Seconds(1);
    if (c.clock) {
      // The tolerance of 0.02 s is a little more than one frame of 1/60 s, so a single tick more
      // or less still passes.
      EXPECT_NEAR(timer().GameTime, before - 1.0f, 0.02f);
      // The bar shows the time left over the full time: after one second of 250 it stands near 249
      // / 250 = 0.996.
      EXPECT_NEAR(timer().Timebar->fillAmount, timer().GameTime / c.full, 1e-5f);
    } else {
      EXPECT_FLOAT_EQ(timer().GameTime, before) << "classic play runs no clock";
      EXPECT_FLOAT_EQ(timer().Timebar->fillAmount, 0);
    }
  }
}

TEST_F(TimerTest, TimeRunningOutLosesAndShowsTheLoseScreenLater) {
  Playing();
  // Less than one frame of about 0.0167 s, so the next tick takes the clock to about -0.007. The
  // loss is noticed only on the frame after that, which also sets the time back to 0.
  timer().GameTime = 0.01f;
  f->Frames(1);
  EXPECT_EQ(gc().GameState, PLAYING) << "the tick that crosses zero still plays";
  EXPECT_LT(timer().GameTime, 0);

  f->Frames(1);
  EXPECT_EQ(gc().GameState, LOST);
  EXPECT_FLOAT_EQ(timer().GameTime, 0);
  EXPECT_FALSE(timer().update->enabled);
  EXPECT_TRUE(timer().NoSelect->activeSelf());
  EXPECT_EQ(Calls("ShowInterstitial"), 1);
  EXPECT_EQ(store().GetInt("LevelShowRate"), 1);
  EXPECT_EQ(Played("effect:Lose"), 1);
  ASSERT_NE(f->JewelAt(0, 0), nullptr);
  // Opposite corners of the board of 7 columns and 9 rows, to show that the disabling reaches from
  // end to end.
  EXPECT_EQ(PictureClip(*f->JewelAt(0, 0)), "Disable");
  EXPECT_EQ(PictureClip(*f->JewelAt(6, 8)), "Disable");

  // At 60 frames a second 0.75 s is 45 frames. Checking after 43 and again after 46 brackets that
  // moment without depending on the exact frame.
  f->Frames(43);
  EXPECT_FALSE(timer().LoseUI->activeSelf());
  f->Frames(3);
  EXPECT_TRUE(timer().LoseUI->activeSelf()) << "0.75 s after the loss";
  // The ad and the level count belong to the loss itself. Both stay at 1 here, so opening the lose
  // screen must not repeat them.
  EXPECT_EQ(Calls("ShowInterstitial"), 1);
  EXPECT_EQ(store().GetInt("LevelShowRate"), 1);
}

TEST_F(TimerTest, PauseAndResumeActOnlyInTheirStatesButAlwaysClick) {
  Playing();
  const float time = timer().GameTime;
  timer().Pause();
  EXPECT_EQ(gc().GameState, PAUSE);
  EXPECT_FLOAT_EQ(f->engine().time().timeScale, 0);
  EXPECT_TRUE(timer().PauseUI->activeSelf());
  EXPECT_TRUE(timer().NoSelect->activeSelf());
  // Frames still run during this second, but with a time scale of 0 they add no game time.
  f->Seconds(1);
  EXPECT_FLOAT_EQ(timer().GameTime, time) << "the clock stands still while paused";

  timer().Pause();  // already paused
  EXPECT_EQ(gc().GameState, PAUSE);
  timer().Resume();
  EXPECT_EQ(gc().GameState, PLAYING);
  EXPECT_FLOAT_EQ(f->engine().time().timeScale, 1);
  EXPECT_FALSE(timer().PauseUI->activeSelf());
  EXPECT_FALSE(timer().NoSelect->activeSelf());
  timer().Resume();  // not paused
  EXPECT_EQ(gc().GameState, PLAYING);
  // Two Pause and two Resume calls, including the two that changed nothing, each give one click.
  EXPECT_EQ(Played("effect:Click"), 4);

  // The states are set by hand, without the win or lose sequence, so that a time scale or pause
  // panel that changed could only come from Pause.
  for (int state : {WIN, LOST}) {
    gc().GameState = state;
    timer().Pause();
    EXPECT_EQ(gc().GameState, state);
    EXPECT_FLOAT_EQ(f->engine().time().timeScale, 1);
    EXPECT_FALSE(timer().PauseUI->activeSelf());
  }
  EXPECT_EQ(Played("effect:Click"), 6);
}

TEST_F(TimerTest, WinSparesTheStarAndShowsTheWinScreenAfterOneSecond) {
  Playing();
  JewelObj* star = f->JewelAt(3, 3);
  ASSERT_NE(star, nullptr);
  // Must be set before Win, which looks the star up here to leave it out when it disables the
  // other jewels.
  gc().JewelStar = star;
  timer().Win();
  EXPECT_EQ(gc().GameState, WIN);
  EXPECT_TRUE(timer().NoSelect->activeSelf());
  EXPECT_EQ(store().GetInt("LevelShowRate"), 1);
  EXPECT_EQ(Played("effect:Win"), 1);
  EXPECT_EQ(PictureClip(*f->JewelAt(0, 0)), "Disable");
  EXPECT_NE(PictureClip(*star), "Disable");
  EXPECT_FALSE(star->entity().child(0)->activeSelf()) << "the star's picture is hidden";
  EXPECT_NE(f->engine().Find("StarWinEffect"), nullptr);
  // A win holds its ad back until the win screen opens, while a loss shows it at once.
  EXPECT_EQ(Calls("ShowInterstitial"), 0);

  // One second is 60 frames; 58 and 61 lie on either side of it.
  f->Frames(58);
  EXPECT_FALSE(timer().WinUI->activeSelf());
  f->Frames(3);
  EXPECT_TRUE(timer().WinUI->activeSelf());
  EXPECT_EQ(Calls("ShowInterstitial"), 1);
}

TEST_F(TimerTest, LostDisablesTheStarToo) {
  Playing();
  JewelObj* star = f->JewelAt(2, 5);
  // The same set-up as in the win test, but Lost makes no exception for the star.
  gc().JewelStar = star;
  timer().Lost();
  EXPECT_EQ(gc().GameState, LOST);
  EXPECT_EQ(PictureClip(*star), "Disable");
}

TEST_F(TimerTest, ClassicLevelUpOpensTheNextClassicLevel) {
  Playing(0, 2);
  // The reference turns false once its entity is destroyed. The scene's name could not show the
  // reload, as the next classic level uses the same scene.
  const eng::EntityRef oldTimer = &timer().entity();
  timer().ClassicLvUp();
  EXPECT_EQ(gc().GameState, WIN);
  EXPECT_TRUE(timer().NoSelect->activeSelf());
  EXPECT_EQ(Calls("ShowInterstitial"), 1) << "shown at once";
  EXPECT_EQ(PictureClip(*f->JewelAt(1, 1)), "Disable");
  // Still short of the one-second wait. The six frames that follow pass it and leave room for the
  // scene change.
  f->Frames(58);
  EXPECT_TRUE(oldTimer);
  f->Frames(6);
  EXPECT_FALSE(oldTimer) << "the play scene was loaded anew";
  EXPECT_EQ(PLayerInfo::MODE(TestEngine()), 0);
  EXPECT_EQ(PLayerInfo::MapPlayer(TestEngine()).Level, 3);
  EXPECT_EQ(PLayerInfo::Info(TestEngine()).Score, 0);
}

TEST_F(TimerTest, RestartReplaysTheLevelOrClassicFromLevelOne) {
  struct Case {
    int mode, level;
  };
  for (const Case c : {Case{0, 3}, Case{1, 4}, Case{10, 2}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    Playing(c.mode, c.level);
    // A copy, not a reference, so that the comparison after Restart sees a change in any field
    // Player compares.
    const Player before = PLayerInfo::MapPlayer(TestEngine());
    // A score other than 0, or the reset below would prove nothing.
    PLayerInfo::Info(TestEngine()).Score = 700;
    const eng::EntityRef oldTimer = &timer().entity();
    timer().Restart();
    if (c.mode == 0) {
      EXPECT_EQ(PLayerInfo::MapPlayer(TestEngine()).Level, 1);
    } else {
      EXPECT_EQ(PLayerInfo::Info(TestEngine()).Score, 0);
      EXPECT_EQ(PLayerInfo::MapPlayer(TestEngine()), before);
    }
    EXPECT_EQ(PLayerInfo::MODE(TestEngine()), c.mode);
    // Restart changes the player data at once, but the new scene arrives only as frames run.
    f->Frames(2);
    EXPECT_FALSE(oldTimer);
    EXPECT_EQ(f->engine().sceneName(), c.mode == 10 ? "PlayScene1" : "PlayScene");
  }
}

TEST_F(TimerTest, NextMovesTheMapMarkerToTheWonLevel) {
  struct Case {
    int level, index;
  };
  Playing();
  // The marker index equals the level up to 1999. Level 2000 is the last of the world and has no
  // next one to move to, so it gives -1.
  for (const Case c : {Case{1, 1}, Case{1998, 1998}, Case{1999, 1999}, Case{2000, -1}}) {
    PLayerInfo::MapPlayer(TestEngine()).Level = c.level;
    const int before = Calls("ShowInterstitial");
    // No frame runs between these calls, so the scene change waits and the same timer serves the
    // four cases. The ad count is therefore compared with its value before each call.
    timer().Next();
    EXPECT_EQ(MapState::StarPointMoveIndex(TestEngine()), c.index) << "level " << c.level;
    EXPECT_EQ(Calls("ShowInterstitial"), before + 1);
  }
  TestEngine().log().Clear();
  f->Frames(1);
  EXPECT_TRUE(Requested(f->engine(), "MapScene")) << "the primary world's map";

  Playing(10);
  TestEngine().log().Clear();
  PLayerInfo::MapPlayer(TestEngine()).Level = 7;
  timer().Next();
  EXPECT_EQ(MapState::StarPointMoveIndex(TestEngine()), 7);
  f->Frames(1);
  EXPECT_TRUE(Requested(f->engine(), "MapScene1"));
}

TEST_F(TimerTest, HomeHidesTheBannerThenGoesToTheMapOrHome) {
  Playing();
  timer().Home();
  // Without two recorded calls the index size() - 2 below would wrap around, so the test stops
  // here instead.
  ASSERT_GE(ads().Calls().size(), 2u);
  EXPECT_EQ(ads().Calls()[ads().Calls().size() - 2], "HideBanner");
  EXPECT_EQ(ads().Calls().back(), "ShowInterstitial");
  EXPECT_FALSE(ads().BannerShown());

  Playing(0);
  timer().Home();
  EXPECT_EQ(ads().Calls().back(), "HideBanner") << "classic play goes home without an interstitial";
  TestEngine().log().Clear();
  f->Frames(1);
  EXPECT_TRUE(Requested(f->engine(), "HomeScene"));
}

TEST_F(TimerTest, MoreTimeNeedsReadyAdsAndThePrimaryWorld) {
  struct Case {
    int mode;
    bool initialised;
    float time;
    int videos;
  };
  // In mode 1 with ads ready 37 becomes 200, while the full time stays 250, so the bar would stand
  // at 200 / 250 = 0.8. Mode 10 gives nothing even with ads ready.
  for (const Case c : {Case{1, false, 37, 0}, Case{1, true, 200, 1}, Case{10, true, 37, 0}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.initialised ? ", ads ready" : ", ads not ready"));
    Playing(c.mode);
    // The boot prelude's AdmobGA has started the runtime; a service that
    // never started stands in for a failed start.
    plat::RecordingAdvertising notStarted;
    if (!c.initialised) f->engine().Provide<plat::Advertising>(&notStarted);
    timer().GameTime = 37;
    const float full = timer()._time;
    timer().UnlockMoreTime();
    EXPECT_FLOAT_EQ(timer().GameTime, c.time);
    EXPECT_FLOAT_EQ(timer()._time, full) << "the bar keeps the level's full time";
    // A video asked for from either service counts, so a call to the one that never started would
    // be noticed too.
    EXPECT_EQ(Calls("ShowRewardedVideo") + Count(notStarted.Calls(), "ShowRewardedVideo"), c.videos);
    // Puts the fixture's service back before notStarted goes out of scope; the engine would
    // otherwise keep a pointer to a destroyed object.
    f->engine().Provide<plat::Advertising>(&ads());
  }
}

TEST_F(TimerTest, RewardedTimeDependsOnTheWorld) {
  struct Case {
    int mode;
    bool completed;
    float time;
  };
  // A completed video turns 12 seconds into 210 in mode 1 and 250 in mode 10. An uncompleted one
  // leaves the 12.
  for (const Case c : {Case{1, true, 210}, Case{10, true, 250}, Case{1, false, 12}}) {
    Playing(c.mode);
    timer().GameTime = 12;
    timer().CompleteMethodTime(c.completed, "any");
    EXPECT_FLOAT_EQ(timer().GameTime, c.time) << "mode " << c.mode;
  }
}

TEST_F(TimerTest, SkippingALostLevelSavesItAsWonWithOneStar) {
  for (int mode : {1, 10}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    SetUp();
    Playing(mode, 4);
    const WorldProfile& world = PLayerInfo::Profile(TestEngine());
    // One second covers both noticing the loss and the 0.75 s before the lose screen, which the
    // skip needs to find open.
    timer().GameTime = 0;
    f->Seconds(1);
    ASSERT_TRUE(timer().LoseUI->activeSelf());

    timer().CompleteMethod(false, "any");
    EXPECT_EQ(gc().GameState, LOST);

    timer().CompleteMethod(true, "any");
    EXPECT_FALSE(timer().LoseUI->activeSelf());
    EXPECT_EQ(gc().GameState, WIN);
    // One count from the loss and one from the win the skip turned it into.
    EXPECT_EQ(store().GetInt("LevelShowRate"), 2);
    // Loaded from the store, not taken from memory, so this checks what was really saved. The list
    // starts at 0: saved[3] is level 4 and saved[4] is level 5.
    std::vector<Player> saved = PlayerUtils(store(), world).Load(TestEngine().log());
    EXPECT_FALSE(saved[3].Locked);
    EXPECT_EQ(saved[3].Stars, 1);
    EXPECT_TRUE(saved[4].Locked) << "the next level opens with the win screen";

    f->Seconds(1.1);
    EXPECT_TRUE(timer().WinUI->activeSelf());
    saved = PlayerUtils(store(), world).Load(TestEngine().log());
    EXPECT_FALSE(saved[4].Locked);
    EXPECT_EQ(saved[3].Stars, 1);
    // Still 2000 entries: saving the skipped level must not add one.
    EXPECT_EQ(WorldList(TestEngine(), world).size(), 2000u);
  }
}

TEST_F(TimerTest, SkippingAReplayedLevelKeepsItsStars) {
  Playing(1, 4);
  const WorldProfile& world = PLayerInfo::Profile(TestEngine());
  // Makes the level look won before with more than the single star a skip gives, so that
  // overwriting would show.
  PLayerInfo::MapPlayer(TestEngine()).Stars = 3;
  PLayerInfo::MapPlayer(TestEngine()).HightScore = 91000;
  timer().GameTime = 0;
  f->Seconds(1);
  timer().CompleteMethod(true, "any");
  EXPECT_EQ(PlayerUtils(store(), world).Load(TestEngine().log())[3].Stars, 3);
  f->Seconds(1.1);
  ASSERT_TRUE(timer().WinUI->activeSelf());
  // Loaded a second time because opening the win screen saves the level again, and that save could
  // lose the stars as well.
  const Player saved = PlayerUtils(store(), world).Load(TestEngine().log())[3];
  EXPECT_EQ(saved.Stars, 3) << "the win screen after the skip keeps them too";
  EXPECT_EQ(saved.HightScore, 91000);
}

TEST_F(TimerTest, PlaySceneMusicAndSoundButtonsFlipTheStoredChoice) {
  Playing();
  eng::UIImage icon("icon_sound_on");
  timer().Sound(&icon);
  // The stored value is 1 for off and 0 for on, so the first press on a fresh store writes 1.
  EXPECT_EQ(store().GetInt("SOUND"), 1);
  EXPECT_EQ(icon.shown(), "icon_sound_off");
  EXPECT_TRUE(audio().IsMuted(plat::AudioSource::Effects)) << "applied at once";
  timer().Sound(&icon);
  EXPECT_EQ(store().GetInt("SOUND"), 0);
  EXPECT_EQ(icon.shown(), "icon_sound_on");
  EXPECT_FALSE(audio().IsMuted(plat::AudioSource::Effects));

  timer().Music(&icon);
  EXPECT_EQ(store().GetInt("MUSIC"), 1);
  timer().Music(&icon);
  EXPECT_EQ(store().GetInt("MUSIC"), 0);
}

}  // namespace

namespace {

// Draws nothing; keeps each frame's list at a phone's screen size.
class ListBackend final : public eng::Backend {
 public:
  void PollInput(eng::InputState& input) override {
    input.screenWidth = 1080;
    input.screenHeight = 1920;
  }
  // A fixed step instead of real time, so the announced waits can be compared exactly with the
  // length of a frame.
  double FrameDelta() override { return 1.0 / 60; }
  void Render(const eng::DrawList& list, bool frameChanged) override {
    untilChange = list.untilChange;
    inMotion = list.inMotion;
    changed = frameChanged;
  }
  // Seconds until the next change, as the engine announced them with the last frame.
  double untilChange = 0;
  bool inMotion = false;
  bool changed = false;
};

}  // namespace

// A backend sleeps through a still board until the next change the engine
// announces: the seconds shown and the time bar's next pixel must be
// announced, or the screen would show them up to a second late.
TEST(Timer, AStillBoardAnnouncesEachChangeOfTheSecondsAndTheBar) {
  for (const int mode : {1, 10}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    PlayFixture::Options options;
    options.mode = mode;
    PlayFixture play(options);
    play.UntilPlaying();
    ListBackend backend;
    for (int i = 0; i < 30; ++i) play.engine().Frame(backend);  // the deal settles
    const int seconds = static_cast<int>(Timer::timer(play.engine()).GameTime);
    // Holds the forecast made with the previous frame; the loop judges each new frame by it and
    // only then takes the new forecast.
    double announced = backend.untilChange;
    int changes = 0, early = 0;
    // A still board up to the hint, which is announced too.
    bool hint = false;
    // At most 400 frames, about 6.7 s. The loop normally ends sooner, when the hint sets the board
    // in motion.
    for (int i = 0; i < 400 && !hint; ++i) {
      play.engine().Frame(backend);
      hint = backend.inMotion;
      if (backend.changed) {
        ++changes;
        // A change is allowed only if it was forecast within one frame. A forecast of 0.5 s
        // followed by a change right now would mean a sleeping backend shows it late.
        EXPECT_LT(announced, 1.0 / 60 + 1e-6) << "frame " << i << ": a change " << announced << " s early";
      } else if (announced < 1.0 / 60 - 1e-6) {
        ++early;  // woken for nothing
      }
      announced = backend.untilChange;
      // The next whole second is at most 1 s away; the extra 0.01 is slack.
      ASSERT_LT(announced, 1.01) << "a running clock always has its next second";
    }
    EXPECT_TRUE(hint);
    EXPECT_GE(changes, 3) << "whole seconds and the bar's pixels";
    EXPECT_LE(early, 1);
    // The whole seconds must have dropped, or a stopped clock could pass the checks above.
    EXPECT_LT(static_cast<int>(Timer::timer(play.engine()).GameTime), seconds);
  }
}
