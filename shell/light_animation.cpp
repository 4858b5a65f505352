#include "shell/light_animation.h"

#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/light.h"
#include "engine/time.h"

void LightAnimation::Update() {
  auto* light = entity().Get<eng::Light>();
  if (!light) return;
  const float end = lightIntenseCurve.keys.empty() ? 0 : lightIntenseCurve.keys.back().time;
  if (lightIntenseAnimTime <= end) {
    light->intensity = lightIntenseCurve.Evaluate(lightIntenseAnimTime);
    lightIntenseAnimTime += time().deltaTime;
    engine().WakeWithin(0);  // the curve moves on next frame
  } else if (m_LoopAnimation) {
    light->intensity = m_DefaultIntensity;
    lightIntenseAnimTime = 0;
    engine().WakeWithin(0);
  } else {
    // Frame steps rarely land on the last key itself: end on its value.
    light->intensity = lightIntenseCurve.Evaluate(end);
    if (disableOnAnimEnd) light->enabled = false;
  }
}
