// Fixed jewel layouts: replace the dealt colours and powers with a written
// board, so tests and the headless runner can start from an exact position.
// The format is described in docs/jewel-layout.md.
#pragma once

#include <string>
#include <string_view>

#include "core/grid.h"

struct JewelLayoutToken {
  bool jewel = false;  // false: "." - no jewel
  int type = 0;
  int power = 0;
};

// Reads a layout without a board: 9 lines of 7 tokens, top row first, into
// [x][y]. On a fault returns false with `error` naming the line and column.
bool ParseJewelLayout(std::string_view text, Grid<JewelLayoutToken>& out, std::string& error);

namespace eng {
class Engine;
}

// Lays `text` over the dealt board: 9 lines of 7 tokens, top row first. On a
// fault returns false with `error` naming the line and column, and leaves the
// board unchanged. Afterwards the hint pair is searched anew.
bool ApplyJewelLayout(eng::Engine& engine, std::string_view text, std::string& error);

// True once the board has been dealt (also when the level has no cells), so
// a layout can be applied.
bool JewelLayoutReady(eng::Engine& engine);
