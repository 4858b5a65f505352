/*
 * Answers reads and takes writes for the scene's grid of slots. Coordinates are checked first, so
 * a read off the board gives none and a write there changes nothing. Jewels enter a slot through
 * Place, which takes the target from the jewel's own position; Move and Swap therefore change the
 * position first and place second. Value turns a slot into plain numbers at the moment of asking,
 * and Values repeats that for the whole grid.
 */
#include "board/board.h"

#include <cassert>
#include <utility>

#include "board/cell_obj.h"
#include "board/jewel_obj.h"
#include "engine/engine.h"

Board& Board::Of(eng::Engine& engine) { return engine.sceneRegistry().Get<Board>(); }

JewelObj* Board::Jewel(int x, int y) const { return OnBoard(x, y) ? slots_[x][y].jewel.get() : nullptr; }

eng::Ref<JewelObj> Board::JewelRef(int x, int y) const { return OnBoard(x, y) ? slots_[x][y].jewel : nullptr; }

eng::EntityRef Board::JewelEntity(int x, int y) const {
  JewelObj* j = Jewel(x, y);
  return j ? eng::EntityRef(&j->entity()) : eng::EntityRef();
}

CellObj* Board::CellAt(int x, int y) const { return OnBoard(x, y) ? slots_[x][y].cell.get() : nullptr; }

eng::Ref<CellObj> Board::CellRef(int x, int y) const { return OnBoard(x, y) ? slots_[x][y].cell : nullptr; }

eng::EntityRef Board::CellEntity(int x, int y) const { return OnBoard(x, y) ? slots_[x][y].cellEntity : nullptr; }

eng::EntityRef Board::Crash(int x, int y) const { return OnBoard(x, y) ? slots_[x][y].crash : nullptr; }

Grid<int> Board::Codes() const {
  Grid<int> g{};
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) g[x][y] = slots_[x][y].code;
  return g;
}

ValueSlot Board::Value(int x, int y) const {
  ValueSlot v;
  if (!OnBoard(x, y)) return v;
  // Fields without a source keep ValueSlot's defaults, so after SetCodes on a fresh board a slot
  // shows its code with neither cell nor jewel.
  const Slot& s = slots_[x][y];
  v.code = s.code;
  if (const CellObj* c = s.cell.get()) {
    v.cell = true;
    v.cellType = c->cell.CellType;
    v.cellEffect = c->cell.CellEffect;
  }
  if (const JewelObj* j = s.jewel.get()) {
    v.jewel = j->jewel.JewelType;
    v.power = j->jewel.JewelPower;
  }
  return v;
}

ValueBoard Board::Values() const {
  ValueBoard b;
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) b.slot[x][y] = Value(x, y);
  return b;
}

void Board::Place(JewelObj& j) {
  const int x = j.X(), y = j.Y();
  assert(OnBoard(x, y) && "Board::Place: the jewel's JewelPosition is off the board");
  if (!OnBoard(x, y)) return;
  // Only the new slot is written. A jewel that already stands elsewhere must leave that slot
  // first, or it would be found in two.
  slots_[x][y].jewel = &j;
}

void Board::Remove(int x, int y) {
  if (OnBoard(x, y)) slots_[x][y].jewel = nullptr;
}

void Board::Release(const JewelObj& j, int x, int y) {
  if (OnBoard(x, y) && slots_[x][y].jewel == &j) slots_[x][y].jewel = nullptr;
}

void Board::Move(JewelObj& j, BoardPos to) {
  // Must run before the position changes, since X() and Y() still name the old cell. From (2, 5)
  // to (2, 3), [2][5] is cleared, then Place fills [2][3].
  Release(j, j.X(), j.Y());
  j.jewel.JewelPosition = {static_cast<float>(to.x), static_cast<float>(to.y)};
  Place(j);
}

void Board::Swap(JewelObj& a, JewelObj& b) {
  // Exchanged first because Place reads it: with a at (1, 4) and b at (2, 4), a lands in [2][4]
  // and b in [1][4].
  std::swap(a.jewel.JewelPosition, b.jewel.JewelPosition);
  assert(OnBoard(a.X(), a.Y()) && OnBoard(b.X(), b.Y()) && "Board::Swap: a jewel stands off the board");
  if (!OnBoard(a.X(), a.Y()) || !OnBoard(b.X(), b.Y())) return;
  Place(a);
  Place(b);
}

void Board::ClearJewels() {
  for (auto& column : slots_)
    for (Slot& s : column) s.jewel = nullptr;
}

void Board::SetCodes(const Grid<int>& codes) {
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) slots_[x][y].code = codes[x][y];
}

void Board::PlaceCell(int x, int y, CellObj& cell) {
  if (!OnBoard(x, y)) return;
  slots_[x][y].cell = &cell;
  slots_[x][y].cellEntity = &cell.entity();
}

void Board::PlaceCellEntity(int x, int y, eng::Entity* cell) {
  if (OnBoard(x, y)) slots_[x][y].cellEntity = cell;
}

void Board::ClearCellEntities() {
  // Leaves the behaviour references, so Value still reports these cells; ClearCellBehaviours is
  // the other half.
  for (auto& column : slots_)
    for (Slot& s : column) s.cellEntity = nullptr;
}

void Board::ClearCellBehaviours() {
  for (auto& column : slots_)
    for (Slot& s : column) s.cell = nullptr;
}

void Board::SetCrash(int x, int y, eng::Entity* crash) {
  if (OnBoard(x, y)) slots_[x][y].crash = crash;
}

void Board::ClearCrash() {
  for (auto& column : slots_)
    for (Slot& s : column) s.crash = nullptr;
}
