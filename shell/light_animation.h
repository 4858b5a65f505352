#pragma once

#include "engine/animation.h"
#include "engine/component.h"

// Animates the intensity of the entity's light along a curve.
class LightAnimation : public eng::BehaviourOf<LightAnimation> {
 public:
  eng::Curve lightIntenseCurve;
  float m_DefaultIntensity = 1;
  bool disableOnAnimEnd = false;
  bool m_LoopAnimation = false;
  void Update() override;

 private:
  float lightIntenseAnimTime = 0;
};
