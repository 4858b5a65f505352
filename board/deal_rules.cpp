/*
 * Fills a value board's empty cells with random colours, checking each against the jewels already
 * placed. A rejected colour still uses up a draw, so changing the tests or their limit shifts
 * every later colour of the same seed.
 */
#include "board/deal_rules.h"

#include "engine/random.h"

namespace rules {
namespace {

constexpr int kColourDraws = 101;

}  // namespace

int DealStartRow(const ValueBoard& b, int x) {
  if (x < 0 || x >= kColumns) return 0;
  for (int y = kRows - 1; y >= 0; --y)
    if (b.Locked(x, y)) return y;
  return 0;
}

int DealColour(const ValueBoard& b, int x, int y, int colours, eng::Random& random) {
  auto sameAs = [&b](int c, int ax, int ay, int bx, int by) {
    return b.HasJewel(ax, ay) && b.HasJewel(bx, by) && b.at(ax, ay).jewel == c && b.at(bx, by).jewel == c;
  };
  for (int draw = 0; draw < kColourDraws; ++draw) {
    const int c = random.Range(0, colours);
    // With colour 2 at (0, 4) and (1, 4), a 2 drawn for (2, 4) is rejected.
    if (x >= 2 && sameAs(c, x - 1, y, x - 2, y)) continue;
    if (y >= 2 && sameAs(c, x, y - 1, x, y - 2)) continue;
    return c;
  }
  return 0;
}

std::vector<Dealt> Deal(ValueBoard& b, int colours, eng::Random& random) {
  std::vector<Dealt> out;
  for (int x = 0; x < kColumns; ++x)
    for (int y = DealStartRow(b, x); y < kRows; ++y) {
      ValueSlot& s = b.slot[x][y];
      if (s.code <= 0 || s.jewel != kNoJewel) continue;
      const int type = DealColour(b, x, y, colours, random);
      // Written at once, so the next cells' line tests see it.
      s.jewel = type;
      s.power = 0;
      out.push_back({{x, y}, type});
    }
  return out;
}

}  // namespace rules
