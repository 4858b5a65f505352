// The bot's one window on the rules: what the board holds, every swap the
// game would accept, and whether the board has settled. The moves and the
// refill come from the game's own rules over the board's value grid (the
// line scan, the move finder's neighbours, the deal's start rows); nothing
// here knows a rule by itself.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "backends/headless/script.h"
#include "core/grid.h"

namespace eng {
class Engine;
}

namespace bot {

struct Cell2 {
  int x = 0, y = 0;
  bool operator==(const Cell2&) const = default;
};

// A swap the game accepts, with the jewels it lines up (both sides).
struct Move {
  Cell2 a, b;
  bool magic = false;  // a magic jewel takes part: it clears a whole colour
  std::vector<Cell2> lined;
};

struct BoardView {
  Grid<int> cellType{};    // 0 where there is no cell, else 1..4
  Grid<int> cellEffect{};  // 0, 4 lock, 5 ice
  Grid<int> jewel{};       // jewel type, -1 where none stands
  bool star = false;
  Cell2 starAt;
};

enum class Phase { Starting, Playing, Won, Lost };

// Reads the running play scene; false while it has no board yet.
bool ReadBoard(eng::Engine& engine, BoardView& out);

// Every swap the game would accept now, each pair once. Checks itself
// against the game's move finder: `disagreement` gets a text when the first
// partner it finds for some jewel is not the move finder's.
std::vector<Move> LegalMoves(eng::Engine& engine, std::string* disagreement = nullptr);

// The board takes input and nothing is on its way: play is on, no blocker
// shown, no drop pending, no jewel falling or gliding, every refillable cell
// filled.
bool Settled(eng::Engine& engine);

// Lets scripted board gestures find cell centres (the cell entities' world
// positions): the bot's runner's board conversion.
BoardToWorld BoardCentres();

Phase GamePhase(eng::Engine& engine);
// The game's no-move handling gave up: no deal with a move could be made.
bool DealExhausted(eng::Engine& engine);
// Whether the level clock has started.
bool ClockRunning(eng::Engine& engine);
int Score(eng::Engine& engine);
// The level being played (in classic play, the classic level).
int CurrentLevel(eng::Engine& engine);
// The win screen's stars once it has been shown; 0 before.
int Stars(eng::Engine& engine);

}  // namespace bot
