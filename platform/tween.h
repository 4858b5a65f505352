// Tweening: scales an entity from its scale now to a target over a time.
//
// Contract:
// - ScaleTo measures the time on the engine's scaled clock from the frame in
//   which it is called: the entity holds the target exactly, in every axis,
//   from the first frame whose clock is `seconds` later (at 1/60 s steps, a
//   0.8 s tween lands on the 48th frame after). A pause (time scale 0) holds
//   it where it is.
// - The scale is written in the update phase, only while the entity is
//   active; a tween on a hidden entity catches up when it is shown.
// - A new ScaleTo on the same entity replaces the running one (from the
//   scale reached so far); StopTweens leaves the scale where it is.
// - The tween is a behaviour on the entity itself, so it dies with it.
// - A zero seconds tween sets the target at once.
#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/math.h"

namespace eng {
class Entity;
}

namespace plat {

enum class Ease : uint8_t {
  Linear,
  OutCubic,  // fast start, soft landing
  OutBack,   // overshoots by about 5 % and settles: a popup's pop-in
};

// 0 at 0, 1 at 1; OutBack rises above 1 between.
float Eased(Ease ease, float t);

class ScaleTween : public eng::BehaviourOf<ScaleTween> {
 public:
  void Update() override;
  bool running() const { return running_; }

 private:
  friend ScaleTween& ScaleTo(eng::Entity&, eng::Vec3, float, Ease);
  friend void StopTweens(eng::Entity&);
  void Apply();
  eng::Vec3 from_, to_;
  double start_ = 0;
  float seconds_ = 0;
  Ease ease_ = Ease::OutBack;
  bool running_ = false;
};

ScaleTween& ScaleTo(eng::Entity& entity, eng::Vec3 target, float seconds, Ease ease = Ease::OutBack);
void StopTweens(eng::Entity& entity);

}  // namespace plat
