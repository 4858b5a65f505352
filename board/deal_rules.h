// The deal over the board's values: the colours drawn for the empty cells,
// in the order the game draws them, so a seed deals the same board.
#pragma once

#include <vector>

#include "board/value_board.h"
#include "engine/random.h"

namespace rules {

// Where the deal starts in column x: its highest locked row, 0 without a
// lock. Cells below a lock keep what they hold.
template <SlotSource B>
int DealStartRow(const B& b, int x) {
  if (x < 0 || x >= kColumns) return 0;
  for (int y = kRows - 1; y >= 0; --y)
    if (b.at(x, y).Locked()) return y;
  return 0;
}

// A colour from 0 to colours - 1 for (x, y) that does not complete a line
// of three with the two jewels to its left or the two below it (the only
// neighbours a deal has made yet: it goes column by column from the left,
// each from the bottom). Up to 101 draws; colour 0 when all of them would.
template <SlotSource B>
int DealColour(const B& b, int x, int y, int colours, eng::Random& random) {
  constexpr int kColourDraws = 101;
  // The four neighbours are read once, not at every draw.
  const auto jewelAt = [&b](int ax, int ay) { return b.at(ax, ay).jewel; };
  const int left1 = x >= 2 ? jewelAt(x - 1, y) : kNoJewel, left2 = x >= 2 ? jewelAt(x - 2, y) : kNoJewel;
  const int below1 = y >= 2 ? jewelAt(x, y - 1) : kNoJewel, below2 = y >= 2 ? jewelAt(x, y - 2) : kNoJewel;
  for (int draw = 0; draw < kColourDraws; ++draw) {
    const int c = random.Range(0, colours);  // never kNoJewel
    if (left1 == c && left2 == c) continue;
    if (below1 == c && below2 == c) continue;
    return c;
  }
  return 0;
}

struct Dealt {
  BoardPos at;
  int type = 0;
};
// Deals every empty level cell from the start rows up, writing the jewels
// into `b`; returns them in the order dealt.
std::vector<Dealt> Deal(ValueBoard& b, int colours, eng::Random& random);

}  // namespace rules
