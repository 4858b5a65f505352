// The advertising settings holder, one for the whole run: starts the
// advertising runtime (with the player's stored consent) and holds the rate
// prompt's threshold, which the level map reads.
#pragma once

#include <string_view>

#include "engine/component.h"
#include "engine/instance.h"

class AdmobGA : public eng::BehaviourOf<AdmobGA> {
 public:
  // Checked: a play scene booted without the boot prelude (a test) has none.
  static constexpr eng::RunInstance<AdmobGA> load{"AdmobGA.load"};
  int NumberLevelPerShowRate = 2;  // finished games before the rate prompt is due

  void Awake() override;
  std::string_view TypeName() const override { return "AdmobGA"; }
  void Describe(eng::FieldVisitor& out) const override;
};
