/*
 * Moves an entity's local scale along an easing curve. ScaleTo records the start, target and start
 * time in the entity's ScaleTween, adding one if needed. Update then recomputes the scale from the
 * clock instead of adding steps, so uneven frames cause no drift.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/entity.h"

namespace plat {

float Eased(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::OutCubic: {
      const float u = 1 - t;
      return 1 - u * u * u;
    }
    case Ease::OutBack: {
      constexpr float c = 1.2f;  // overshoots by about 5 %
      const float u = t - 1;
      // At t = 0.5, u is -0.5 and the result is 1 - 0.275 + 0.3 = 1.025, already past the target.
      return 1 + (c + 1) * u * u * u + c * u * u;
    }
  }
  return t;
}

void ScaleTween::Apply() {
  const double elapsed = engine().time().time - start_;
  // A hair of tolerance: the clock is a sum of frame steps.
  const bool done = seconds_ <= 0 || elapsed >= static_cast<double>(seconds_) - 1e-6;
  eng::Vec3& s = entity().localScale;
  if (done) {
    s = to_;
    running_ = false;
    return;
  }
  const float e = Eased(ease_, static_cast<float>(elapsed / seconds_));
  s = from_ + (to_ - from_) * e;
}

void ScaleTween::Update() {
  if (!running_) return;
  Apply();
  // Tested again because Apply clears running_ on the final step.
  if (running_) engine().WakeWithin(0);  // moves again next frame
}

ScaleTween& ScaleTo(eng::Entity& entity, eng::Vec3 target, float seconds, Ease ease) {
  ScaleTween* t = entity.Get<ScaleTween>();
  if (!t) t = entity.Add<ScaleTween>();
  t->from_ = entity.localScale;
  t->to_ = target;
  t->start_ = entity.engine().time().time;
  t->seconds_ = seconds;
  t->ease_ = ease;
  t->running_ = true;
  if (seconds <= 0) t->Apply();
  return *t;
}

void StopTweens(eng::Entity& entity) {
  if (ScaleTween* t = entity.Get<ScaleTween>()) t->running_ = false;
}

}  // namespace plat
