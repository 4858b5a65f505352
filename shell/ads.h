// The play scene's advertising behaviour: starts the play music.
#pragma once

#include <string>

#include "engine/component.h"

class Ads : public eng::BehaviourOf<Ads> {
 public:
  void Start() override;

 private:
  std::string ModeName;
};
