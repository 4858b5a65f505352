#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/entity.h"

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
