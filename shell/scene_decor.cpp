/*
 * Dresses a scene from state held on its entities. The background choice and the screen scaling
 * happen once at Start, while the spin and the light move their own clocks on by deltaTime in
 * Update. Both scalers store their entity in m_tranform before they call setScale, which works out
 * the scale from the screen size and a base shape. The glass hook acts when a message with the
 * right name arrives, and the template cycler when ChangeParticle is called.
 */
#include "shell/scene_decor.h"

#include "core/player_info.h"
#include "engine/engine.h"
#include "engine/light.h"
#include "engine/time.h"

void SetBackground::Start() {
  auto* sr = entity().Get<eng::SpriteRenderer>();
  const int i = PLayerInfo::BACKGROUND(engine());
  if (!sr || Background.empty()) return;
  // A record can only hold 0-3; anything else would read past the list.
  sr->picture = Background[static_cast<size_t>(i >= 0 && i < static_cast<int>(Background.size()) ? i : 0)];
}

namespace {
// The width that the base shape would have at the screen's height: 480 by 800 on a height of 1600
// gives 960.
float Ratio(float baseW, float baseH, const eng::Engine& e) {
  return baseW / baseH * static_cast<float>(e.screenHeight());
}
}  // namespace

void MultiResolution::Start() {
  m_tranform = &entity();
  setScale();
}

void MultiResolution::setScale() {
  baseRatio = Ratio(BASE_WIDTH, BASE_HEIGHT, engine());
  percentScale = static_cast<float>(engine().screenWidth()) / baseRatio;
  eng::Entity* t = m_tranform.get();
  if (!t) return;
  t->localScale = {t->localScale.x * percentScale, t->localScale.y, 1};
}

void Resolution::Start() {
  m_tranform = &entity();
  setScale();
}

void Resolution::setScale() {
  baseRatio = Ratio(BASE_WIDTH, BASE_HEIGHT, engine());
  percentScale = static_cast<float>(engine().screenWidth()) / baseRatio;
  eng::Entity* t = m_tranform.get();
  if (!t || percentScale >= 1) return;
  t->localScale = {t->localScale.x * percentScale, t->localScale.y * percentScale, 1};
}

void Rotator::Update() {
  time_ += time().deltaTime;
  const float a = curve.Evaluate(time_);
  eng::Entity& e = entity();
  e.localEuler = {0, e.localEuler.y + a * speed, 0};
}

void LightAnimation::Update() {
  auto* light = entity().Get<eng::Light>();
  if (!light) return;
  const float end = lightIntenseCurve.keys.empty() ? 0 : lightIntenseCurve.keys.back().time;
  if (lightIntenseAnimTime <= end) {
    light->intensity = lightIntenseCurve.Evaluate(lightIntenseAnimTime);
    lightIntenseAnimTime += time().deltaTime;
  } else if (m_LoopAnimation) {
    // A looping light spends one update at the default intensity between two passes of the curve.
    light->intensity = m_DefaultIntensity;
    lightIntenseAnimTime = 0;
  } else {
    // Frame steps rarely land on the last key itself: end on its value.
    light->intensity = lightIntenseCurve.Evaluate(end);
    if (disableOnAnimEnd) light->enabled = false;
  }
}

void glass::DisableAnimator() {
  if (eng::Entity* t = curTransform.get()) t->localEuler = {};
}

bool glass::OnMessage(std::string_view name) {
  if (name != "DisableAnimator") return false;
  DisableAnimator();
  return true;
}

void DemoController::ChangeParticle(int btnIndx) {
  const int n = static_cast<int>(m_Particles.size());
  if (n == 0) return;
  if (btnIndx == 0) {
    // Both directions wrap by stepping past the end first: with three templates, index 2 becomes
    // -1 and then 0, and going back, 0 becomes 3 and then 2.
    if (m_Index == n - 1) m_Index = -1;
    ++m_Index;
  } else {
    if (m_Index == 0) m_Index = n;
    --m_Index;
  }
  engine().Destroy(m_OldParticle);
  if (const eng::Entity* t = m_Particles[static_cast<size_t>(m_Index)].get()) m_OldParticle = engine().Clone(*t);
}
