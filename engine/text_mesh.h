// Text drawn in the scene itself, at its entity's world position and depth.
// characterSize is the height of a capital in world units.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/math.h"

namespace eng {

class TextMesh : public ComponentOf<TextMesh> {
 public:
  std::string text;
  float characterSize = 0.4f;
  Color color;
  bool bold = true;
  bool outline = true;
};

}  // namespace eng
