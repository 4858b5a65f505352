#include "engine/clip_shape.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace eng {

std::vector<WorldBox> MergeTiles(std::vector<WorldBox> tiles) {
  std::erase_if(tiles, [](const WorldBox& b) { return b.empty(); });
  if (tiles.empty()) return tiles;
  // Tiles come from float positions: edges within this of each other meet.
  constexpr float kTouch = 1e-3f;
  auto same = [](float a, float b) { return std::fabs(a - b) <= kTouch; };
  std::sort(tiles.begin(), tiles.end(), [&](const WorldBox& a, const WorldBox& b) {
    if (!same(a.y0, b.y0)) return a.y0 < b.y0;
    return a.x0 < b.x0;
  });
  // Runs along each row; a tile overlapping the run's end joins it.
  std::vector<WorldBox> runs;
  for (const WorldBox& t : tiles) {
    if (!runs.empty()) {
      WorldBox& r = runs.back();
      if (same(r.y0, t.y0) && same(r.y1, t.y1) && t.x0 <= r.x1 + kTouch) {
        r.x1 = std::max(r.x1, t.x1);
        continue;
      }
    }
    runs.push_back(t);
  }
  // A run with the same ends as one just below it, touching it, extends it.
  std::vector<WorldBox> out;
  for (const WorldBox& r : runs) {
    bool joined = false;
    for (WorldBox& o : out)
      if (same(o.x0, r.x0) && same(o.x1, r.x1) && same(o.y1, r.y0)) {
        o.y1 = r.y1;
        joined = true;
        break;
      }
    if (!joined) out.push_back(r);
  }
  return out;
}

}  // namespace eng
