/*
 * Looks for swaps on a value board without changing it. FindMove walks the jewels and asks
 * MovePartner about each, which tries the cells from SwapNeighbours in their fixed order and stops
 * at the first that works.
 */
#include "flow/move_rules.h"

#include "core/game_enums.h"
#include "match/line_rules.h"

namespace rules {
namespace {

bool FreeCell(const ValueSlot& s) { return s.cell && s.cellEffect == kNoOverlay; }

}  // namespace

std::vector<BoardPos> SwapNeighbours(const ValueBoard& b, int x, int y) {
  std::vector<BoardPos> out;
  const BoardPos around[4] = {{x, y + 1}, {x, y - 1}, {x + 1, y}, {x - 1, y}};
  for (const BoardPos p : around)
    if (OnBoard(p.x, p.y) && FreeCell(b.slot[p.x][p.y])) out.push_back(p);
  return out;
}

std::optional<BoardPos> MovePartner(const ValueBoard& b, int x, int y, int type, BoardPos scanner) {
  for (const BoardPos p : SwapNeighbours(b, x, y)) {
    const int there = b.slot[p.x][p.y].jewel;
    if (there == kNoJewel) continue;
    // Tested before the magic shortcut, which would otherwise accept a star next to a magic jewel.
    if ((type == kStarType && there == kMagicType) || (type == kMagicType && there == kStarType)) continue;
    if (there == kMagicType) return p;
    // The board is not swapped for this: the scan is asked as if `type` already stood at p.
    if (LinesAt(b, scanner, p, type).Count() >= 3) return p;
  }
  return std::nullopt;
}

std::optional<MovePair> FindMove(const ValueBoard& b) {
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      const ValueSlot& s = b.slot[x][y];
      if (s.jewel == kNoJewel || !FreeCell(s)) continue;
      if (const std::optional<BoardPos> partner = MovePartner(b, x, y, s.jewel, {x, y})) return MovePair{{x, y}, *partner};
    }
  return std::nullopt;
}

}  // namespace rules
