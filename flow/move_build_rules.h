// A move built into a dealt board that holds none: when the dealing rounds
// give up, the fewest jewels are recoloured so that one swap makes a line.
#pragma once

#include <optional>
#include <vector>

#include "board/deal_rules.h"
#include "board/value_board.h"

namespace eng {
class Random;
}

namespace rules {

// The recolours (already written into `b`) that give the board a move
// without making a line as it stands; none when it holds a move already.
// Ties between equally cheap moves are broken by `random`. Nothing when the
// board's cells, holes and overlays leave no place for a move.
std::optional<std::vector<Dealt>> BuildMove(ValueBoard& b, int colours, eng::Random& random);

}  // namespace rules
