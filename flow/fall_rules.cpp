/*
 * Decides whether a board is at rest: no cell wants a refill and no unlocked jewel would fall.
 */
#include "flow/fall_rules.h"

namespace rules {

bool GravitySettled(const ValueBoard& b) {
  for (int x = 0; x < kColumns; ++x) {
    for (int y = FirstRefillRow(b, x); y < kRows; ++y)
      if (NeedsRefill(b, x, y)) return false;
    // Locked jewels are skipped, so one hanging over a gap still counts as settled.
    for (int y = 0; y < kRows; ++y)
      if (b.HasJewel(x, y) && !b.Locked(x, y) && FallTarget(b, x, y) != y) return false;
  }
  return true;
}

}  // namespace rules
