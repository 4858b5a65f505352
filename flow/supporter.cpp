#include "flow/supporter.h"

#include "board/cell_obj.h"
#include "board/grib_manager.h"
#include "board/jewel_list.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "engine/field_visitor.h"
#include "engine/math.h"
#include "engine/time.h"
#include "flow/ulti.h"
#include "match/game_controller.h"

namespace {

constexpr float kHintDelay = 5;

JewelObj* JewelAt(eng::Engine& engine, int x, int y) {
  return JewelSpawner::spawn(engine).At(x, y);
}

const CellObj* CellAt(eng::Engine& engine, int x, int y) {
  return OnBoard(x, y) ? GribManager::cell(engine).GribCellObj[x][y].get() : nullptr;
}

bool FreeCell(eng::Engine& engine, int x, int y) {
  const CellObj* c = CellAt(engine, x, y);
  return c && IsFree(c->cell);
}

}  // namespace

void Supporter::Awake() { sp.Register(engine(), this); }

void Supporter::Update() {
  if (GameController::action(engine()).GameState != PLAYING || isNomove) return;
  if (SP_DELAY > 0) SP_DELAY -= time().deltaTime;
  if (SP_DELAY > 0) return;
  SP_DELAY = kHintDelay;
  isNoMoreMove();
  PlaySuggestionAnim();
}

std::vector<eng::Vec2> Supporter::getListPos(int x, int y) {
  std::vector<eng::Vec2> out;
  auto add = [this, &out](int px, int py) {
    if (FreeCell(engine(), px, py)) out.emplace_back(static_cast<float>(px), static_cast<float>(py));
  };
  if (y + 1 < kRows) add(x, y + 1);
  if (y - 1 >= 0) add(x, y - 1);
  if (x + 1 < kColumns) add(x + 1, y);
  if (x - 1 >= 0) add(x - 1, y);
  return out;
}

JewelObj* Supporter::MoveChecker(int x, int y, JewelObj* candidate) {
  if (!candidate) return nullptr;
  const int type = candidate->jewel.JewelType;
  vtmplist = getListPos(x, y);
  for (const eng::Vec2 p : vtmplist) {
    JewelObj* there = JewelAt(engine(), static_cast<int>(p.x), static_cast<int>(p.y));
    // An empty cell offers no swap, whatever lines it would make.
    if (!there) continue;
    const int thereType = there->jewel.JewelType;
    // The swap rules never let the star and a magic jewel trade places, so
    // neither may the hint; any other neighbour of a magic jewel is a move.
    if ((type == kStarType && thereType == kMagicType) || (type == kMagicType && thereType == kStarType)) continue;
    if (thereType == kMagicType) return there;
    const JewelList lines =
        Ulti::ListPlus(candidate->GetCollumn(p, type, nullptr), candidate->GetRow(p, type, nullptr), candidate);
    if (lines.size() >= 3) return there;
  }
  return nullptr;
}

bool Supporter::isNoMoreMove() {
  StopSuggestionAnim();
  AvaiableMove = {};
  AvaiableObj = {};
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      JewelObj* j = JewelAt(engine(), x, y);
      if (!j || !FreeCell(engine(), x, y)) continue;
      obj = j;
      JewelObj* partner = MoveChecker(x, y, j);
      if (!partner) continue;
      AvaiableMove[0] = j->jewel.JewelPosition;
      AvaiableObj[0] = JewelAt(engine(), j->X(), j->Y());
      AvaiableMove[1] = partner->jewel.JewelPosition;
      AvaiableObj[1] = JewelAt(engine(), partner->X(), partner->Y());
      isNomove = false;
      return true;
    }
  isNomove = true;
  return false;
}

void Supporter::RefreshTime() {
  SP_DELAY = kHintDelay;
  isDealExhausted = false;
}

void Supporter::PlaySuggestionAnim() {
  if (!AvaiableObj[0] || !AvaiableObj[1]) return;
  AvaiableObj[0]->JewelSuggesttion();
  AvaiableObj[1]->JewelSuggesttion();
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
