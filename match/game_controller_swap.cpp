// The swap test and the resolution of every line set: a clear, a bomb jewel
// or a magic jewel drawn together from the line.
#include <cassert>
#include <cstddef>

#include "board/board.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "core/grid.h"
#include "engine/box_collider.h"
#include "engine/engine.h"
#include "flow/effect_spawner.h"
#include "flow/spawn_controller.h"
#include "flow/tutorial.h"
#include "flow/ulti.h"
#include "match/game_controller.h"
#include "shell/sound_controller.h"

namespace {

constexpr float kSwapMoveTime = 0.2f;
constexpr double kSpecialSpawnWait = 0.4;
constexpr double kSpecialTouchWait = 0.2;

JewelObj* JewelOf(eng::Entity* e) { return e ? e->Get<JewelObj>() : nullptr; }

bool IsMagic(int type) { return type == kMagicType; }

}  // namespace

void GameController::RuleChecker(eng::Entity* obj1, eng::Entity* obj2) {
  JewelObj* j1 = JewelOf(obj1);
  JewelObj* j2 = JewelOf(obj2);
  assert(j1 && j2 && "RuleChecker: both swap partners must be jewels");
  if (!j1 || !j2) return;
  const int t1 = j1->jewel.JewelType;
  const int t2 = j2->jewel.JewelType;
  const eng::Vec2 p1 = j1->jewel.JewelPosition;
  const eng::Vec2 p2 = j2->jewel.JewelPosition;

  // Gathered before anything moves: what each jewel would line up in the other's cell.
  const JewelList list1 = Ulti::ListPlus(j1->GetCollumn(p2, t1, nullptr), j1->GetRow(p2, t1, nullptr), j1);
  const JewelList list2 = Ulti::ListPlus(j2->GetCollumn(p1, t2, nullptr), j2->GetRow(p1, t2, nullptr), j2);

  const bool starWithMagic = (t1 == kStarType || t2 == kStarType) && (IsMagic(t1) || IsMagic(t2));
  const bool noLine = list1.size() <= 2 && list2.size() <= 2 && !IsMagic(t1) && !IsMagic(t2);
  if (starWithMagic || noLine) {
    j1->SetBackAnimation(obj2);
    j2->SetBackAnimation(obj1);
    return;
  }

  // Each picture heads for its partner's cell; a partner still gliding from
  // an earlier move would otherwise send it somewhere between two cells.
  Ulti::MoveTo(obj1, p2, kSwapMoveTime);
  Ulti::MoveTo(obj2, p1, kSwapMoveTime);
  SwapJewelPosition(obj1, obj2);
  JewelProcess(list1, list2, obj1, obj2);
}

void GameController::SwapJewelPosition(eng::Entity* jewel1, eng::Entity* jewel2) {
  JewelObj* j1 = JewelOf(jewel1);
  JewelObj* j2 = JewelOf(jewel2);
  assert(j1 && j2 && "SwapJewelPosition: both entities must be jewels");
  if (!j1 || !j2) return;
  Board& board = Board::Of(engine());
  board.Swap(*j1, *j2);
  if (!OnBoard(j1->X(), j1->Y()) || !OnBoard(j2->X(), j2->Y())) return;

  if (j1->jewel.JewelType == kStarType || j2->jewel.JewelType == kStarType) WinChecker();
}

void GameController::JewelProcess(const JewelList& list1, const JewelList& list2, eng::Entity* obj1,
                                  eng::Entity* obj2) {
  // Raw pointers on purpose: the entities live on to the frame's flush even
  // when this call ends one of them (the star reaching its goal), and both
  // lists must still be resolved.
  JewelObj* j1 = JewelOf(obj1);
  JewelObj* j2 = JewelOf(obj2);
  assert(j1 && j2 && "JewelProcess: both swap partners must be jewels");
  if (!j1 || !j2) return;
  const int t1 = j1->jewel.JewelType;
  const int t2 = j2->jewel.JewelType;

  if (list1.size() >= 3) {
    ListProcess(list1, obj2, obj1, t1);
  } else if (IsMagic(t1)) {
    j2->Destroy();
    StartTask(DestroyType(t2, obj2->position()));
    j1->Destroy();
  }

  if (list2.size() >= 3) {
    ListProcess(list2, obj1, obj2, t2);
  } else if (IsMagic(t2)) {
    j1->Destroy();
    StartTask(DestroyType(t1, obj1->position()));
    j2->Destroy();
  }
}

void GameController::JewelProcess(const JewelList& list1, eng::Entity* obj1) {
  JewelObj* j = JewelOf(obj1);
  assert(j && "JewelProcess: the jewel that found the line must be given");
  if (!j) return;
  if (list1.size() > 2) ListProcess(list1, obj1, nullptr, j->jewel.JewelType);
}

void GameController::ListProcess(const JewelList& list, eng::Entity* obj, eng::Entity* obj1, int type) {
  JewelScript = JewelOf(obj1 ? obj1 : obj);
  assert(JewelScript && "ListProcess: the placing jewel must be given");
  if (!JewelScript) return;
  const eng::Vec2 pos = JewelScript->jewel.JewelPosition;
  EffectSpawner& fx = EffectSpawner::effect(engine());

  const size_t count = list.size();
  if (count <= 2) return;
  if (count == 3) {
    DestroyJewel(list);
    fx.ComBoInc();
    dropjewel();
  } else if (count == 4) {
    ReGroup(list, type, BOOM, pos);
    DestroyRandom();
    fx.ComBoInc();
    dropjewel();
  } else {
    ReGroup(list, kMagicType, MAGIC, pos);
    fx.ComBoInc();
    DestroyRandom();
    DestroyRandom();
    dropjewel();
  }
}

void GameController::DestroyJewel(const JewelList& list) {
  if (SoundController* s = Sounds(engine())) s->JewelCrash();
  EffectSpawner::effect(engine()).glass();
  for (const eng::Ref<JewelObj>& j : list)
    if (j) j->Destroy();
}

void GameController::ReGroup(const JewelList& list, int type, int power, eng::Vec2 pos) {
  if (SoundController* s = Sounds(engine())) s->JewelCrash();
  EffectSpawner::effect(engine()).glass();
  for (const eng::Ref<JewelObj>& j : list)
    if (j) j->ReGroup(pos);
  StartTask(SpawnJewelPower(type, power, pos));
}

eng::Task GameController::SpawnJewelPower(int type, int power, eng::Vec2 pos) {
  co_await eng::WaitSeconds(kSpecialSpawnWait);
  // The line's own powers fire 0.385 s in; when one frame covers both moments
  // they must still go first, or a bomb in the line would take the new jewel.
  co_await eng::EndOfFrame{};
  if (IsOver()) co_return;
  const eng::EntityRef created =
      JewelSpawner::spawn(engine()).SpawnJewelPower(type, power, eng::Vec3(pos, 0));
  if (Tutorial* tutorial = Tutorial::tutorial.find(engine())) tutorial->PowerMade(power, created);
  co_await eng::WaitSeconds(kSpecialTouchWait);
  const JewelSpawner& spawner = JewelSpawner::spawn(engine());
  eng::Entity* e = created.get();
  JewelObj* j = JewelOf(e);
  // A special jewel already caught by a power stays untouchable.
  if (!j || !OnBoard(j->X(), j->Y()) || spawner.JewelGribScript[j->X()][j->Y()] != j) co_return;
  if (auto* collider = e->Get<eng::BoxCollider2D>()) collider->enabled = true;
}

void GameController::dropjewel() {
  SpawnController* d = drop.get();
  assert(d && "dropjewel: the play scene has no SpawnController");
  if (!d) return;
  d->DELAY = DROP_DELAY;
  d->enabled = true;
}
