// The map's trail: where its stones go between two buttons, and that on the
// map's own path every step has stones and none lies under another button.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "progress/map_positions.h"
#include "scenes/map_scene.h"
#include "scenes/map_trail.h"

namespace {

using eng::Vec2;
using scenes::TrailStone;
using scenes::TrailStones;

// Distance from p to the segment a-b.
float ToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 d = b - a;
  const float t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / (d.x * d.x + d.y * d.y), 0.0f, 1.0f);
  return Vec2::Distance(p, a + d * t);
}

TEST(MapTrail, StonesSpreadOverTheGapBetweenTheRims) {
  struct Case {
    const char* what;
    std::vector<Vec2> buttons;
    std::vector<int> perStep;  // stones expected on each step
  };
  const Case cases[] = {
      {"a long step right", {{0, 0}, {1, 0}}, {3}},         // gap 0.46: 0.46 / 0.17 rounds to 3
      {"a long step down-left", {{0, 0}, {-0.6f, -0.8f}}, {3}},
      {"a gap of one stone", {{0, 0}, {0, 0.72f}}, {1}},
      {"buttons overlapping", {{0, 0}, {0.3f, 0}}, {1}},  // still one, in the middle
      {"a path of three", {{0, 0}, {1, 0}, {1, 1.9f}}, {3, 8}},
      {"buttons on one place", {{0, 0}, {0, 0}}, {0}},
      {"one button", {{0, 0}}, {}},
      {"no button", {}, {}},
  };
  constexpr float kClear = 0.27f, kSpacing = 0.17f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<TrailStone> stones = TrailStones(c.buttons, kClear, kSpacing);
    for (size_t step = 0; step < c.perStep.size(); ++step) {
      const Vec2 a = c.buttons[step], b = c.buttons[step + 1];
      std::vector<float> along;
      for (const TrailStone& s : stones) {
        if (s.from != static_cast<int>(step)) continue;
        EXPECT_LT(ToSegment(s.at, a, b), 1e-5f) << "off the straight way";
        along.push_back(Vec2::Distance(s.at, a));
      }
      ASSERT_EQ(static_cast<int>(along.size()), c.perStep[step]) << "step " << step;
      const float length = Vec2::Distance(a, b);
      if (along.empty()) continue;
      if (length > 2 * kClear) {
        for (float d : along) {
          EXPECT_GT(d, kClear) << "under the first button";
          EXPECT_LT(d, length - kClear) << "under the second button";
        }
        for (size_t k = 1; k < along.size(); ++k) EXPECT_NEAR(along[k] - along[k - 1], (length - 2 * kClear) / along.size(), 1e-4f);
      } else {
        EXPECT_NEAR(along[0], length / 2, 1e-5f);
      }
    }
    size_t expected = 0;
    for (int n : c.perStep) expected += static_cast<size_t>(n);
    EXPECT_EQ(stones.size(), expected) << "stones on no step";
  }
}

// On the map itself: every step is joined, the stones of a step are close
// enough to read as one way, and none lies under a button it does not join.
TEST(MapTrail, JoinsEveryStepOfTheMapAndPassesUnderNoOtherButton) {
  using namespace scenes::map_layout;
  const auto& buttons = MapPositionTable();
  const std::vector<TrailStone> stones = TrailStones(buttons, kButtonRadius, kStoneSpacing);
  std::vector<int> perStep(buttons.size() - 1, 0);
  for (const TrailStone& s : stones) ++perStep[static_cast<size_t>(s.from)];
  for (size_t i = 0; i < perStep.size(); ++i) {
    ASSERT_GE(perStep[i], 1) << "no stone from level " << i + 1 << " to " << i + 2;
    const float gap = Vec2::Distance(buttons[i], buttons[i + 1]) - 2 * kButtonRadius;
    EXPECT_LE(gap / static_cast<float>(perStep[i]), 1.5f * kStoneSpacing) << "level " << i + 1 << ": stones too sparse";
  }
  std::vector<size_t> byY(buttons.size());
  for (size_t i = 0; i < byY.size(); ++i) byY[i] = i;
  std::sort(byY.begin(), byY.end(), [&](size_t a, size_t b) { return buttons[a].y < buttons[b].y; });
  for (const TrailStone& s : stones) {
    auto lo = std::lower_bound(byY.begin(), byY.end(), s.at.y - 1, [&](size_t i, float y) { return buttons[i].y < y; });
    for (; lo != byY.end() && buttons[*lo].y < s.at.y + 1; ++lo) {
      if (static_cast<int>(*lo) == s.from || static_cast<int>(*lo) == s.from + 1) continue;
      EXPECT_GT(Vec2::Distance(s.at, buttons[*lo]), kButtonRadius + kStoneRadius)
          << "a stone of step " << s.from + 1 << " lies under level " << *lo + 1;
    }
  }
}

}  // namespace
