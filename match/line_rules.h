// The line scan over the board's values: which equal jewels lie in a
// straight line beside a position. The jewels' own queries (JewelObj::GetLeft
// ... GetCollumn) and the move finder ask these, on the live board or on a
// copy (any SlotSource).
//
// `scanner` is where the jewel asking stands (its JewelPosition, on the
// grid or not): a scan along a row stops at the scanner's column, along a
// column at its row, because after the swap being asked about that cell
// holds the other jewel.
#pragma once

#include <vector>

#include "board/value_board.h"

namespace rules {

// From `from` by (dx, dy), each jewel of the run of `type` on cells free of
// any overlay, nearest first, handed to `visit` as it is found.
template <SlotSource B, class Visit>
void ScanEach(const B& b, BoardPos scanner, BoardPos from, int type, int dx, int dy, Visit&& visit) {
  for (int x = from.x + dx, y = from.y + dy; OnBoard(x, y); x += dx, y += dy) {
    if (dx != 0 && x == scanner.x) break;
    if (dy != 0 && y == scanner.y) break;
    const ValueSlot& s = b.at(x, y);
    // A jewel under ice or a lock never joins a neighbour's line; without
    // a cell there is no overlay.
    if (!s.HasJewel() || s.jewel != type || (s.cell && s.cellEffect != kNoOverlay)) break;
    visit(BoardPos{x, y});
  }
}

// The same run as a list.
template <SlotSource B>
std::vector<BoardPos> Scan(const B& b, BoardPos scanner, BoardPos from, int type, int dx, int dy) {
  std::vector<BoardPos> out;
  ScanEach(b, scanner, from, type, dx, dy, [&out](BoardPos p) { out.push_back(p); });
  return out;
}

// The lines a jewel of `type` standing at `at` makes, each without `at`
// itself. A side counts only with two or more jewels.
struct Lines {
  std::vector<BoardPos> column;  // from the top down
  std::vector<BoardPos> row;     // from the left to the right
  // The match list's length: both lines and the jewel itself.
  int Count() const { return static_cast<int>(column.size() + row.size()) + 1; }
};

namespace detail {

// `before` reversed, then `after`: the order in which a match list joins
// two sides. Two or more beside the position make a line, a lone one not.
inline std::vector<BoardPos> Join(const std::vector<BoardPos>& before, const std::vector<BoardPos>& after) {
  if (before.size() + after.size() < 2) return {};
  std::vector<BoardPos> out(before.rbegin(), before.rend());
  out.insert(out.end(), after.begin(), after.end());
  return out;
}

}  // namespace detail

template <SlotSource B>
Lines LinesAt(const B& b, BoardPos scanner, BoardPos at, int type) {
  Lines l;
  l.column = detail::Join(Scan(b, scanner, at, type, 0, 1), Scan(b, scanner, at, type, 0, -1));
  l.row = detail::Join(Scan(b, scanner, at, type, -1, 0), Scan(b, scanner, at, type, 1, 0));
  return l;
}

}  // namespace rules
