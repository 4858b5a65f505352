// A map left alone: the marker bobs and a firefly drifts, yet the picture
// changes only in steps a screen pixel can show, at most 30 a second, and no
// clip glides between them, so a window can sleep from one step to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "backends/headless/runner.h"
#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "progress/map_state.h"

namespace {

struct World {
  const char* scene;
  const char* light;
};

class MapIdle : public ::testing::TestWithParam<World> {};

// Steps the engine as a window that sleeps does: the next frame comes when
// the list said its next change would (a frame at the soonest, a second at
// the latest), or a frame later while a clip glides.
class SleepingWindow final : public eng::Backend {
 public:
  void PollInput(eng::InputState& input) override {
    input.screenWidth = 480;
    input.screenHeight = 800;
  }
  double FrameDelta() override { return next_; }
  void Render(const eng::DrawList& list, bool changed_) override {
    last = list;
    changed = changed_;
    next_ = list.inMotion ? kFrame : std::clamp(list.untilChange, kFrame, 1.0);
  }
  static constexpr double kFrame = 1.0 / 60;
  eng::DrawList last;
  bool changed = false;

 private:
  double next_ = kFrame;
};

TEST_P(MapIdle, ChangesComeInWholePixelStepsAtMostThirtyASecond) {
  HeadlessRunner::Options o;
  o.scene = GetParam().scene;
  o.logEcho = false;
  HeadlessRunner run(o);
  MapState::StarPointMoveIndex(run.engine()) = -1;
  ASSERT_TRUE(run.Boot());
  run.RunUntil(3);  // built, the marker bobbing
  eng::Engine& engine = run.engine();
  const eng::Camera* camera = engine.mainCamera();
  ASSERT_NE(camera, nullptr);
  const float ppu = 800 / (2 * camera->orthographicSize);  // the 800-pixel screen's pixels a unit

  SleepingWindow window;
  engine.Frame(window);
  eng::DrawList before = window.last;
  int frames = 0, changes = 0, markerSteps = 0, lightSteps = 0;
  constexpr double kSeconds = 4;
  const double start = engine.time().time;
  while (engine.time().time - start < kSeconds) {
    engine.Frame(window);
    ++frames;
    const eng::DrawList& now = window.last;
    if (now == before) continue;
    ++changes;
    ASSERT_EQ(now.world.size(), before.world.size()) << "frame " << frames;
    for (size_t i = 0; i < now.world.size(); ++i) {
      const eng::WorldItem &a = before.world[i], &b = now.world[i];
      if (a == b) continue;
      const bool marker = b.picture == "map_marker", light = b.picture == GetParam().light;
      EXPECT_TRUE(marker || light) << "frame " << frames << ": " << b.picture << b.text << " changed on a still map";
      const float moved = std::max(std::fabs(b.position.x - a.position.x), std::fabs(b.position.y - a.position.y)) * ppu;
      if (light) {
        ++lightSteps;
        // Less would redraw a picture that shows the same pixels.
        EXPECT_GE(moved, 0.5f) << "frame " << frames << ": the light moved a fraction of a pixel";
        EXPECT_LE(moved, 4) << "frame " << frames << ": the light jumped";
      }
      if (marker) {
        ++markerSteps;
        EXPECT_LE(moved, 2.5f) << "frame " << frames << ": the marker jumped";
      }
    }
    before = now;
  }
  EXPECT_LE(changes, 30 * kSeconds + 2) << "more than 30 changes a second";
  EXPECT_LE(frames, changes + 2 * kSeconds) << "woken for frames that changed nothing";
  EXPECT_GE(markerSteps, 10 * kSeconds) << "the marker bobs";
  EXPECT_GE(lightSteps, 4) << "the light drifts";
}

INSTANTIATE_TEST_SUITE_P(BothWorlds, MapIdle,
                         ::testing::Values(World{"MapScene", "fx_blur"}, World{"MapScene1", "map2_spark"}),
                         [](const ::testing::TestParamInfo<World>& p) { return std::string(p.param.scene); });

}  // namespace
