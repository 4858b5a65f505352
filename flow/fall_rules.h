// Gravity over a value board: where a jewel comes to rest and which cells
// the refill fills.
#pragma once

#include "board/value_board.h"

namespace rules {

// The row a jewel at (x, y) falls to: the lowest free cell below it that
// it reaches without passing a lock. Gaps in the outline are fallen
// through; cells holding a jewel are passed over, so a column settles in
// one pass from the bottom up. (x, y) itself when nothing is free below.
int FallTarget(const ValueBoard& b, int x, int y);

// The highest locked row of column x, -1 when it has no lock.
int HighestLock(const ValueBoard& b, int x);

// The first row the refill fills in column x: cells below a lock are never
// refilled from above.
inline int FirstRefillRow(const ValueBoard& b, int x) { return HighestLock(b, x) + 1; }

// A cell the refill gives a jewel: a level cell with its cell and no jewel.
inline bool NeedsRefill(const ValueBoard& b, int x, int y) {
  const ValueSlot& s = b.at(x, y);
  return s.code > 0 && s.cell && s.jewel == kNoJewel;
}

}  // namespace rules
