// The persistent button controller of a world: fills the play state and
// loads scenes. One per world, each under the persistence rule of its own.
#pragma once

#include <string>
#include <vector>

#include "core/records.h"
#include "core/world_profile.h"
#include "engine/component.h"
#include "engine/instance.h"
#include "engine/sprite_renderer.h"
#include "engine/task.h"
#include "engine/ui.h"

class ButtonActionController : public eng::BehaviourOf<ButtonActionController> {
 public:
  // Checked: a scene booted on its own (a test) may have none.
  static constexpr eng::RunInstance<ButtonActionController> Click{"ButtonActionController.Click"};  // primary world
  struct SecondaryWorld;
  static constexpr eng::RunInstance<ButtonActionController, SecondaryWorld> Click1{
      "ButtonActionController.Click1"};  // secondary world
  std::vector<eng::Picture> ButtonSprite;  // 0 music on, 1 music off, 2 sound on, 3 sound off
  bool secondary = false;

  void Awake() override;
  std::string_view TypeName() const override { return "ButtonActionController"; }

  const WorldProfile& World() const { return secondary ? WorldProfile::Secondary() : WorldProfile::Primary(); }
  void ClassicScene(int level);
  void ArcadeScene(const Player& player);
  void SelectMap(int mode);
  // The home screen's continue button: the world's map, which opens the
  // popup of its highest open level.
  void ContinueLevel();
  eng::Task GotoScreen(std::string screen);
  void HomeScene();
  void BMusic(eng::UIImage* button);
  void BSound(eng::UIImage* image);
  // ButtonSprite[index], or the default icon when the scene set fewer than four.
  eng::Picture ButtonPicture(int index) const;

  // The controller of a world, made on first use when no scene made one.
  static ButtonActionController& For(eng::Engine& engine, bool secondaryWorld);
};
