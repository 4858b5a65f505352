/*
 * Answers two gravity questions by scanning one column of a value board from the top down.
 */
#include "flow/fall_rules.h"

namespace rules {

int FallTarget(const ValueBoard& b, int x, int y) {
  if (!OnBoard(x, y)) return y;
  int target = y;
  for (int row = y - 1; row >= 0; --row) {
    const ValueSlot& s = b.slot[x][row];
    if (s.code <= 0 || !s.cell) continue;
    if (s.cellEffect == kLockOverlay) break;
    if (s.jewel != kNoJewel) continue;
    // No break here: a lower free cell overwrites this one.
    target = row;
  }
  return target;
}

int HighestLock(const ValueBoard& b, int x) {
  for (int y = kRows - 1; y >= 0; --y)
    if (b.Locked(x, y)) return y;
  return -1;
}

}  // namespace rules
