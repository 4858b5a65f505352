// The move finder over a value board: is there a swap that completes a
// line, and which is the first? The first found is the hint pair.
#pragma once

#include <optional>
#include <vector>

#include "board/value_board.h"

namespace rules {

// The neighbours a jewel at (x, y) may be swapped with, in the finder's
// order (up, down, right, left): cells free of any overlay.
std::vector<BoardPos> SwapNeighbours(const ValueBoard& b, int x, int y);

// The first neighbour of (x, y) that a jewel of `type` can swap with to
// complete a line (a line of three with it, or a magic neighbour), asking
// the line scan as the jewel standing at `scanner` would. The star and a
// magic jewel never trade places; an empty cell offers no swap.
std::optional<BoardPos> MovePartner(const ValueBoard& b, int x, int y, int type, BoardPos scanner);

struct MovePair {
  BoardPos a, b;
};
// The first move in board order (columns from the left, rows from the
// bottom), by a jewel on a cell free of any overlay.
std::optional<MovePair> FindMove(const ValueBoard& b);
inline bool HasMove(const ValueBoard& b) { return FindMove(b).has_value(); }

}  // namespace rules
