// Small behaviours that dress scenes: the play background, two screen-fitting
// scalers, a spinner, a light animator, the red-glass reset hook and a cycler
// of effect templates. None reads or writes settings.
#pragma once

#include <vector>

#include "engine/animation.h"
#include "engine/component.h"
#include "engine/entity.h"
#include "engine/sprite_renderer.h"

// Shows the level's background picture.
class SetBackground : public eng::BehaviourOf<SetBackground> {
 public:
  std::vector<eng::Picture> Background;
  void Start() override;
};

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

// Spins about the vertical axis by a curve of time.
class Rotator : public eng::BehaviourOf<Rotator> {
 public:
  eng::Curve curve;
  float speed = 1;
  void Update() override;

 private:
  float time_ = 0;
};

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

// On the red-glass overlay: its clip calls DisableAnimator at the end.
class glass : public eng::BehaviourOf<glass> {
 public:
  eng::Ref<eng::Animator> amin;
  eng::EntityRef curTransform;
  void DisableAnimator();
  bool OnMessage(std::string_view name) override;
};

// Shows one of several effect templates at a time.
class DemoController : public eng::BehaviourOf<DemoController> {
 public:
  std::vector<eng::EntityRef> m_Particles;
  void ChangeParticle(int btnIndx);
  int index() const { return m_Index; }

 private:
  eng::EntityRef m_OldParticle;
  int m_Index = 0;
};
