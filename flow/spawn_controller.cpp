// The drop scheduler: settle the columns, refill from above, then the bonus
// power and the star when they are due.
#include "flow/spawn_controller.h"

#include "board/board.h"
#include "board/grib_manager.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "board/player_info.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/field_visitor.h"
#include "engine/random.h"
#include "engine/sprite_renderer.h"
#include "engine/time.h"
#include "flow/fall_rules.h"
#include "flow/effect_spawner.h"
#include "flow/ulti.h"
#include "match/game_controller.h"

void SpawnController::Update() {
  DELAY -= time().deltaTime;
  if (DELAY > 0) {
    engine().WakeWithin(DELAY);
    return;
  }
  // Off first: a landing inside the pass may ask for the next drop at once.
  enabled = false;
  StartTask(DropAndSpawn());
}

eng::Task SpawnController::DropAndSpawn() {
  // An ended board stays as it ended: no fall (the star among them), no
  // refill, no bonus power, no star, no move check.
  if (GameController::action(engine()).IsOver()) co_return;
  Drop();
  co_await eng::EndOfFrame{};
  if (GameController::action(engine()).IsOver()) co_return;
  Spawn();
  BonusPower();
  ShowStar();
}

void SpawnController::Drop() {
  const Board& board = Board::Of(engine());
  const GribManager* grid = &GribManager::cell(engine());
  // Bottom rows first, so every jewel finds the rows below it compacted.
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kColumns; ++x) {
      JewelObj* j = board.Jewel(x, y);
      if (j && !grid->IsLocked(x, y)) j->getNewPosition();
    }
}

void SpawnController::Spawn() {
  JewelSpawner* spawner = &JewelSpawner::spawn(engine());
  const Board& board = Board::Of(engine());
  const GameController* gc = &GameController::action(engine());
  EffectSpawner* fx = &EffectSpawner::effect(engine());
  const bool levelGame = PLayerInfo::IsLevelGame(engine());
  for (int x = 0; x < kColumns; ++x) {
    int counter = 0;
    // Cells below a lock are never refilled from above.
    for (int y = rules::FirstRefillRow(board.Live(), x); y < kRows; ++y) {
      // A pause landing in this frame comes after it: the refill still runs.
      if (gc->IsOver()) continue;
      if (!rules::NeedsRefill(board.Live(), x, y)) continue;
      eng::Entity* e = spawner->JewelInstantiate(x, y);
      if (!e) continue;
      JewelObj* j = e->Get<JewelObj>();
      if (levelGame && random().Value() > 0.99f && j) {
        j->jewel.JewelPower = TIME;
        fx->Clock(e);
      }
      // Stacked above the board in arrival order, so they land bottom first.
      e->localPosition = {static_cast<float>(x), 10.0f + static_cast<float>(counter), 0};
      ++counter;
      StartTask(Ulti::IEDrop(e, {static_cast<float>(x), static_cast<float>(y)}, GameController::DROP_SPEED));
      if (j)
        if (eng::SpriteRenderer* picture = j->render.get()) {
          picture->enabled = true;
          // The template's picture may be shrunk for the board's opening reveal.
          picture->entity().localScale = {1, 1, 1};
        }
    }
  }
  StartTask(checkNomoremove());
}

void SpawnController::BonusPower() {
  GameController* gc = &GameController::action(engine());
  if (!gc->isAddPower) return;
  gc->AddBonusPower();
  gc->isAddPower = false;
}

void SpawnController::ShowStar() {
  GameController* gc = &GameController::action(engine());
  if (!gc->isShowStar) return;
  // An ended game gets no star.
  if (gc->IsOver()) return;
  gc->isShowStar = false;
  gc->ShowStar();
  gc->isStar = true;
}

void SpawnController::Describe(eng::FieldVisitor& out) const {
  out.Field("DELAY", DELAY);
  out.Field("pending", enabled);
}
