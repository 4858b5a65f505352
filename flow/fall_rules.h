// Gravity over the board's values: where a jewel comes to rest and which
// cells the refill fills.
#pragma once

#include "board/value_board.h"

namespace rules {

// The row a jewel at (x, y) falls to: the lowest free cell below it that
// it reaches without passing a lock. Gaps in the outline are fallen
// through; cells holding a jewel are passed over, so a column settles in
// one pass from the bottom up. (x, y) itself when nothing is free below.
template <SlotSource B>
int FallTarget(const B& b, int x, int y) {
  if (!OnBoard(x, y)) return y;
  int target = y;
  for (int row = y - 1; row >= 0; --row) {
    const ValueSlot& s = b.at(x, row);
    if (s.code <= 0 || !s.cell) continue;
    if (s.cellEffect == kLockOverlay) break;
    if (s.HasJewel()) continue;
    target = row;
  }
  return target;
}

// The highest locked row of column x, -1 when it has no lock.
template <SlotSource B>
int HighestLock(const B& b, int x) {
  for (int y = kRows - 1; y >= 0; --y)
    if (b.at(x, y).Locked()) return y;
  return -1;
}

// The first row the refill fills in column x: cells below a lock are never
// refilled from above.
template <SlotSource B>
int FirstRefillRow(const B& b, int x) {
  return HighestLock(b, x) + 1;
}

// A cell the refill gives a jewel: a level cell with its cell and no jewel.
template <SlotSource B>
bool NeedsRefill(const B& b, int x, int y) {
  const ValueSlot& s = b.at(x, y);
  return s.code > 0 && s.cell && !s.HasJewel();
}

// Nothing left for gravity or the refill to do: no jewel that would fall and
// no refillable cell without a jewel. Cells below a lock wait for the lock.
// It reads every cell many times over: ask it of a copy.
bool GravitySettled(const ValueBoard& b);

}  // namespace rules
