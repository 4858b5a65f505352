/*
 * Adds the curve's value times speed to the entity's y angle on each update.
 */
#include "shell/rotator.h"

#include "engine/entity.h"
#include "engine/time.h"

void Rotator::Update() {
  time_ += time().deltaTime;
  const float a = curve.Evaluate(time_);
  eng::Entity& e = entity();
  e.localEuler = {0, e.localEuler.y + a * speed, 0};
}
