// Scale tweens: where they land and when.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/input.h"
#include "platform/tween.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

// Steps with no input; 60 frames make one second of unscaled time.
void Frames(eng::Engine& engine, int n) {
  for (int i = 0; i < n; ++i) engine.Step(kStep, {});
}

TEST(Ease, StartsAtZeroEndsAtOneAndOnlyOutBackOvershoots) {
  for (plat::Ease e : {plat::Ease::Linear, plat::Ease::OutCubic, plat::Ease::OutBack}) {
    EXPECT_EQ(plat::Eased(e, 0), 0.0f);
    EXPECT_FLOAT_EQ(plat::Eased(e, 1), 1.0f);
    EXPECT_FLOAT_EQ(plat::Eased(e, 2), 1.0f) << "clamped past the end";
    float peak = 0;
    // Samples the curve at 101 points, since the overshoot lies somewhere before the end and not
    // at it.
    for (int i = 0; i <= 100; ++i) peak = std::max(peak, plat::Eased(e, i / 100.0f));
    if (e == plat::Ease::OutBack) {
      EXPECT_GT(peak, 1.02f);
      EXPECT_LT(peak, 1.1f);
    } else {
      EXPECT_LE(peak, 1.0f);
    }
  }
  EXPECT_GT(plat::Eased(plat::Ease::OutCubic, 0.5f), 0.5f) << "fast start";
}

// The rate prompt's panel: from zero to (1.3, 1.3, 0) in 0.8 s.
TEST(ScaleTo, ReachesTheTargetExactlyWhenTheTimeIsUp) {
  eng::Engine engine;
  // Moves the engine's clock off zero first, so the tween has to count from the call and not from
  // the start of the run.
  Frames(engine, 3);
  eng::Entity* panel = engine.Create("panel");
  panel->localScale = {0, 0, 0};
  const double opened = engine.time().time;
  plat::ScaleTo(*panel, {1.3f, 1.3f, 0}, 0.8f);
  // 0.8 s is 48 steps of 1/60 s: after 47 the tween must still be under way, and the next one
  // lands it.
  Frames(engine, 47);
  EXPECT_NE(panel->localScale, (eng::Vec3{1.3f, 1.3f, 0}));
  EXPECT_GT(panel->localScale.x, 1.0f) << "well on its way";
  EXPECT_EQ(panel->localScale.z, 0.0f);
  Frames(engine, 1);
  EXPECT_NEAR(engine.time().time - opened, 0.8, 1e-9);
  // Compared exactly, so the last step has to set the target itself and not a rounded blend.
  EXPECT_EQ(panel->localScale, (eng::Vec3{1.3f, 1.3f, 0}));
  EXPECT_FALSE(panel->Get<plat::ScaleTween>()->running());
  Frames(engine, 30);
  EXPECT_EQ(panel->localScale, (eng::Vec3{1.3f, 1.3f, 0})) << "and stays";
}

TEST(ScaleTo, PauseHoldsReplaceRestartsStopLeavesZeroSetsAtOnce) {
  eng::Engine engine;
  eng::Entity* e = engine.Create("e");
  e->localScale = {0, 0, 1};
  plat::ScaleTo(*e, {2, 2, 1}, 1.0f, plat::Ease::Linear);
  Frames(engine, 30);
  EXPECT_NEAR(e->localScale.x, 1.0f, 1e-4f);
  // Frames go on but scaled time stands still, and the tween must follow scaled time.
  engine.time().timeScale = 0;
  Frames(engine, 30);
  EXPECT_NEAR(e->localScale.x, 1.0f, 1e-4f) << "paused";
  engine.time().timeScale = 1;

  plat::ScaleTo(*e, {0, 0, 1}, 0.5f, plat::Ease::Linear);  // back down from where it is
  // From 1 to 0 in 30 frames, so 15 frames leave 0.5.
  Frames(engine, 15);
  EXPECT_NEAR(e->localScale.x, 0.5f, 1e-3f);
  plat::StopTweens(*e);
  Frames(engine, 30);
  EXPECT_NEAR(e->localScale.x, 0.5f, 1e-3f);
  EXPECT_EQ(e->components().size(), 1u) << "one tween component, reused";

  plat::ScaleTo(*e, {3, 3, 3}, 0);
  // No frame runs in between: a duration of zero takes effect inside the call.
  EXPECT_EQ(e->localScale, (eng::Vec3{3, 3, 3}));
}

TEST(ScaleTo, DiesWithItsEntity) {
  eng::Engine engine;
  eng::Entity* e = engine.Create("e");
  plat::ScaleTo(*e, {2, 2, 2}, 1.0f);
  Frames(engine, 5);
  engine.Destroy(e);
  // Runs past the tween's full second, so an update reaching for the destroyed entity would show.
  Frames(engine, 60);
  EXPECT_TRUE(engine.entities().empty());
}

}  // namespace
