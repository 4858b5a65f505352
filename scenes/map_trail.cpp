/*
 * Turns an ordered list of button positions into evenly spread stones, working through
 * neighbouring pairs one at a time and keeping no state between calls.
 */
#include "scenes/map_trail.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

namespace scenes {

std::vector<TrailStone> TrailStones(std::span<const eng::Vec2> buttons, float clear, float spacing) {
  assert(spacing > 0 && "TrailStones: the spacing must be positive");
  std::vector<TrailStone> out;
  for (std::size_t i = 0; i + 1 < buttons.size(); ++i) {
    const eng::Vec2 a = buttons[i], b = buttons[i + 1];
    const float length = eng::Vec2::Distance(a, b);
    if (length <= 0) continue;  // two buttons on one place have no way between them
    const float gap = std::max(0.0f, length - 2 * clear);
    const int n = std::max(1, static_cast<int>(std::lround(gap / spacing)));
    for (int k = 0; k < n; ++k) {
      // With clear 0.27, spacing 0.17 and length 1.05, gap is 0.51 and n is 3, so the stones stand
      // 0.355, 0.525 and 0.695 along the step. When the rims overlap, gap is 0 and the single
      // stone lands at length / 2.
      const float t = (std::min(clear, length / 2) + gap * (static_cast<float>(k) + 0.5f) / static_cast<float>(n)) / length;
      out.push_back({a + (b - a) * t, static_cast<int>(i)});
    }
  }
  return out;
}

}  // namespace scenes
