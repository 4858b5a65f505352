// A jewel settling in its column, and its landing bounce.
#include "board/cell_obj.h"
#include "board/grib_manager.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "engine/animation.h"
#include "engine/entity.h"
#include "engine/sprite_renderer.h"
#include "flow/supporter.h"
#include "flow/ulti.h"
#include "match/game_controller.h"

void JewelObj::getNewPosition() {
  JewelSpawner* spawner = &JewelSpawner::spawn(engine());
  const GribManager* grid = &GribManager::cell(engine());
  const int x = X(), y = Y();
  if (!OnBoard(x, y)) return;

  int target = y;
  for (int row = y - 1; row >= 0; --row) {
    const CellObj* c = grid->GribCellObj[x][row].get();
    if (!grid->HasCell(x, row) || !c) continue;  // falls through gaps in the outline
    if (IsLocked(c->cell)) break;                 // nothing falls through a lock
    if (spawner->JewelGribScript[x][row]) continue;
    target = row;
  }

  if (spawner->JewelGribScript[x][y] == this) {
    spawner->JewelGrib[x][y] = nullptr;
    spawner->JewelGribScript[x][y] = nullptr;
  }
  jewel.JewelPosition = {static_cast<float>(x), static_cast<float>(target)};
  spawner->JewelGrib[x][target] = &entity();
  spawner->JewelGribScript[x][target] = this;
  if (target != y) StartTask(Ulti::IEDrop(&entity(), jewel.JewelPosition, GameController::DROP_SPEED));
}

void JewelObj::Bounce() {
  if (GameController::action(engine()).GameState != PLAYING) return;
  if (Supporter::sp(engine()).isNomove) return;
  eng::SpriteRenderer* picture = render.get();
  if (!picture) return;
  if (eng::Animation* anim = picture->entity().Get<eng::Animation>()) {
    anim->enabled = true;
    anim->Play("bounce");
  }
}
