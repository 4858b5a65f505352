// The board as plain values: what the rules (the line scan, the fall, the
// move finder, the deal) read and what their tests build from a layout.
// The rules take any SlotSource: a ValueBoard (a copy, which a whole-board
// search reads many times over and the deal writes into) or the play
// scene's live board read slot by slot (Board::Live(), for the queries
// that look at a few cells).
#pragma once

#include <concepts>

#include "core/grid.h"
#include "core/records.h"

constexpr int kNoJewel = -1;

struct BoardPos {
  int x = 0, y = 0;
  bool operator==(const BoardPos&) const = default;
};

struct ValueSlot {
  int code = 0;         // the level file's code; 0 is a hole in the outline
  bool cell = false;    // a cell stands here (made from a code above 0)
  int cellType = 0;     // 1 plain, 2-4 layered; 0 without a cell
  int cellEffect = 0;   // a CellOverlay; kNoOverlay without a cell
  int jewel = kNoJewel; // JewelType of the jewel standing here
  int power = 0;

  bool HasJewel() const { return jewel != kNoJewel; }
  // A level cell whose cell is locked: what stops a fall and a deal.
  bool Locked() const { return code > 0 && cell && cellEffect == kLockOverlay; }
};

// What the rules read: the slot at (x, y), off-board positions reading as
// a hole without a cell or jewel. A ValueBoard answers a reference, the
// live board a value; readers bind `const ValueSlot&` to either.
template <class B>
concept SlotSource = requires(const B& b, int x, int y) {
  { b.at(x, y) } -> std::convertible_to<ValueSlot>;
};

struct ValueBoard {
  Grid<ValueSlot> slot{};

  // Off-board positions read as a hole without a cell or jewel.
  const ValueSlot& at(int x, int y) const {
    static const ValueSlot kOff{};
    return OnBoard(x, y) ? slot[x][y] : kOff;
  }
  bool HasCode(int x, int y) const { return at(x, y).code > 0; }
  bool HasJewel(int x, int y) const { return at(x, y).HasJewel(); }
  bool Locked(int x, int y) const { return at(x, y).Locked(); }

  // A board of cells made from level codes, without jewels.
  static ValueBoard FromCodes(const Grid<int>& codes);
};

// The cell a level code makes: a two-digit code gives the layers in its
// tens and the overlay in its ones (25: layered twice, iced).
Cell CellFromCode(int code, int x, int y);
