// The input phase's pointer routing: which canvas element takes a press, and
// the pointer down / up of world colliders.
#include <vector>

#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "engine/ui_blocker.h"

namespace eng {
namespace {

bool Inside(const Entity& e, const Entity* ancestor) {
  for (const Entity* p = &e; p; p = p->parent())
    if (p == ancestor) return true;
  return false;
}

}  // namespace

Entity* Engine::CanvasInputAt(Vec2 p, const Entity* above) const {
  Entity* top = nullptr;  // later in creation (drawing) order is on top
  for (const auto& e : entities_) {
    // The component test first: it is the cheap one, and few entities pass.
    auto* button = e->Get<UIButton>();
    auto* blocker = e->Get<UIInputBlocker>();
    const bool takes = (button && button->enabled && button->interactable && e->Get<UIRect>()) ||
                       (blocker && blocker->enabled && blocker->blocking);
    if (!takes || e->destroyed() || e->isTemplate() || !e->activeInHierarchy()) continue;
    if (above && (e->serial() <= above->serial() || Inside(*e, above))) continue;
    if (!e->Get<UIRect>() || CanvasRect(*e).Contains(p)) top = e.get();
  }
  return top;
}

// Behaviours are gathered before any is called: a handler may add or remove
// components, or destroy the entity.
void Engine::DispatchWorldPointer() {
  if (!input_.pointerPressed && !input_.pointerReleased) return;
  auto behavioursOf = [](Entity& e) {
    std::vector<Ref<Behaviour>> out;
    for (const auto& c : e.components())
      if (Behaviour* b = c->AsBehaviour(); b && b->enabled && b->awoken_) out.emplace_back(b);
    return out;
  };
  const Vec2 screen = input_.pointerPosition;
  if (input_.pointerPressed) {
    pressedCollider_ = nullptr;
    if (!CanvasInputAt(ScreenToCanvas(screen)))
      if (BoxCollider2D* col = OverlapPoint(ScreenToWorld(screen))) {
        pressedCollider_ = col->entity().ref();
        for (const Ref<Behaviour>& b : behavioursOf(col->entity()))
          if (b) b->OnPointerDown();
      }
  }
  if (input_.pointerReleased) {
    Entity* pressed = pressedCollider_.get();
    pressedCollider_ = nullptr;
    if (!pressed) return;
    const BoxCollider2D* under = OverlapPoint(ScreenToWorld(screen));
    const bool inside = under && &under->entity() == pressed;
    for (const Ref<Behaviour>& b : behavioursOf(*pressed))
      if (b) b->OnPointerUp(inside);
  }
}

}  // namespace eng
