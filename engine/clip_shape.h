// Clips what its entity and everything under it draw in the world to a
// shape: the union of axis-aligned rectangles. The shape follows the
// entity's world position and scale (not its turn), and a clip further down
// the tree replaces it for its own subtree. The canvas is never clipped.
//
// The rectangles are given in the entity's local units, or, when `tiles` is
// set, the shape is a tile of `tileSize` centred on each active child of that
// entity (a board clipped to its cells), rebuilt every frame as tiles come
// and go.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"

namespace eng {

class ClipShape : public ComponentOf<ClipShape> {
 public:
  std::vector<WorldBox> rects;
  EntityRef tiles;
  Vec2 tileSize{1, 1};
};

// Joins tiles of one size on a grid into few rectangles that do not overlap:
// runs along each row, then runs of equal rows stacked. Exposed for tests.
std::vector<WorldBox> MergeTiles(std::vector<WorldBox> tiles);

}  // namespace eng
