// The line scan over a value board: which equal jewels lie in a straight
// line beside a position. The jewels' own queries (JewelObj::GetLeft ...
// GetCollumn) and the move finder ask these.
//
// `scanner` is where the jewel asking stands (its JewelPosition, on the
// grid or not): a scan along a row stops at the scanner's column, along a
// column at its row, because after the swap being asked about that cell
// holds the other jewel.
#pragma once

#include <vector>

#include "board/value_board.h"

namespace rules {

// From `from` by (dx, dy), the run of jewels of `type` on cells free of any
// overlay, nearest first.
std::vector<BoardPos> Scan(const ValueBoard& b, BoardPos scanner, BoardPos from, int type, int dx, int dy);

// The lines a jewel of `type` standing at `at` makes, each without `at`
// itself. A side counts only with two or more jewels.
struct Lines {
  std::vector<BoardPos> column;  // from the top down
  std::vector<BoardPos> row;     // from the left to the right
  // The match list's length: both lines and the jewel itself.
  int Count() const { return static_cast<int>(column.size() + row.size()) + 1; }
};
Lines LinesAt(const ValueBoard& b, BoardPos scanner, BoardPos at, int type);

}  // namespace rules
