/*
 * Steps through the effect templates in a ring, replacing the shown clone each time: with three
 * templates, 2 steps forward to 0, and 0 steps back to 2.
 */
#include "shell/demo_controller.h"

#include "engine/engine.h"

void DemoController::ChangeParticle(int btnIndx) {
  const int n = static_cast<int>(m_Particles.size());
  if (n == 0) return;
  if (btnIndx == 0) {
    if (m_Index == n - 1) m_Index = -1;
    ++m_Index;
  } else {
    if (m_Index == 0) m_Index = n;
    --m_Index;
  }
  engine().Destroy(m_OldParticle);
  if (const eng::Entity* t = m_Particles[static_cast<size_t>(m_Index)].get()) m_OldParticle = engine().Clone(*t);
}
