// Two scalers that fit an entity to the screen's shape.
#pragma once

#include "engine/component.h"
#include "engine/entity.h"

// Stretches the entity horizontally with the screen's shape.
class MultiResolution : public eng::BehaviourOf<MultiResolution> {
 public:
  static constexpr float BASE_WIDTH = 480;
  static constexpr float BASE_HEIGHT = 800;
  eng::EntityRef m_tranform;
  float baseRatio = 0;
  float percentScale = 0;
  void Start() override;
  void setScale();
};

// Shrinks the entity on screens narrower than its base shape.
class Resolution : public eng::BehaviourOf<Resolution> {
 public:
  float BASE_WIDTH = 480;
  float BASE_HEIGHT = 800;
  eng::EntityRef m_tranform;
  float baseRatio = 0;
  float percentScale = 0;
  void Start() override;
  void setScale();
};
