// A jewel's way off the board: it leaves the grids at once, and its removal
// task wears its cell, fires its power, scores and finally ends the entity.
#include <cassert>

#include "board/board.h"
#include "board/cell_obj.h"
#include "board/grib_manager.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/engine.h"
#include "flow/effect_spawner.h"
#include "flow/spawn_controller.h"
#include "flow/supporter.h"
#include "flow/ulti.h"
#include "match/game_controller.h"

namespace {

constexpr double kRegroupWait = 0.185;
constexpr float kRegroupMoveTime = 0.2f;
constexpr float kCrashZ = -0.2f;

}  // namespace

void JewelObj::Destroy() {
  RemoveFromList(X(), Y());
  StartTask(_Destroy());
}

void JewelObj::RemoveFromList(int x, int y) {
  // Only this jewel's own entry goes: a jewel removed twice must not take
  // whatever has moved into its old cell since.
  Board::Of(engine()).Release(*this, x, y);
  if (auto* collider = entity().Get<eng::BoxCollider2D>()) collider->enabled = false;
}

void JewelObj::ReGroup(eng::Vec2 pos) { StartTask(_ReGroup(pos)); }

eng::Task JewelObj::_ReGroup(eng::Vec2 pos) {
  RemoveFromList(X(), Y());
  co_await eng::WaitSeconds(kRegroupWait);
  Ulti::MoveTo(&entity(), pos, kRegroupMoveTime);
  // JewelPosition still names its own cell: the cell work and the power
  // happen there, wherever the picture is heading.
  StartTask(_Destroy());
}

eng::Task JewelObj::_Destroy() {
  const int x = X(), y = Y();
  if (OnBoard(x, y))
    if (CellObj* cell = GribManager::cell(engine()).GribCellObj[x][y].get()) cell->CelltypeProcess();
  GameController::action(engine()).CellRemoveEffect(x, y);
  co_await eng::WaitSeconds(DELAY);

  if (jewel.JewelPower > 0) PowerProcess(jewel.JewelPower);
  // Postpones a pending drop; an idle drop controller stays idle.
  if (SpawnController* drop = GameController::action(engine()).drop.get()) drop->DELAY = GameController::DROP_DELAY;
  JewelCrash();
  co_await eng::EndOfFrame{};

  EffectSpawner::effect(engine()).ScoreInc(entity().position(), jewel);
  co_await eng::EndOfFrame{};

  EffectSpawner::effect(engine()).ContinueCombo();
  co_await eng::EndOfFrame{};

  Supporter::sp(engine()).RefreshTime();
  // Ends the other removal tasks of this jewel too, whatever step they are at.
  StopAllTasks();
  engine().Destroy(&entity());
}

void JewelObj::JewelCrash() {
  EffectSpawner* fx = &EffectSpawner::effect(engine());
  const int x = X(), y = Y();
  if (!OnBoard(x, y)) return;
  eng::Entity* crash = fx->JewelCrashArray[x][y].get();
  if (!crash) return;
  const eng::Vec3 p = entity().position();
  crash->SetPosition({p.x, p.y, kCrashZ});
  // Hide and show: showing restarts its animation.
  crash->SetActive(false);
  crash->SetActive(true);
}

void JewelObj::SetBackAnimation(eng::Entity* Obj) {
  if (Supporter::sp(engine()).isNomove) return;
  assert(Obj && "SetBackAnimation: the partner jewel must be given");
  if (!Obj) return;
  eng::Entity* picture = entity().child(0);
  eng::Animation* anim = picture ? picture->Get<eng::Animation>() : nullptr;
  if (!anim) return;

  eng::Vec2 other = Obj->localPosition.xy();
  if (const JewelObj* partner = Obj->Get<JewelObj>()) other = partner->jewel.JewelPosition;
  const eng::Vec2 own = jewel.JewelPosition;
  const char* clip = nullptr;
  if (static_cast<int>(other.x) > static_cast<int>(own.x))
    clip = "MoveBack_Right";
  else if (static_cast<int>(other.x) < static_cast<int>(own.x))
    clip = "MoveBack_Left";
  else if (static_cast<int>(other.y) > static_cast<int>(own.y))
    clip = "MoveBack_Up";
  else
    clip = "MoveBack_Down";
  anim->enabled = true;
  anim->Play(clip);
}

void JewelObj::PowerProcess(int power) {
  GameController* gc = &GameController::action(engine());
  EffectSpawner* fx = &EffectSpawner::effect(engine());
  const int x = X(), y = Y();
  const eng::Vec3 p = entity().position();
  switch (power) {
    case BOOM:
      gc->PBoom(x, y);
      fx->boom(p);
      break;
    case ROW_LIGHTING:
      fx->FireArrow(p, false);
      gc->PDestroyRow(x, y);
      break;
    case COLLUMN_LIGHTING:
      fx->FireArrow(p, true);
      gc->PDestroyCollumn(x, y);
      break;
    case TIME:
      gc->PBonusTime();
      break;
    default:
      // A magic jewel clears its colour only when swapped, never when hit.
      break;
  }
}
