// One-finger input: press selects, a drag or a second press on a neighbour
// offers the swap; the back key pauses and resumes.
#include <cassert>
#include <string_view>

#include "board/jewel_obj.h"
#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "flow/supporter.h"
#include "flow/timer.h"
#include "match/game_controller.h"

namespace {

// Jewels are told apart from every other touch target by name alone.
bool IsJewel(const eng::Entity* e) { return e && e->name().find("Jewel") != std::string_view::npos; }

}  // namespace

void GameController::JewelSelecter() {
  const eng::InputState& in = engine().input();
  if (in.pointerPressed) {
    ishold = true;
    // A press never replaces an earlier selection: that is what makes a tap swap.
    if (!Pointer) Pointer = JewelTouchChecker(in.pointerPosition);
    Supporter::sp(engine()).StopSuggestionAnim();
    if (Pointer && !IsJewel(Pointer.get())) Pointer = nullptr;
  } else if (in.pointerHeld && ishold) {
    if (!Pointer) return;
    EnableSelector(Pointer->position());
    Selected = JewelTouchChecker(in.pointerPosition);
    if (!Selected || Selected == Pointer || !IsJewel(Selected.get())) return;
    if (DistanceChecker(Pointer.get(), Selected.get())) {
      eng::Entity* first = Pointer.get();
      eng::Entity* second = Selected.get();
      Pointer = nullptr;
      Selected = nullptr;
      RuleChecker(first, second);
      if (eng::Entity* sel = Selector.get()) sel->SetActive(false);
    } else {
      Pointer = Selected;
      Selected = nullptr;
      EnableSelector(Pointer->position());
    }
  } else if (in.pointerReleased) {
    ishold = false;
  }
}

eng::Entity* GameController::JewelTouchChecker(eng::Vec2 mouseposition) {
  const eng::Vec2 world = engine().ScreenToWorld(mouseposition);
  eng::BoxCollider2D* hit = engine().OverlapPoint(world);
  return hit ? &hit->entity() : nullptr;
}

void GameController::EnableSelector(eng::Vec3 pos) {
  eng::Entity* sel = Selector.get();
  if (!sel) return;
  // The highlight keeps its own depth so it draws where the scene put it.
  sel->SetPosition({pos.x, pos.y, sel->position().z});
  sel->SetActive(true);
}

bool GameController::DistanceChecker(eng::Entity* obj1, eng::Entity* obj2) {
  const JewelObj* j1 = obj1 ? obj1->Get<JewelObj>() : nullptr;
  const JewelObj* j2 = obj2 ? obj2->Get<JewelObj>() : nullptr;
  assert(j1 && j2 && "DistanceChecker: an entity named as a jewel has no JewelObj");
  if (!j1 || !j2) return false;
  return eng::Vec2::Distance(j1->jewel.JewelPosition, j2->jewel.JewelPosition) <= 1.0f;
}

void GameController::backpress() {
  if (!engine().input().backPressed) return;
  Timer* t = &Timer::timer(engine());
  if (GameState == PLAYING)
    t->Pause();
  else if (GameState == PAUSE)
    t->Resume();
}
