// The home scene's behaviours: `Home` starts the menu music, quits on the
// back key, owns the exit dialog and tells the continue button its level; `RatingMoreGame` carries the store and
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
  // The continue button's texts: "PLAY LEVEL n" of the world played last
  // (the primary world's level 1 for a new player), and that world's name.
  eng::Ref<eng::UIText> ContinueLabel;
  eng::Ref<eng::UIText> ContinueWorld;
  bool continueSecondary = false;  // the world the continue button goes to
  int continueLevel = 1;

  void Start() override;
  void Update() override;
  std::string_view TypeName() const override { return "Home"; }
  void Describe(eng::FieldVisitor& out) const override;

  void ShowExit();
  void CancelExit();
  void ExitOK();
  void Continue();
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
