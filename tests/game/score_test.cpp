// Scoring in a real play scene: combo and worth, the energy bar with its
// bolt and bonus power, and the classic score bar with its level-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/jewel_obj.h"
#include "board/player_info.h"
#include "engine/engine.h"
#include "flow/effect_spawner.h"
#include "flow/timer.h"
#include "invariants.h"
#include "match/game_controller.h"
#include "platform/advertising.h"
#include "play_fixture.h"
#include "progress/world_lists.h"

namespace {

// Scores jewels in a running play scene and follows the points, the combo, the energy counters and
// the classic bar frame by frame. Playing starts a new scene and waits for play to begin, and
// after that the accessors fetch the controllers from TestEngine(). ScoreJewel feeds EffectSpawner
// directly, while the classic tests also hand points to Timer::ScoreBarProcess. Mode 0 is classic
// play, where points climb through the timer's bar; modes 1 and 10 charge the energy bar.
constexpr float kStep = 1.0f / 210.0f;

// Holds one scene at a time. Playing has to run before ScoreJewel, Calls or CountLive, which use
// f.
class ScoreTest : public ::testing::Test {
 protected:
  PlayFixture& Playing(int mode = 1, int level = 1) {
    PlayFixture::Options o;
    o.mode = mode;
    o.level = level;
    // The old scene goes first. Assigning alone would build the new fixture while the old one was
    // still alive.
    f.reset();
    f = std::make_unique<PlayFixture>(o);
    f->UntilPlaying();
    return *f;
  }

  // The controllers are looked up on each call and not stored, because Playing replaces the scene
  // they belong to.
  EffectSpawner& fx() { return EffectSpawner::effect(TestEngine()); }
  Timer& timer() { return Timer::timer(TestEngine()); }
  GameController& gc() { return GameController::action(TestEngine()); }
  int& score() { return PLayerInfo::Info(TestEngine()).Score; }
  int Calls(const std::string& call) {
    // The cast holds only while the fixture's advertising service is the recording one.
    const auto& calls = static_cast<plat::RecordingAdvertising&>(*f->services().ads).Calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }
  // Scores one jewel of colour 2 standing at board cell (1, 1).
  void ScoreJewel() {
    Jewel j;
    j.JewelType = 2;
    j.JewelPosition = {1, 1};
    const eng::Vec2 at = f->CellWorld(1, 1);
    fx().ScoreInc({at.x, at.y, 0}, j);
  }
  // Templates and entities already marked destroyed can carry the same name, so they are left out
  // of the count.
  int CountLive(const std::string& name) {
    int n = 0;
    for (const auto& e : f->engine().entities())
      if (e->name() == name && !e->destroyed() && !e->isTemplate()) ++n;
    return n;
  }

  std::unique_ptr<PlayFixture> f;
};

TEST_F(ScoreTest, FirstLineAfterAQuietSpellScoresTheBaseWorth) {
  // This test needs the prepared board's options, so it makes its own fixture instead of calling
  // Playing.
  PlayFixture play(invariants::TestBoard().Options());
  play.UntilPlaying();
  // Let any window of the deal close first.
  play.Seconds(2.5);
  ASSERT_EQ(PLayerInfo::Info(TestEngine()).Score, 0);
  // A drag from (0, 1) to (0, 0) with frames in between, so that the press, the move and the
  // release are seen one after the other.
  play.Press(play.CellScreen(0, 1));
  play.Frames(2);
  play.Move(play.CellScreen(0, 0));
  play.Frames(1);
  play.Release(play.CellScreen(0, 0));
  int frames = 0;
  while (PLayerInfo::Info(TestEngine()).Score < 30 && frames++ < 120) play.Frames(1);
  // A few frames more, so that points beyond the expected 30 would show.
  play.Frames(5);
  EXPECT_EQ(PLayerInfo::Info(TestEngine()).Score, 30) << "three jewels at 10 points";
  EXPECT_GT(EffectSpawner::effect(TestEngine()).ComboCountdown, 1.5f) << "their destruction opened the combo window";
}

TEST_F(ScoreTest, CombosRaiseTheWorthWhileJewelsFallLessThanTwoSecondsApart) {
  Playing();
  f->Seconds(2.5);
  const int base = score();
  // A line is found, its jewels are scored 0.2 s later, and a frame after
  // each the removal task keeps the window open.
  auto line = [&] {
    // Twelve frames are the 0.2 s between finding a line and scoring it.
    fx().ComBoInc();
    f->Frames(12);
    const int before = score();
    for (int i = 0; i < 3; ++i) ScoreJewel();
    f->Frames(1);
    fx().ContinueCombo();
    return (score() - before) / 3;
  };
  struct Step {
    double pauseBefore;
    int worth;
  };
  // Pauses up to 1.5 s keep the window open and the worth climbs from 10 to 40. The 2.5 s pause
  // lets it close, so the next line is back at 10 and the one after it at 20. In total that is 3 *
  // 130 = 390 points.
  const Step steps[] = {{0, 10}, {0.5, 20}, {1.0, 30}, {1.5, 40}, {2.5, 10}, {0, 20}};
  int total = 0;
  for (const Step& s : steps) {
    f->Seconds(s.pauseBefore);
    const int worth = line();
    EXPECT_EQ(worth, s.worth) << "after a pause of " << s.pauseBefore << " s";
    total += 3 * s.worth;
  }
  EXPECT_EQ(score() - base, total);
  EXPECT_EQ(fx().Score->text, std::to_string(score()));
}

TEST_F(ScoreTest, EveryTwentyFirstJewelFiresABoltAndEveryThirtySecondQueuesAPower) {
  for (int mode : {1, 10}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Playing(mode);
    const char* bolt = mode == 1 ? "Beam" : "Projectile";
    // All in one frame: the bolts' own removals score later and must not count here.
    for (int n = 1; n <= 64; ++n) {
      ScoreJewel();
      const bool boltNow = n % 21 == 0;
      // Both counters start again at 0 when they fire: the bolt at 21, 42 and 63, the power at 32
      // and 64.
      EXPECT_EQ(fx().ThunderCount, n % 21) << "jewel " << n;
      EXPECT_EQ(fx().PowerCount, n % 32) << "jewel " << n;
      if (boltNow) {
        EXPECT_EQ(CountLive(bolt), n / 21) << "jewel " << n;
        EXPECT_FLOAT_EQ(fx().Energy->fillAmount, 0);
        EXPECT_FLOAT_EQ(fx().EnergyStack, 0);
      }
      if (n == 31 || n == 63) {
        // The flag was cleared after jewel 32, so at 63 this also shows that nothing set it again
        // too early.
        EXPECT_FALSE(gc().isAddPower) << "jewel " << n;
      }
      if (n == 32 || n == 64) {
        EXPECT_TRUE(gc().isAddPower) << "jewel " << n;
        gc().isAddPower = false;  // as the next drop would
      }
    }
    EXPECT_EQ(CountLive(bolt), 3);
  }
}

TEST_F(ScoreTest, AScoredJewelPoursATwentyFirstOfTheBarOverTenFrames) {
  Playing();
  ScoreJewel();
  EXPECT_NEAR(fx().Energy->fillAmount, kStep, 1e-6f) << "the first step is poured at once";
  EXPECT_TRUE(fx().isEnergyInc);
  // One step at once and one in each of the four frames make five.
  f->Frames(4);
  EXPECT_NEAR(fx().Energy->fillAmount, 5 * kStep, 1e-6f);
  ScoreJewel();  // joins the running task
  f->Frames(15);
  // The second jewel brings the total to 20 steps. Five were poured, so 15 frames finish them, and
  // the task needs one frame more to notice that the stack is empty.
  EXPECT_NEAR(fx().Energy->fillAmount, 20 * kStep, 1e-5f);
  EXPECT_TRUE(fx().isEnergyInc);
  f->Frames(1);
  EXPECT_FALSE(fx().isEnergyInc);
  EXPECT_FLOAT_EQ(fx().EnergyStack, 0);
  f->Frames(30);
  EXPECT_NEAR(fx().Energy->fillAmount, 2.0f / 21.0f, 1e-5f) << "no extra steps from rounding";
}

TEST_F(ScoreTest, OutsidePlayAJewelScoresNothingButStillChargesAndShows) {
  Playing();
  score() = 120;
  gc().GameState = WIN;
  ScoreJewel();
  EXPECT_EQ(score(), 120);
  EXPECT_EQ(fx().ThunderCount, 1);
  EXPECT_EQ(fx().PowerCount, 1);
  // The charge may sit in the stack or already in the bar, so the sum is checked.
  EXPECT_GT(fx().EnergyStack + fx().Energy->fillAmount, 0);
  EXPECT_EQ(CountLive("MiniStar"), 1);
  EXPECT_EQ(CountLive("ScoreEffect"), 1);
  EXPECT_EQ(fx().Score->text, "120");
}

TEST_F(ScoreTest, ClassicBarClimbsTenPointsPerFrame) {
  Playing(0, 1);
  timer().ScoreBarProcess(50);
  // The first ten points are added at once, the next forty over four frames. The last two entries
  // show that the bar then rests.
  const int expected[] = {10, 20, 30, 40, 50, 50, 50};
  for (int want : expected) {
    EXPECT_EQ(score(), want);
    // The bar is full at 5000 points on level 1.
    EXPECT_NEAR(timer().Timebar->fillAmount, score() / 5000.0f, 1e-6f);
    f->Frames(1);
  }
  EXPECT_FALSE(timer().startplus);
  EXPECT_EQ(timer().ScoreStack, 0);
}

TEST_F(ScoreTest, ClassicBarStopsAtTheTargetAndLevelsUpOnlyAtTheNextJewel) {
  Playing(0, 3);
  score() = 14980;
  timer().ScoreBarProcess(70);
  // Ten of the 70 points go in at once and ten with the next frame, which reaches the level 3
  // target of 15000 and leaves 50.
  EXPECT_EQ(score(), 14990);
  f->Frames(1);
  EXPECT_EQ(score(), 15000);
  EXPECT_EQ(timer().ScoreStack, 50) << "the rest waits in the stack";
  EXPECT_FALSE(timer().startplus);
  f->Frames(10);
  EXPECT_EQ(score(), 15000);
  EXPECT_EQ(gc().GameState, PLAYING) << "reaching the target alone does not level up";

  ScoreJewel();
  EXPECT_EQ(gc().GameState, WIN);
  EXPECT_EQ(Calls("ShowInterstitial"), 1);
  // The winning jewel adds no points beyond the target.
  EXPECT_EQ(fx().Score->text, "15000");
  f->Seconds(1.1);
  EXPECT_EQ(PLayerInfo::MapPlayer(TestEngine()).Level, 4);
  EXPECT_EQ(PLayerInfo::MODE(TestEngine()), 0);
}

TEST_F(ScoreTest, PausingClassicPlayStopsTheBarUntilTheNextScoredJewel) {
  Playing(0, 1);
  timer().ScoreBarProcess(100);
  f->Frames(2);
  // 10 at once and 10 in each of two frames make 30, so 70 of the 100 remain.
  EXPECT_EQ(score(), 30);
  timer().Pause();
  f->Frames(3);
  EXPECT_EQ(score(), 30);
  EXPECT_FALSE(timer().startplus);
  EXPECT_EQ(timer().ScoreStack, 70);
  timer().Resume();
  f->Frames(3);
  EXPECT_EQ(score(), 30) << "resuming alone does not restart the bar";
  ScoreJewel();
  // The jewel adds its 10 to the waiting 70 and pours the first step at once. The other 70 take
  // seven frames and end at 100 + 10 = 110.
  EXPECT_EQ(score(), 40);
  f->Frames(7);
  EXPECT_EQ(score(), 110);
  f->Frames(3);
  EXPECT_EQ(score(), 110);
  EXPECT_EQ(timer().ScoreStack, 0);
}

TEST_F(ScoreTest, ClassicPlayHasNoEnergyNoBoltAndNoMiniStar) {
  Playing(0, 1);
  // Forty jewels are more than the 21 for a bolt and the 32 for a power, so any charging would
  // have shown.
  for (int i = 0; i < 40; ++i) ScoreJewel();
  EXPECT_EQ(fx().ThunderCount, 0);
  EXPECT_EQ(fx().PowerCount, 0);
  EXPECT_FALSE(gc().isAddPower);
  EXPECT_FLOAT_EQ(fx().Energy->fillAmount, 0);
  EXPECT_EQ(CountLive("MiniStar"), 0);
  EXPECT_EQ(CountLive("Beam"), 0);
  EXPECT_EQ(CountLive("ScoreEffect"), 40);
}

}  // namespace
