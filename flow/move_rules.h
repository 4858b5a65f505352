// The move finder over the board's values: is there a swap that completes a
// line, and which is the first? The first found is the hint pair.
#pragma once

#include <optional>
#include <vector>

#include "board/value_board.h"
#include "core/game_enums.h"
#include "match/line_rules.h"

namespace rules {

// The neighbours a jewel at (x, y) may be swapped with, in the finder's
// order (up, down, right, left): cells free of any overlay.
template <SlotSource B>
std::vector<BoardPos> SwapNeighbours(const B& b, int x, int y) {
  std::vector<BoardPos> out;
  const BoardPos around[4] = {{x, y + 1}, {x, y - 1}, {x + 1, y}, {x - 1, y}};
  for (const BoardPos p : around) {
    const ValueSlot& s = b.at(p.x, p.y);
    if (s.cell && s.cellEffect == kNoOverlay) out.push_back(p);
  }
  return out;
}

// The first neighbour of (x, y) that a jewel of `type` can swap with to
// complete a line (a line of three with it, or a magic neighbour), asking
// the line scan as the jewel standing at `scanner` would. The star and a
// magic jewel never trade places; an empty cell offers no swap.
template <SlotSource B>
std::optional<BoardPos> MovePartner(const B& b, int x, int y, int type, BoardPos scanner) {
  for (const BoardPos p : SwapNeighbours(b, x, y)) {
    const int there = b.at(p.x, p.y).jewel;
    if (there == kNoJewel) continue;
    if ((type == kStarType && there == kMagicType) || (type == kMagicType && there == kStarType)) continue;
    if (there == kMagicType) return p;
    if (LinesAt(b, scanner, p, type).Count() >= 3) return p;
  }
  return std::nullopt;
}

struct MovePair {
  BoardPos a, b;
};
// The first move in board order (columns from the left, rows from the
// bottom), by a jewel on a cell free of any overlay. It reads every cell
// many times over: ask it of a copy.
std::optional<MovePair> FindMove(const ValueBoard& b);
inline bool HasMove(const ValueBoard& b) { return FindMove(b).has_value(); }

}  // namespace rules
