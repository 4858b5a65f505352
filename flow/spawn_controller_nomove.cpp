#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "board/player_info.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "engine/entity.h"
#include "flow/spawn_controller.h"
#include "flow/supporter.h"
#include "flow/timer.h"
#include "match/game_controller.h"

eng::Task SpawnController::checkNomoremove() {
  co_await eng::WaitSeconds(0.5);
  Supporter* sp = &Supporter::sp(engine());
  if (sp->isNoMoreMove()) co_return;
  // A game already won or lost keeps its end screen: no re-deal behind it,
  // and no second loss.
  const int state = GameController::action(engine()).GameState;
  if (state == WIN || state == LOST) co_return;
  const bool levelGame = PLayerInfo::IsLevelGame(engine());
  // The last deal found no move in all its rounds: leave the board to the
  // player instead of re-dealing it again and again.
  if (levelGame && sp->isDealExhausted) co_return;
  Timer& t = Timer::timer(engine());
  if (t.NoSelect) t.NoSelect->SetActive(true);
  if (levelGame) {
    StartTask(ReSpawnGrib());
  } else {
    t.Lost();
  }
}

eng::Task SpawnController::ReSpawnGrib() {
  if (eng::Entity* notice = Timer::timer(engine()).Nomove.get()) notice->SetActive(true);
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (JewelObj* j = JewelSpawner::spawn(engine()).At(x, y); j && j->jewel.JewelType != kStarType) j->JewelDisable();
  co_await eng::WaitSeconds(0.7);
  if (const int state = GameController::action(engine()).GameState; state == WIN || state == LOST) {
    // The game ended meanwhile: its end screen replaces the notice.
    if (eng::Entity* notice = Timer::timer(engine()).Nomove.get()) notice->SetActive(false);
    co_return;
  }
  JewelSpawner& spawner = JewelSpawner::spawn(engine());
  spawner.StartTask(spawner.Respawn());
}
