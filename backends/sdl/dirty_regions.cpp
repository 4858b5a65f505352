#include "backends/sdl/dirty_regions.h"

namespace {

// Boxes closer than this merge: a pass per sliver costs more than the gap.
constexpr int kMergeGap = 16;
// More passes than this and one box around all of them is cheaper.
constexpr std::size_t kMaxPasses = 12;

bool Near(const PixelBox& a, const PixelBox& b) {
  return a.x0 < b.x1 + kMergeGap && b.x0 < a.x1 + kMergeGap && a.y0 < b.y1 + kMergeGap && b.y0 < a.y1 + kMergeGap;
}

}  // namespace

PixelBox Union(const PixelBox& a, const PixelBox& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1), true};
}

bool MergeBoxes(std::vector<PixelBox>& boxes, long screenArea, double fullFraction) {
  // Merging can make a box reach others it did not before: repeat until stable.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t a = 0; a < boxes.size(); ++a)
      for (std::size_t b = a + 1; b < boxes.size();) {
        if (Near(boxes[a], boxes[b])) {
          boxes[a] = Union(boxes[a], boxes[b]);
          boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(b));
          merged = true;
        } else {
          ++b;
        }
      }
  }
  if (boxes.size() > kMaxPasses) {
    PixelBox all;
    for (const PixelBox& b : boxes) all = Union(all, b);
    boxes.assign(1, all);
  }
  long area = 0;
  for (const PixelBox& b : boxes) area += b.area();
  return static_cast<double>(area) <= fullFraction * static_cast<double>(screenArea);
}

bool CoverUncuttable(std::vector<PixelBox>& boxes, const std::vector<PixelBox>& items, long screenArea,
                     double fullFraction) {
  for (bool grown = true; grown;) {
    grown = false;
    for (PixelBox& box : boxes)
      for (const PixelBox& item : items)
        if (!item.cuttable && box.Intersects(item) && !box.Contains(item)) {
          box = Union(box, item);
          grown = true;
        }
    if (!MergeBoxes(boxes, screenArea, fullFraction)) return false;
  }
  return true;
}
