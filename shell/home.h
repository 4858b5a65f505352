// The home scene's behaviours: `Home` starts the menu music, quits on the
// back key and owns the exit dialog; `RatingMoreGame` carries the store and
// privacy buttons.
#pragma once

#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/entity.h"
#include "engine/ui.h"

class Home : public eng::BehaviourOf<Home> {
 public:
  eng::EntityRef ExitDialog;  // hidden until the exit button opens it

  void Start() override;
  void Update() override;
  std::string_view TypeName() const override { return "Home"; }
  void Describe(eng::FieldVisitor& out) const override;

  void ShowExit();
  void CancelExit();
  void ExitOK();
};

class RatingMoreGame : public eng::BehaviourOf<RatingMoreGame> {
 public:
  // Scene settings the operations do not use.
  eng::Ref<eng::UIImage> Rating;
  eng::Ref<eng::UIImage> MoreGame;
  std::string package;
  std::string developer;

  std::string_view TypeName() const override { return "RatingMoreGame"; }
  void GotoPlayStore();
  void PolicyScene();
};
