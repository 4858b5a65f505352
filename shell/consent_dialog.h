// The consent scene's dialog ("PrivacyDemo"): the player's three choices,
// each off until turned on, shown as stored when the scene reopens.
// Confirming (the button or the back key) stores them, hands them to the
// advertising service, marks the dialog as shown and opens the home scene.
#pragma once

#include <array>
#include <string_view>

#include "engine/component.h"
#include "engine/ui.h"
#include "platform/consent.h"

class ConsentDialog : public eng::BehaviourOf<ConsentDialog> {
 public:
  enum Choice { kAds = 0, kNotifications = 1, kAnalytics = 2 };
  // One switch per choice: its picture and its "ON"/"OFF" text.
  std::array<eng::Ref<eng::UIImage>, 3> Switch;
  std::array<eng::Ref<eng::UIText>, 3> State;

  void Start() override;
  void Update() override;
  std::string_view TypeName() const override { return "ConsentDialog"; }
  void Describe(eng::FieldVisitor& out) const override;

  void Toggle(Choice which);
  void Confirm();
  const plat::Consent& choices() const { return choices_; }

 private:
  bool& At(Choice which);
  void Show();
  plat::Consent choices_;
  bool confirmed_ = false;
};
