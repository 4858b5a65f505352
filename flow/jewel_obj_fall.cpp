// A jewel settling in its column, and its landing bounce.
#include "board/board.h"
#include "board/jewel_obj.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "flow/fall_rules.h"
#include "engine/animation.h"
#include "engine/entity.h"
#include "engine/sprite_renderer.h"
#include "flow/supporter.h"
#include "flow/ulti.h"
#include "match/game_controller.h"

// The cell is settled at once by Move and the drop is started afterwards, so jewels handled later
// in the same pass already see this one in its new row. With a jewel in row 0 and rows 1 and 2
// free, a jewel in row 3 gets target 1.
void JewelObj::getNewPosition() {
  Board& board = Board::Of(engine());
  const int x = X(), y = Y();
  if (!OnBoard(x, y)) return;
  const int target = rules::FallTarget(board.Live(), x, y);
  board.Move(*this, {x, target});
  if (target != y) StartTask(Ulti::IEDrop(&entity(), jewel.JewelPosition, GameController::DROP_SPEED));
}

// The landing bounce is skipped once play has stopped or the last search found no move.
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
