// An orthographic camera: it sees orthographicSize world units above and
// below its position; the width follows the screen's shape.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace eng {

class Camera : public ComponentOf<Camera> {
 public:
  float orthographicSize = 6.6667f;
  Color background{0.05f, 0.06f, 0.1f, 1};
};

}  // namespace eng
