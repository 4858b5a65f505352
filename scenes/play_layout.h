// Where things stand in a play scene (world units; the camera sees 6.6667
// units above and below its position, 60 px per unit on a 480x800 screen).
// Board cell (x, y) stands at kBoardOrigin + (x, y).
#pragma once

#include "engine/math.h"

namespace layout {

constexpr eng::Vec3 kBoardOrigin{-3.0f, -4.55f, 0.0f};
constexpr float kCellZ = 0.2f;      // cells behind the jewels
constexpr float kBorderZ = 0.15f;   // the frame between cells and jewels
constexpr float kJewelZ = 0.0f;
constexpr float kOverlayZ = -0.3f;  // lock and ice, local to the cell: in front of its jewel
constexpr float kSelectorZ = -0.1f;
constexpr float kGoalMarkerZ = -0.15f;  // the star's goal cell, in front of its jewel
constexpr float kNoSelectZ = -5.0f; // the blocker is always the front-most touch target
constexpr float kBackgroundZ = 10.0f;
constexpr float kCameraOrthoSize = 6.6667f;

}  // namespace layout
