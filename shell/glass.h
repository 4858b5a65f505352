#pragma once

#include <string_view>

#include "engine/animation.h"
#include "engine/component.h"
#include "engine/entity.h"

// On the red-glass overlay: its clip calls DisableAnimator at the end.
class glass : public eng::BehaviourOf<glass> {
 public:
  eng::Ref<eng::Animator> amin;
  eng::EntityRef curTransform;
  void DisableAnimator();
  bool OnMessage(std::string_view name) override;
};
