// The play scene's board: one 7x9 grid of slots, each with the level code,
// the cell (behaviour and entity), the jewel standing there and the cell's
// crash-effect slot. One per scene, in the scene registry (Board::Of); the
// controllers reach it there and through the read-only views named after
// the grids (JewelSpawner::JewelGrib and JewelGribScript,
// GribManager::GribCell, GribCellObj and Map, EffectSpawner::JewelCrashArray).
//
// The mutators below are the only writers. A slot holds one jewel
// reference, so the entity grid and the behaviour grid cannot disagree:
// [x][y] holds the jewel whose JewelPosition was (x, y) when it was placed,
// or none. Writes are by position: a jewel's own JewelPosition is written
// only by Move and Swap.
#pragma once

#include "board/value_board.h"
#include "core/grid.h"
#include "engine/handle.h"

class CellObj;
class JewelObj;
class LiveValues;

namespace eng {
class Engine;
class Entity;
}  // namespace eng

class Board {
 public:
  // The running scene's board, made on first use.
  static Board& Of(eng::Engine& engine);

  // Reads; positions off the board read as none (and code 0).
  JewelObj* Jewel(int x, int y) const;
  eng::Ref<JewelObj> JewelRef(int x, int y) const;
  eng::EntityRef JewelEntity(int x, int y) const;
  CellObj* CellAt(int x, int y) const;
  eng::Ref<CellObj> CellRef(int x, int y) const;
  eng::EntityRef CellEntity(int x, int y) const;
  eng::EntityRef Crash(int x, int y) const;
  int Code(int x, int y) const { return OnBoard(x, y) ? slots_[x][y].code : 0; }
  Grid<int> Codes() const;
  // One slot as the rules read it, from the cell and jewel standing there
  // now (a hole without a cell or jewel off the board).
  ValueSlot Value(int x, int y) const;
  // The rules' view of the live board (see LiveValues below): for queries
  // that read a few cells, such as the jewels' line queries.
  LiveValues Live() const;
  // A copy of every slot's Value: for a search that reads each cell many
  // times over, or a deal that writes into it.
  ValueBoard Values() const;

  // Jewels.
  // Puts `j` at its JewelPosition, over whatever stood there.
  void Place(JewelObj& j);
  // Clears [x][y], whoever stands there.
  void Remove(int x, int y);
  // Clears [x][y] only if `j` stands there: a jewel leaving twice must not
  // take whatever has moved into its old cell since.
  void Release(const JewelObj& j, int x, int y);
  // `j` leaves its own cell (if it still stands there) for `to`, which
  // becomes its JewelPosition.
  void Move(JewelObj& j, BoardPos to);
  // Exchanges the two JewelPositions and puts each jewel at its new cell;
  // their old cells are not cleared first (each is the other's new one).
  void Swap(JewelObj& a, JewelObj& b);
  void ClearJewels();

  // Cells and crash slots, written while the board is built.
  void SetCodes(const Grid<int>& codes);
  void PlaceCell(int x, int y, CellObj& cell);
  // For a cell entity without a behaviour (tests of the effects).
  void PlaceCellEntity(int x, int y, eng::Entity* cell);
  void ClearCellEntities();
  void ClearCellBehaviours();
  void SetCrash(int x, int y, eng::Entity* crash);
  void ClearCrash();

 private:
  struct Slot {
    int code = 0;
    eng::Ref<CellObj> cell;
    eng::EntityRef cellEntity;
    eng::Ref<JewelObj> jewel;
    eng::EntityRef crash;
  };
  Grid<Slot> slots_{};
};

// The rules' SlotSource over the live board: each read asks the board, so
// no change to a jewel's type or power, or to a cell's layers or overlay,
// can leave a reader behind. It holds the board, not values.
class LiveValues {
 public:
  explicit LiveValues(const Board& board) : board_(&board) {}
  ValueSlot at(int x, int y) const { return board_->Value(x, y); }

 private:
  const Board* board_;
};
static_assert(SlotSource<LiveValues>);

inline LiveValues Board::Live() const { return LiveValues(*this); }

// A read-only view of one of the board's grids under its old name:
// `view[x][y]` reads the slot (none off the board), `Grid<int> g = view`
// copies it. Bound to the scene's board in its owner's Awake; unbound (a
// controller not yet awoken) it reads none.
template <class V, V (Board::*Read)(int, int) const>
class BoardGridView {
 public:
  void Bind(const Board& board) { board_ = &board; }
  class Column {
   public:
    Column(const Board* b, int x) : b_(b), x_(x) {}
    const V operator[](int y) const { return b_ ? (b_->*Read)(x_, y) : V{}; }

   private:
    const Board* b_;
    int x_;
  };
  Column operator[](int x) const { return {board_, x}; }
  operator Grid<V>() const {  // NOLINT: a grid copy where one is expected
    Grid<V> g{};
    for (int x = 0; x < kColumns; ++x)
      for (int y = 0; y < kRows; ++y) g[x][y] = (*this)[x][y];
    return g;
  }

 private:
  const Board* board_ = nullptr;
};

using JewelEntityView = BoardGridView<eng::EntityRef, &Board::JewelEntity>;
using JewelView = BoardGridView<eng::Ref<JewelObj>, &Board::JewelRef>;
using CellEntityView = BoardGridView<eng::EntityRef, &Board::CellEntity>;
using CellView = BoardGridView<eng::Ref<CellObj>, &Board::CellRef>;
using CodeView = BoardGridView<int, &Board::Code>;
using CrashView = BoardGridView<eng::EntityRef, &Board::Crash>;
