// Draws a picture at its entity's world transform. A picture is a name under
// assets/art ("jewel_3"); its size comes from the picture itself (100 SVG
// units per world unit). The pivot is the anchor within the picture, (0.5,
// 0.5) being its centre.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/math.h"

namespace eng {

using Picture = std::string;

class SpriteRenderer : public ComponentOf<SpriteRenderer> {
 public:
  SpriteRenderer() = default;
  explicit SpriteRenderer(Picture p) : picture(std::move(p)) {}
  Picture picture;
  Color color;
  Vec2 pivot{0.5f, 0.5f};
  int sortingOrder = 0;  // breaks ties between pictures at the same depth
};

}  // namespace eng
