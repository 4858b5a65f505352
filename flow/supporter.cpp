/*
 * Searches the board for a move, keeps the found pair as the hint and animates it when the idle
 * countdown runs out. isNoMoreMove is the centre: it drops the old hint, stores the new pair and
 * sets isNomove, which halts the countdown in Update until a later search finds a move. The full
 * search works on board.Values(), while the single-cell queries getListPos and MoveChecker read
 * the live board.
 */
#include "flow/supporter.h"

#include <optional>

#include "board/board.h"
#include "board/jewel_obj.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "engine/engine.h"
#include "engine/field_visitor.h"
#include "engine/math.h"
#include "engine/time.h"
#include "flow/move_rules.h"
#include "match/game_controller.h"

namespace {

constexpr float kHintDelay = 5;

eng::Vec2 AsVec(BoardPos p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

}  // namespace

void Supporter::Awake() { sp.Register(engine(), this); }

void Supporter::Update() {
  if (GameController::action(engine()).GameState != PLAYING || isNomove) return;
  // The countdown is tested again after the subtraction, so the frame that crosses zero goes
  // straight on to the hint: 0.01 s left and a 0.016 s frame give -0.006.
  if (SP_DELAY > 0) SP_DELAY -= time().deltaTime;
  if (SP_DELAY > 0) {
    engine().WakeWithin(SP_DELAY);
    return;
  }
  SP_DELAY = kHintDelay;
  // The search is repeated because the board may have changed since the last one. When it fails
  // the pair is empty and PlaySuggestionAnim returns without doing anything.
  isNoMoreMove();
  PlaySuggestionAnim();
}

std::vector<eng::Vec2> Supporter::getListPos(int x, int y) {
  std::vector<eng::Vec2> out;
  for (const BoardPos p : rules::SwapNeighbours(Board::Of(engine()).Live(), x, y)) out.push_back(AsVec(p));
  return out;
}

// Tests swaps around (x, y) but scans lines as the candidate standing in its own cell, which may
// be a different one. Null means no candidate or no partner.
JewelObj* Supporter::MoveChecker(int x, int y, JewelObj* candidate) {
  if (!candidate) return nullptr;
  const Board& board = Board::Of(engine());
  const LiveValues values = board.Live();
  vtmplist.clear();
  for (const BoardPos p : rules::SwapNeighbours(values, x, y)) vtmplist.push_back(AsVec(p));
  const std::optional<BoardPos> partner =
      rules::MovePartner(values, x, y, candidate->jewel.JewelType, {candidate->X(), candidate->Y()});
  return partner ? board.Jewel(partner->x, partner->y) : nullptr;
}

bool Supporter::isNoMoreMove() {
  // Must come before the pair is cleared: it walks AvaiableObj, and an emptied pair would leave
  // the old jewels animating.
  StopSuggestionAnim();
  AvaiableMove = {};
  AvaiableObj = {};
  const Board& board = Board::Of(engine());
  const std::optional<rules::MovePair> move = rules::FindMove(board.Values());
  if (!move) {
    isNomove = true;
    return false;
  }
  // The finder's cells are the pair's JewelPositions: a jewel stands in the
  // cell of its own position.
  obj = board.Jewel(move->a.x, move->a.y);
  AvaiableMove[0] = AsVec(move->a);
  AvaiableObj[0] = board.Jewel(move->a.x, move->a.y);
  AvaiableMove[1] = AsVec(move->b);
  AvaiableObj[1] = board.Jewel(move->b.x, move->b.y);
  isNomove = false;
  return true;
}

// Also lifts isDealExhausted, so checkNomoremove may start a re-deal again.
void Supporter::RefreshTime() {
  SP_DELAY = kHintDelay;
  isDealExhausted = false;
}

void Supporter::PlaySuggestionAnim() {
  if (!AvaiableObj[0] || !AvaiableObj[1]) return;
  // Each jewel gets the direction towards the other: for cells (2,3) and (3,3) the first gets
  // (1,0), the second (-1,0).
  AvaiableObj[0]->JewelSuggesttion(AvaiableMove[1] - AvaiableMove[0]);
  AvaiableObj[1]->JewelSuggesttion(AvaiableMove[0] - AvaiableMove[1]);
}

void Supporter::StopSuggestionAnim() {
  for (const eng::Ref<JewelObj>& j : AvaiableObj)
    if (j) j->JewelStopSuggesttion();
}

void Supporter::Describe(eng::FieldVisitor& out) const {
  out.Field("isNomove", isNomove);
  out.Field("SP_DELAY", SP_DELAY);
  out.Field("AvaiableMove0", AvaiableMove[0]);
  out.Field("AvaiableMove1", AvaiableMove[1]);
  out.Field("isDealExhausted", isDealExhausted);
}
