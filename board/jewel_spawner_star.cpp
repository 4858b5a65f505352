// The star piece: placed with its picture hidden until the star effect
// reaches it.
#include <cassert>
#include <string>

#include "board/board.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "board/player_info.h"
#include "core/grid.h"
#include "engine/engine.h"
#include "match/game_controller.h"

// Puts the star in place of whatever stands at `pos`. Both the place and the template are checked
// before the old jewel is removed, so a call refused there leaves the board as it was.
void JewelSpawner::SpawnStar(eng::Vec2 pos) {
  const int x = static_cast<int>(pos.x), y = static_cast<int>(pos.y);
  assert(OnBoard(x, y) && "SpawnStar: the star's place must be on the board");
  const eng::Entity* templ = Star.get();
  assert(templ && "JewelSpawner: the scene must set the Star template");
  if (!OnBoard(x, y) || !templ) return;

  // The jewel there simply goes: no score, no effect.
  Board& board = Board::Of(engine());
  // The entity is reached through the board, so it is destroyed before Remove empties the slot.
  if (eng::Entity* old = board.JewelEntity(x, y).get()) engine().Destroy(old);
  board.Remove(x, y);

  eng::Entity* e = engine().Clone(*templ, JewelParent.get());
  e->SetName(std::string(PLayerInfo::Profile(engine()).StarName));
  e->localPosition = {pos.x, pos.y, 0};
  if (eng::Entity* picture = e->child(0)) picture->SetActive(false);

  JewelObj* obj = e->Get<JewelObj>();
  assert(obj && "JewelSpawner: the Star template needs a JewelObj");
  if (!obj) {
    engine().Destroy(e);
    return;
  }
  obj->jewel.JewelPosition = {static_cast<float>(x), static_cast<float>(y)};
  board.Place(*obj);
  // RemakeGrib and EnableAllJewel compare jewels with this reference; without it a redeal would
  // destroy the star.
  GameController::action(engine()).JewelStar = obj;
  if (eng::Entity* effect = StarEffect.get()) effect->SetActive(true);
}
