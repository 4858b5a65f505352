#pragma once

#include "engine/animation.h"
#include "engine/component.h"

// Spins about the vertical axis by a curve of time.
class Rotator : public eng::BehaviourOf<Rotator> {
 public:
  eng::Curve curve;
  float speed = 1;
  void Update() override;

 private:
  float time_ = 0;
};
