#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/sprite_renderer.h"

// Shows the level's background picture.
class SetBackground : public eng::BehaviourOf<SetBackground> {
 public:
  std::vector<eng::Picture> Background;
  void Start() override;
};
