// The deal over a value board: the colours drawn for the empty cells, in
// the order the game draws them, so a seed deals the same board.
#pragma once

#include <vector>

#include "board/value_board.h"

namespace eng {
class Random;
}

namespace rules {

// Where the deal starts in column x: its highest locked row, 0 without a
// lock. Cells below a lock keep what they hold.
int DealStartRow(const ValueBoard& b, int x);

// A colour from 0 to colours - 1 for (x, y) that does not complete a line
// of three with the two jewels to its left or the two below it (the only
// neighbours a deal has made yet: it goes column by column from the left,
// each from the bottom). Up to 101 draws; colour 0 when all of them would.
int DealColour(const ValueBoard& b, int x, int y, int colours, eng::Random& random);

struct Dealt {
  BoardPos at;
  int type = 0;
};
// Deals every empty level cell from the start rows up, writing the jewels
// into `b`; returns them in the order dealt.
std::vector<Dealt> Deal(ValueBoard& b, int colours, eng::Random& random);

}  // namespace rules
