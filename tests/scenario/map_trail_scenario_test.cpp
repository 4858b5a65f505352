// The trail on a built map: at any height, every step between two buttons
// in view shows all its stones, and no stone far from the view is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "backends/headless/runner.h"
#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "progress/map_positions.h"
#include "progress/map_state.h"
#include "scenes/map_scene.h"
#include "scenes/map_trail.h"

namespace {

using namespace scenes::map_layout;

struct World {
  const char* scene;
  const char* stone;
};

// GoogleTest finds this by argument-dependent lookup and prints the scene name for a failing
// parameter, instead of the raw bytes of the struct.
void PrintTo(const World& w, std::ostream* os) { *os << w.scene; }

class MapTrail : public ::testing::TestWithParam<World> {};

TEST_P(MapTrail, JoinsTheButtonsInViewAndDrawsNoStoneFarFromIt) {
  HeadlessRunner::Options o;
  o.scene = GetParam().scene;
  o.logEcho = false;
  HeadlessRunner run(o);
  // Set before Boot, so the value is already in place while the scene builds.
  MapState::StarPointMoveIndex(run.engine()) = -1;
  ASSERT_TRUE(run.Boot());
  run.RunUntil(2.4);  // built
  eng::Entity* camera = run.engine().Find("Main Camera");
  ASSERT_NE(camera, nullptr);
  const float halfHeight = camera->Get<eng::Camera>()->orthographicSize;
  // An orthographic size is half the view's height, so the half width follows from the 480 by 800
  // shape: a half height of 5 gives 3.
  const float halfWidth = halfHeight * 480.0f / 800.0f;
  const auto& buttons = MapPositionTable();
  const std::vector<scenes::TrailStone> stones = scenes::TrailStones(buttons, kButtonRadius, kStoneSpacing);
  for (float y : {-3.0f, 0.0f, 101.7f, 333.3f, 500.0f, 664.0f}) {
    SCOPED_TRACE("camera at " + std::to_string(y));
    // The test steps no frame between moving the camera and building the list, so the drawn stones
    // must follow the new height as the list is built.
    camera->localPosition.y = y;
    eng::DrawList list;
    run.engine().BuildDrawList(list);
    const float cx = camera->localPosition.x;
    const auto inView = [&](eng::Vec2 p, float margin) {
      return std::abs(p.y - y) <= halfHeight + margin && std::abs(p.x - cx) <= halfWidth + margin;
    };
    std::vector<eng::Vec2> drawn;
    for (const eng::WorldItem& w : list.world) {
      if (w.picture != GetParam().stone) continue;
      drawn.push_back({w.position.x, w.position.y});
      // A stone centred just outside the view still shows its edge, so its centre may lie one
      // radius out; the 0.01 absorbs float rounding.
      EXPECT_TRUE(inView(drawn.back(), kStoneRadius + 0.01f)) << "a stone far from the view at " << w.position.y;
      EXPECT_GT(w.position.z, 0) << "the trail goes under the buttons";
    }
    const auto isDrawn = [&](eng::Vec2 p) {
      for (eng::Vec2 d : drawn)
        if (eng::Vec2::Distance(d, p) < 1e-4f) return true;
      return false;
    };
    int joined = 0;
    for (const scenes::TrailStone& s : stones) {
      const eng::Vec2 a = buttons[static_cast<size_t>(s.from)], b = buttons[static_cast<size_t>(s.from) + 1];
      // A step with either button out of view may rightly lack stones, so only steps with both
      // ends inside are held to be complete.
      if (!inView(a, 0) || !inView(b, 0)) continue;
      EXPECT_TRUE(isDrawn(s.at)) << "a stone missing between levels " << s.from + 1 << " and " << s.from + 2;
      ++joined;
    }
    // Without this, a height that shows no whole step would pass with nothing compared.
    EXPECT_GT(joined, 10) << "the view shows a stretch of the way";
  }
}

INSTANTIATE_TEST_SUITE_P(BothWorlds, MapTrail,
                         ::testing::Values(World{"MapScene", "map_stone"}, World{"MapScene1", "map2_stone"}),
                         [](const ::testing::TestParamInfo<World>& p) { return std::string(p.param.scene); });

}  // namespace
