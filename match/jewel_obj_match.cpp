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

BoardPos Cell(eng::Vec2 Pos) { return {static_cast<int>(Pos.x), static_cast<int>(Pos.y)}; }
BoardPos Own(const JewelObj& j) { return {j.X(), j.Y()}; }

// The line scan of the rules over the live board, from where the scanner
// stands, as jewels.
JewelList Scan(const Board& board, const JewelObj& scanner, eng::Vec2 Pos, int type, int dx, int dy) {
  JewelList out;
  rules::ScanEach(board.Live(), Own(scanner), Cell(Pos), type, dx, dy,
                  [&](BoardPos p) { out.emplace_back(board.Jewel(p.x, p.y)); });
  return out;
}

int RunLength(const Board& board, const JewelObj& scanner, int dx, int dy) {
  int n = 0;
  rules::ScanEach(board.Live(), Own(scanner), Own(scanner), scanner.jewel.JewelType, dx, dy, [&n](BoardPos) { ++n; });
  return n;
}

// Two or more jewels beside Pos make a line with it; a lone pair does not.
JewelList Line(const JewelList& before, const JewelList& after, eng::Ref<JewelObj> bonus) {
  if (before.size() + after.size() < 2) return {};
  return Ulti::ListPlus(before, after, bonus);
}

JewelList Row(const Board& board, const JewelObj& j, eng::Vec2 Pos, int type, eng::Ref<JewelObj> bonus) {
  return Line(Scan(board, j, Pos, type, -1, 0), Scan(board, j, Pos, type, 1, 0), bonus);
}

JewelList Column(const Board& board, const JewelObj& j, eng::Vec2 Pos, int type, eng::Ref<JewelObj> bonus) {
  return Line(Scan(board, j, Pos, type, 0, 1), Scan(board, j, Pos, type, 0, -1), bonus);
}

JewelList Cross(const Board& board, JewelObj& j) {
  const eng::Vec2 own = j.jewel.JewelPosition;
  const int type = j.jewel.JewelType;
  return Ulti::ListPlus(Row(board, j, own, type, nullptr), Column(board, j, own, type, nullptr), &j);
}

// The length of Cross without making it: asked of every jewel of a line.
int CrossCount(const Board& board, JewelObj& j) {
  const int row = RunLength(board, j, -1, 0) + RunLength(board, j, 1, 0);
  const int column = RunLength(board, j, 0, 1) + RunLength(board, j, 0, -1);
  // A destroyed jewel is left out of its own cross, as ListPlus leaves out a bonus that reads as none.
  const int self = eng::Ref<JewelObj>(&j) ? 1 : 0;
  return (row >= 2 ? row : 0) + (column >= 2 ? column : 0) + self;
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

JewelList JewelObj::GetLeft(eng::Vec2 Pos, int type) { return Scan(Board::Of(engine()), *this, Pos, type, -1, 0); }
JewelList JewelObj::GetRight(eng::Vec2 Pos, int type) { return Scan(Board::Of(engine()), *this, Pos, type, 1, 0); }
JewelList JewelObj::GetTop(eng::Vec2 Pos, int type) { return Scan(Board::Of(engine()), *this, Pos, type, 0, 1); }
JewelList JewelObj::GetBot(eng::Vec2 Pos, int type) { return Scan(Board::Of(engine()), *this, Pos, type, 0, -1); }

JewelList JewelObj::GetRow(eng::Vec2 Pos, int type, eng::Ref<JewelObj> bonus) {
  return Row(Board::Of(engine()), *this, Pos, type, bonus);
}

JewelList JewelObj::GetCollumn(eng::Vec2 Pos, int type, eng::Ref<JewelObj> bonus) {
  return Column(Board::Of(engine()), *this, Pos, type, bonus);
}

JewelList JewelObj::getList() { return Cross(Board::Of(engine()), *this); }

int JewelObj::getListcount() { return CrossCount(Board::Of(engine()), *this); }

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
  const Board& board = Board::Of(engine());
  JewelObj* chosen = nullptr;
  int best = -1;
  for (const eng::Ref<JewelObj>& ref : list) {
    JewelObj* j = ref.get();
    if (!j) continue;
    const int value = j->Checked ? static_cast<int>(list.size()) : CrossCount(board, *j);
    if (value > best) {
      best = value;
      chosen = j;
    }
  }
  if (!chosen) return;
  const JewelList lineSet = Cross(board, *chosen);
  GameController::action(engine()).JewelProcess(lineSet, &entity());
}
