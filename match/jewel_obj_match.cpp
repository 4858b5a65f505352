#include "board/board.h"
#include "board/jewel_list.h"
#include "board/jewel_obj.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "engine/math.h"
#include "match/line_rules.h"
#include "flow/ulti.h"
#include "match/game_controller.h"

namespace {

// The line scan of the rules, from where the scanner stands, as jewels.
JewelList Scan(const JewelObj& scanner, eng::Vec2 Pos, int type, int dx, int dy) {
  const Board& board = Board::Of(scanner.engine());
  const BoardPos from{static_cast<int>(Pos.x), static_cast<int>(Pos.y)};
  JewelList out;
  for (const BoardPos p : rules::Scan(board.Values(), {scanner.X(), scanner.Y()}, from, type, dx, dy))
    out.emplace_back(board.Jewel(p.x, p.y));
  return out;
}

// Two or more jewels beside Pos make a line with it; a lone pair does not.
JewelList Line(const JewelList& before, const JewelList& after, eng::Ref<JewelObj> bonus) {
  if (before.size() + after.size() < 2) return {};
  return Ulti::ListPlus(before, after, bonus);
}

}  // namespace

JewelList Ulti::ListPlus(const JewelList& l1, const JewelList& l2, eng::Ref<JewelObj> bonus) {
  JewelList out;
  out.reserve(l1.size() + l2.size() + 1);
  out.insert(out.end(), l1.rbegin(), l1.rend());
  if (bonus) out.push_back(bonus);
  out.insert(out.end(), l2.begin(), l2.end());
  return out;
}

JewelList JewelObj::GetLeft(eng::Vec2 Pos, int type) { return Scan(*this, Pos, type, -1, 0); }
JewelList JewelObj::GetRight(eng::Vec2 Pos, int type) { return Scan(*this, Pos, type, 1, 0); }
JewelList JewelObj::GetTop(eng::Vec2 Pos, int type) { return Scan(*this, Pos, type, 0, 1); }
JewelList JewelObj::GetBot(eng::Vec2 Pos, int type) { return Scan(*this, Pos, type, 0, -1); }

JewelList JewelObj::GetRow(eng::Vec2 Pos, int type, eng::Ref<JewelObj> bonus) {
  return Line(GetLeft(Pos, type), GetRight(Pos, type), bonus);
}

JewelList JewelObj::GetCollumn(eng::Vec2 Pos, int type, eng::Ref<JewelObj> bonus) {
  return Line(GetTop(Pos, type), GetBot(Pos, type), bonus);
}

JewelList JewelObj::getList() {
  const eng::Vec2 own = jewel.JewelPosition;
  const int type = jewel.JewelType;
  return Ulti::ListPlus(GetRow(own, type, nullptr), GetCollumn(own, type, nullptr), this);
}

int JewelObj::getListcount() { return static_cast<int>(getList().size()); }

void JewelObj::RuleChecker() {
  if (jewel.JewelType == kStarType) {
    GameController::action(engine()).WinChecker();
    return;
  }
  const JewelList list = getList();
  if (list.size() > 2) {
    listProcess(list);
    Checked = true;
  }
}

void JewelObj::listProcess(const JewelList& list) {
  // The jewel whose own cross is largest carries the shape: a jewel landing
  // at the end of a row whose middle also lies in a column still makes the L.
  JewelObj* chosen = nullptr;
  int best = -1;
  for (const eng::Ref<JewelObj>& ref : list) {
    JewelObj* j = ref.get();
    if (!j) continue;
    const int value = j->Checked ? static_cast<int>(list.size()) : j->getListcount();
    if (value > best) {
      best = value;
      chosen = j;
    }
  }
  if (!chosen) return;
  const JewelList lineSet = chosen->getList();
  GameController::action(engine()).JewelProcess(lineSet, &entity());
}
