/*
 * Deals colours column by column into the empty cells of a value board.
 */
#include "board/deal_rules.h"

namespace rules {

std::vector<Dealt> Deal(ValueBoard& b, int colours, eng::Random& random) {
  std::vector<Dealt> out;
  for (int x = 0; x < kColumns; ++x)
    for (int y = DealStartRow(b, x); y < kRows; ++y) {
      ValueSlot& s = b.slot[x][y];
      if (s.code <= 0 || s.jewel != kNoJewel) continue;
      const int type = DealColour(b, x, y, colours, random);
      // Written at once, since later DealColour calls read it as a neighbour.
      s.jewel = type;
      s.power = 0;
      out.push_back({{x, y}, type});
    }
  return out;
}

}  // namespace rules
