// A point of light: drawn as a soft additive glow of the given range (world
// units) whose strength is the intensity.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace eng {

class Light : public ComponentOf<Light> {
 public:
  float intensity = 1;
  float range = 1;
  Color color;
};

}  // namespace eng
