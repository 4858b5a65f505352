/*
 * Asks MovePartner about each free-standing jewel from its own cell, so cell and scanner are the
 * same, and stops at the first answer.
 */
#include "flow/move_rules.h"

namespace rules {

std::optional<MovePair> FindMove(const ValueBoard& b) {
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      const ValueSlot& s = b.slot[x][y];
      if (!s.HasJewel() || !s.cell || s.cellEffect != kNoOverlay) continue;
      if (const std::optional<BoardPos> partner = MovePartner(b, x, y, s.jewel, {x, y})) return MovePair{{x, y}, *partner};
    }
  return std::nullopt;
}

}  // namespace rules
