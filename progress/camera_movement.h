// The map camera controller: scrolling (the scroll view's content drives the
// camera), each world's remembered position, the star marker,
// the level popup, the back key, and the rate prompt. `MapMove` is the map's
// looping drift of decorations.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/records.h"
#include "core/world_profile.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/instance.h"
#include "engine/math.h"
#include "engine/scroll_view.h"
#include "engine/sprite_renderer.h"
#include "engine/ui.h"
#include "engine/ui_blocker.h"

namespace eng {
class Camera;
class Engine;
}

// Marks the game as rated and opens its store page: every rate button's
// action (the prompt's two, the play and home scenes' store buttons).
void RateInStore(eng::Engine& engine);
// Finished games before the rate prompt is due (AdmobGA's
// NumberLevelPerShowRate).
int RateThreshold(eng::Engine& engine);

class CameraMovement : public eng::BehaviourOf<CameraMovement> {
 public:
  // Required: every map scene has one.
  static constexpr eng::SceneInstance<CameraMovement> mcamera{"CameraMovement.mcamera"};
  static constexpr float kCameraTop = 664.296f;  // the last button's height
  static constexpr float kDefaultMarkerY = -3.2f;
  static constexpr float kDefaultMarkerX = -0.16f;
  // Map units per scroll-view unit: the camera moves this far for each canvas
  // unit the content scrolls.
  static constexpr float kDistance = 0.009990171f;

  // Class-wide press state of the level buttons, per running map scene:
  // `setstate` a button is held, `movement` the map scrolled meanwhile.
  static bool& setstate(eng::Engine& engine);
  static bool& movement(eng::Engine& engine);

  eng::EntityRef container;  // the scroll view's content
  eng::Ref<eng::ScrollView> scroll;
  eng::EntityRef PopUp;
  eng::EntityRef StarPoint;
  std::array<eng::Picture, 2> star{"star_gold", "star_empty"};
  eng::Ref<eng::UIInputBlocker> fade;
  bool isPopup = false;
  eng::EntityRef RateObj;
  bool secondary = false;

  void Awake() override;
  void Start() override;
  void Update() override;
  std::string_view TypeName() const override { return "CameraMovement"; }
  void Describe(eng::FieldVisitor& out) const override;

  const WorldProfile& World() const { return secondary ? WorldProfile::Secondary() : WorldProfile::Primary(); }
  void setLastpos();
  void SetPoint();
  // A remembered position of this world was read when the scene started.
  bool Remembers() const { return remembered_.y.has_value(); }
  // The remembered button's place, when both its x and y were read.
  std::optional<eng::Vec2> RememberedButton() const {
    if (!remembered_.x || !remembered_.y) return std::nullopt;
    return eng::Vec2{*remembered_.x, *remembered_.y};
  }
  // Camera at the height of `button` (a button's world position, held
  // within the map) and the marker on it: where a world opens that remembers
  // nothing, and where the continue button opens it.
  void StandAt(eng::Vec3 button);
  void CameraPosUpdate();
  void PopUpShow(const Player& record);
  void FreezeMap();
  void UnfreezeMap();
  void ArcadeScene();
  // The level of the popup has a board to play (its level file reads).
  bool LevelAvailable(const Player& record) const;

  void ShowRatePopup();
  void OnRateClick();
  void OnTryClick();
  void OnCloseRate();

  const Player& shown() const { return map_; }

 private:
  static constexpr float distance = kDistance;
  Player map_;
  void PlaceCamera(float height);
  // The world's remembered x and y as read when the scene started; none when absent or unreadable.
  struct {
    std::optional<float> x, y;
  } remembered_;
};

// Drifts from startPotion to endPosition and starts over. The drift itself
// is exact; what is shown follows it a screen pixel at a time, and not at all
// while the camera is far from the whole way (nothing of it is drawn then),
// so a still map is drawn again only when a light moved on screen.
class MapMove : public eng::BehaviourOf<MapMove> {
 public:
  eng::Vec3 startPotion;
  eng::Vec3 endPosition;
  float speed = 0.3f;  // units per second
  void Update() override;

 private:
  eng::Vec3 at_;  // where the drift is; the entity shows where it was last shown
  bool drifting_ = false;
  double shownAt_ = -1e9;  // game time it was last shown
  eng::Ref<eng::Camera> camera_;
};
