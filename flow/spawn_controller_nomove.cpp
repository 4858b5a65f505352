#include "board/board.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "board/player_info.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "engine/entity.h"
#include "flow/spawn_controller.h"
#include "flow/supporter.h"
#include "flow/timer.h"
#include "flow/fall_rules.h"
#include "match/game_controller.h"

bool SpawnController::BoardSettled() {
  const GameController& gc = GameController::action(engine());
  if (enabled || gc.isShowStar || gc.isAddPower) return false;
  const Board& board = Board::Of(engine());
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (const JewelObj* j = board.Jewel(x, y); j && j->isMove) return false;
  return rules::GravitySettled(board.Values());
}

eng::Task SpawnController::checkNomoremove() {
  co_await eng::WaitSeconds(0.5);
  // Landed refill jewels may still clear lines: judge the board at rest.
  while (!BoardSettled()) {
    if (GameController::action(engine()).IsOver()) co_return;
    co_await eng::NextFrame{};
  }
  Supporter* sp = &Supporter::sp(engine());
  if (sp->isNoMoreMove()) co_return;
  // A game already won or lost keeps its end screen: no re-deal behind it,
  // and no second loss.
  const int state = GameController::action(engine()).GameState;
  if (state == WIN || state == LOST) co_return;
  const bool levelGame = PLayerInfo::IsLevelGame(engine());
  Timer& t = Timer::timer(engine());
  // The board cannot hold a move: say so and leave it to the clock (and the
  // pause screen) instead of re-dealing it again and again.
  if (levelGame && sp->isDealExhausted) {
    if (eng::Entity* notice = t.Nomove.get()) notice->SetActive(true);
    co_return;
  }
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
  // A move may have appeared meanwhile (a lock broken, a late landing): keep
  // the board, show its jewels again and give the touches back.
  if (Supporter::sp(engine()).isNoMoreMove()) {
    JewelSpawner::spawn(engine()).EnableAllJewel();
    if (eng::Entity* notice = Timer::timer(engine()).Nomove.get()) notice->SetActive(false);
    GameController::action(engine()).ReleaseBoard();
    co_return;
  }
  if (eng::Entity* caption = Timer::timer(engine()).Shuffling.get()) caption->SetActive(true);
  JewelSpawner& spawner = JewelSpawner::spawn(engine());
  spawner.StartTask(spawner.Respawn());
}
