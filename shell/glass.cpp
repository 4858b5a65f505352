/*
 * Clears the target's rotation when the "DisableAnimator" message arrives, and reports other
 * messages as unhandled.
 */
#include "shell/glass.h"

#include "engine/entity.h"

void glass::DisableAnimator() {
  if (eng::Entity* t = curTransform.get()) t->localEuler = {};
}

bool glass::OnMessage(std::string_view name) {
  if (name != "DisableAnimator") return false;
  DisableAnimator();
  return true;
}
