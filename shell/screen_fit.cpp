/*
 * Scales an entity at Start by the screen's width over the width its base shape would have at the
 * same height. One scaler applies that ratio to x alone, the other to x and y and just when it is
 * below 1.
 */
#include "shell/screen_fit.h"

#include "engine/engine.h"

namespace {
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
  // At 1200 by 1600 the ratio is 1200 / 960 = 1.25, so the scale stays.
  if (!t || percentScale >= 1) return;
  t->localScale = {t->localScale.x * percentScale, t->localScale.y * percentScale, 1};
}
