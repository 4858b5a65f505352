// Fixed jewel layouts: replace the dealt colours and powers with a written
// board, so tests and the headless runner can start from an exact position.
// The format is described in docs/jewel-layout.md.
#pragma once

#include <string>
#include <string_view>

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
