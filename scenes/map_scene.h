// The level map scenes "MapScene" (primary world) and "MapScene1" (secondary
// world): the camera and its scroll view, the background tiles, the button
// template, the star marker, the popup, the rate prompt and the loading
// display.
#pragma once

#include "engine/engine.h"
#include "engine/scene_registry.h"
#include "progress/camera_movement.h"

namespace scenes {

// Where the map's things stand (world units).
namespace map_layout {
// Half the screen's 800 canvas units in map units: a drag moves the map
// exactly as far as the finger, at every screen size (canvas and camera both
// span the viewport's height).
constexpr float kCameraOrthoSize = 400 * CameraMovement::kDistance;
constexpr float kCameraX = 0.07f;         // the path's middle
constexpr float kTileScale = 0.56f;       // a 10 x 14 tile shows 5.6 x 7.84 units
constexpr float kTileZ = 5.0f;
constexpr float kMarkerZ = -0.2f;
// A level button: everything it draws (face, number, stars) stays within
// kButtonRadius of its place, so no two buttons overlap (the path keeps
// 0.55 units between any two); its touch box is wider and, where two boxes
// overlap, the nearer centre takes the tap.
constexpr float kButtonRadius = 0.27f;
constexpr float kButtonFaceScale = 0.4f;  // a 1.4-unit face picture: the won medal reaches 0.256
constexpr float kButtonTouchSize = 0.6f;
constexpr float kButtonStarScale = 0.13f;  // a 0.8-unit star picture: 0.1 across, on the face's core
constexpr float kCloudZ = -1.0f;
// The trail: stones about kStoneSpacing apart between the buttons' rims,
// each reaching kStoneRadius from its place, behind the buttons.
constexpr float kTrailZ = 1.0f;
constexpr float kStoneSpacing = 0.17f;
constexpr float kStoneRadius = 0.05f;
}  // namespace map_layout

void BuildMapScene(eng::Engine& engine, bool secondary);
void RegisterMapScenes(eng::SceneRegistry& registry);

}  // namespace scenes
