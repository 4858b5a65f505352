// Which parts of the picture a new frame changes, for renderers that keep
// the last picture between frames (the software renderer). Each item of a
// draw list comes with the pixel box it covers; the changed parts are the
// boxes of the items that left and of the items that came. Items common to
// both frames are matched front to back without crossing, so they keep their
// order and everything outside the changed parts composes exactly as before.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open: [x0, x1) by [y0, y1)
  // False for an item drawn scaled or turned: a clip through it samples the
  // picture a little differently from a whole draw, so a redrawn part must
  // hold it entirely or not touch it.
  bool cuttable = true;

  bool empty() const { return x1 <= x0 || y1 <= y0; }
  long area() const { return empty() ? 0 : static_cast<long>(x1 - x0) * (y1 - y0); }
  bool Intersects(const PixelBox& o) const {
    return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
  }
  bool Contains(const PixelBox& o) const { return x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1; }
  bool operator==(const PixelBox&) const = default;
};

PixelBox Union(const PixelBox& a, const PixelBox& b);

// How far ahead the matcher looks for an item that was inserted or removed.
inline constexpr std::size_t kMatchLookahead = 8;

// Appends to `dirty` the boxes of the items of `before` and `after` that do
// not match. `beforeBoxes` and `afterBoxes` run parallel to the item lists.
// `byItem`: equal items match whatever their boxes (a scroll moved every
// unchanged item with the picture; their boxes differ where the screen's
// edge cut them, in the rows the scroll uncovered).
template <class Item>
void CollectChanges(const std::vector<Item>& before, const std::vector<PixelBox>& beforeBoxes,
                    const std::vector<Item>& after, const std::vector<PixelBox>& afterBoxes,
                    std::vector<PixelBox>& dirty, bool byItem = false) {
  auto mark = [&dirty](const PixelBox& b) {
    if (!b.empty()) dirty.push_back(b);
  };
  // Two items match when they look the same and sit in the same place.
  auto same = [&](std::size_t i, std::size_t j) {
    return (byItem || beforeBoxes[i] == afterBoxes[j]) && before[i] == after[j];
  };
  std::size_t i = 0, j = 0;
  while (i < before.size() && j < after.size()) {
    if (same(i, j)) {
      ++i, ++j;
      continue;
    }
    std::size_t skip = 0;
    bool removed = false, inserted = false;
    for (std::size_t d = 1; d <= kMatchLookahead && !removed && !inserted; ++d) {
      if (i + d < before.size() && same(i + d, j)) removed = true, skip = d;
      else if (j + d < after.size() && same(i, j + d)) inserted = true, skip = d;
    }
    if (removed) {
      for (std::size_t k = 0; k < skip; ++k) mark(beforeBoxes[i + k]);
      i += skip;
    } else if (inserted) {
      for (std::size_t k = 0; k < skip; ++k) mark(afterBoxes[j + k]);
      j += skip;
    } else {  // changed in place
      mark(beforeBoxes[i++]);
      mark(afterBoxes[j++]);
    }
  }
  for (; i < before.size(); ++i) mark(beforeBoxes[i]);
  for (; j < after.size(); ++j) mark(afterBoxes[j]);
}

// Merges boxes that overlap or nearly touch, so few passes redraw them.
// Returns false when they cover more than `fullFraction` of `screenArea`:
// then a whole redraw costs less than redrawing the parts.
bool MergeBoxes(std::vector<PixelBox>& boxes, long screenArea, double fullFraction = 0.5);

// Grows the boxes until none cuts through an item that is not cuttable, and
// merges them again. Returns false as MergeBoxes does.
bool CoverUncuttable(std::vector<PixelBox>& boxes, const std::vector<PixelBox>& items, long screenArea,
                     double fullFraction = 0.5);
