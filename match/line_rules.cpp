#include "match/line_rules.h"

namespace rules {
namespace {

// A jewel under ice or a lock never joins a neighbour's line; without a
// cell there is no overlay.
bool FreeForLine(const ValueSlot& s) { return !s.cell || s.cellEffect == kNoOverlay; }

// `before` reversed, then `after`: the order in which a match list joins
// two sides. Two or more beside the position make a line, a lone one not.
std::vector<BoardPos> Join(const std::vector<BoardPos>& before, const std::vector<BoardPos>& after) {
  if (before.size() + after.size() < 2) return {};
  std::vector<BoardPos> out(before.rbegin(), before.rend());
  out.insert(out.end(), after.begin(), after.end());
  return out;
}

}  // namespace

std::vector<BoardPos> Scan(const ValueBoard& b, BoardPos scanner, BoardPos from, int type, int dx, int dy) {
  std::vector<BoardPos> out;
  for (int x = from.x + dx, y = from.y + dy; OnBoard(x, y); x += dx, y += dy) {
    if (dx != 0 && x == scanner.x) break;
    if (dy != 0 && y == scanner.y) break;
    const ValueSlot& s = b.slot[x][y];
    if (s.jewel == kNoJewel || s.jewel != type || !FreeForLine(s)) break;
    out.push_back({x, y});
  }
  return out;
}

Lines LinesAt(const ValueBoard& b, BoardPos scanner, BoardPos at, int type) {
  Lines l;
  l.column = Join(Scan(b, scanner, at, type, 0, 1), Scan(b, scanner, at, type, 0, -1));
  l.row = Join(Scan(b, scanner, at, type, -1, 0), Scan(b, scanner, at, type, 1, 0));
  return l;
}

}  // namespace rules
