#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "core/game_controller.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "core/player_info.h"
#include "engine/entity.h"
#include "flow/spawn_controller.h"
#include "flow/supporter.h"
#include "flow/timer.h"

eng::Task SpawnController::checkNomoremove() {
  co_await eng::WaitSeconds(0.5);
  Supporter* sp = Supporter::sp.find(engine());
  if (!sp || sp->isNoMoreMove()) co_return;
  // A game already won or lost keeps its end screen: no re-deal behind it,
  // and no second loss.
  GameController* gc = GameController::action.find(engine());
  if (gc && (gc->GameState == WIN || gc->GameState == LOST)) co_return;
  const bool levelGame = PLayerInfo::IsLevelGame(engine());
  // The last deal found no move in all its rounds: leave the board to the
  // player instead of re-dealing it again and again.
  if (levelGame && sp->isDealExhausted) co_return;
  Timer* t = Timer::timer.find(engine());
  if (t && t->NoSelect) t->NoSelect->SetActive(true);
  if (levelGame) {
    StartTask(ReSpawnGrib());
  } else if (t) {
    t->Lost();
  }
}

eng::Task SpawnController::ReSpawnGrib() {
  if (Timer* t = Timer::timer.find(engine()))
    if (t->Nomove) t->Nomove->SetActive(true);
  if (JewelSpawner* spawner = JewelSpawner::spawn.find(engine()))
    for (int x = 0; x < kColumns; ++x)
      for (int y = 0; y < kRows; ++y)
        if (JewelObj* j = spawner->At(x, y); j && j->jewel.JewelType != kStarType) j->JewelDisable();
  co_await eng::WaitSeconds(0.7);
  GameController* gc = GameController::action.find(engine());
  if (gc && (gc->GameState == WIN || gc->GameState == LOST)) {
    // The game ended meanwhile: its end screen replaces the notice.
    if (Timer* t = Timer::timer.find(engine()))
      if (t->Nomove) t->Nomove->SetActive(false);
    co_return;
  }
  if (JewelSpawner* spawner = JewelSpawner::spawn.find(engine())) spawner->StartTask(spawner->Respawn());
}
