// The level map's builder: prepares the world's progress store, loads its
// 2000 records and makes one button per level over 100 frames while the
// loading bar fills; then moves the star marker on to the next level (after
// a won game), opens the rate prompt when it is due, or frees the map.
// `Map` is a level button: it shows its record and tells a tap from a scroll.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "core/world_profile.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/instance.h"
#include "engine/math.h"
#include "engine/sprite_renderer.h"
#include "engine/task.h"
#include "engine/ui.h"
#include "engine/ui_blocker.h"

class CameraMovement;

class DataLoader : public eng::BehaviourOf<DataLoader> {
 public:
  // Required: every map scene has one.
  static constexpr eng::SceneInstance<DataLoader> Data{"DataLoader.Data"};
  static constexpr int kLevels = 2000;
  static constexpr int kPasses = 100;  // frames of the build, 20 buttons each
  static constexpr float kFillStep = 0.017050505f;

  // MapSprite entries.
  enum Sprite { kLocked = 0, kOpen = 1, kWon = 2, kGoldStar = 3, kEmptyStar = 4, kSpriteCount = 5 };

  // The level buttons react to taps: false while the map is built, while the
  // marker moves and while a popup is open. One per running map scene.
  static bool& enableclick(eng::Engine& engine);
  // The world's records (MyData): the list the win screen saves.
  std::vector<Player>& MyData() const;

  eng::EntityRef map;  // the level button template
  eng::EntityRef tmp;  // the button made last
  eng::EntityRef mapParent;
  std::vector<eng::EntityRef> listmap;
  std::vector<eng::Vec2> mappos;
  eng::Ref<eng::UIImage> processbar;
  eng::Ref<eng::UIInputBlocker> fade;
  std::vector<eng::Picture> MapSprite;
  // The number's look by its digits (1 to 4), so that a long number fits the
  // face: its characterSize (0 keeps the template's) and its width (the
  // number's x scale; below 1 condenses it).
  struct NumberStyle {
    float size = 0;
    float width = 1;
  };
  std::array<NumberStyle, 4> numberStyle{};
  // The top bar's progress at a glance: "LEVEL n OF 2000" (the highest open
  // level) and the world's stars; either may be left unset.
  eng::Ref<eng::UIText> LevelText;
  eng::Ref<eng::UIText> StarsText;
  bool secondary = false;

  void Awake() override;
  void Start() override;
  bool OnMessage(std::string_view name) override;
  std::string_view TypeName() const override { return "DataLoader"; }
  void Describe(eng::FieldVisitor& out) const override;

  const WorldProfile& World() const { return secondary ? WorldProfile::Secondary() : WorldProfile::Primary(); }
  eng::Task MapButtonDrawer();
  void MapPosD();
  // Where the button of level index + 1 stands (or will), in the world; after MapPosD.
  eng::Vec3 ButtonPosition(int index) const;
  // The top bar's texts from the world's records.
  void ShowProgress();
  // The camera's remembered position is a button whose level is locked.
  bool RemembersLockedButton(const CameraMovement& camera) const;
  void insmap(eng::Vec2 pos, int index);
  void StarPointMove();
  eng::Task stopanimation();
  void UnlockToGetScreenshot();
  // MapSprite[index], or nothing when the scene set too few.
  eng::Picture MapPicture(int index) const;
  // How many buttons exist so far (the build's progress, for tools).
  int built = 0;
  bool done = false;
};

// A level button: child 0 the face, 1 the number, 2-4 the stars.
class Map : public eng::BehaviourOf<Map> {
 public:
  int index = -1;  // level - 1: the record is entry `index` of the world's list
  bool secondary = false;
  float faceScale = 0.5f;  // the face's scale at rest; held down it grows a tenth

  // The record object of the world's list, not a copy.
  Player& map() const;
  void SetMapInfo();
  void OnPointerDown() override;
  void OnPointerUp(bool inside) override;
  std::string_view TypeName() const override { return {}; }
};
