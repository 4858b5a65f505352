// An axis-aligned box that the 2D point query can hit. Size and offset are in
// the entity's local units and follow its world scale (rotation is ignored:
// touch targets are upright).
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace eng {

class BoxCollider2D : public ComponentOf<BoxCollider2D> {
 public:
  BoxCollider2D() = default;
  explicit BoxCollider2D(Vec2 s) : size(s) {}
  Vec2 size{1, 1};
  Vec2 offset;
};

}  // namespace eng
