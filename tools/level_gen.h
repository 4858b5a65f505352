// The level generator: one board from (world, level number, seed), always the
// same board for the same three. Boards are mirror-symmetric shapes with holes
// and notches (islands in the secondary world), layered cells laid in
// patterns, ice and locks over layered cells, and new elements brought in one
// at a time over the first hundred levels. Nothing here runs the game: the
// bot verifier (bot.h) decides whether a generated board ships.
//
//   std::string error;
//   std::optional<levels::Board> b = levels::Generate(levels::World::Primary, 57, 0, error);
//   if (b) WriteFile("assets/Maps/57.txt", levels::FormatLevel(*b));
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/grid.h"

namespace levels {

using Board = Grid<int>;  // level codes, [x][y], y = 0 at the bottom

enum class World : uint8_t { Primary, Secondary };

constexpr int kLevelsPerWorld = 2000;
// Levels 1..kHandMadeLevels of each world are the hand-made opening levels.
constexpr int kHandMadeLevels = 10;

// 1 for the primary world, 10 for the secondary: the play modes.
int ModeOf(World world);
// "Maps" or "Maps1".
std::string_view FolderOf(World world);
// 250 s or 300 s: the clock a level of the world must be won within.
double ClockOf(World world);

// What a level may use: the elements come from world and level, the amount
// from the level's place on the difficulty curve shifted by the seed (see
// DifficultyShift).
struct Recipe {
  double difficulty = 0;  // 0 easy .. about 1 hard
  int layered = 0;        // layered cells wanted
  int maxLayers = 1;      // 1..3 layers per layered cell
  int ice = 0;            // iced layered cells wanted
  int locks = 0;          // locked layered cells wanted
  bool holes = false;     // notches and holes in the outline
  bool islands = false;   // separate regions (secondary world)
};
Recipe RecipeFor(World world, int level, uint32_t seed);

// A seed picks one of kShifts difficulty steps around the level's place on
// the curve (seed % kShifts, kShifts / 2 the curve itself) and, with
// seed / kShifts, one variant at that step. So a verifier that finds a board
// too hard or too easy for its place knows which seeds to try next.
constexpr uint32_t kShifts = 9;
constexpr double kShiftStep = 0.08;
double DifficultyShift(uint32_t seed);
constexpr uint32_t SeedOf(uint32_t shift, uint32_t variant) { return variant * kShifts + shift; }

// The play time (mean over the bot's seeds) the curve aims at for a level.
double TargetTime(World world, int level);

// The board of a level. Refuses, with `error` saying why, a level outside
// kHandMadeLevels+1..kLevelsPerWorld and a shape that leaves no room for the
// layered cells a level needs.
std::optional<Board> Generate(World world, int level, uint32_t seed, std::string& error);
// The same from an explicit recipe: the part tests can drive with impossible
// requests.
std::optional<Board> GenerateFrom(const Recipe& recipe, World world, uint64_t stream, std::string& error);

// Every reason the board is not a playable level (docs/levels.md), one text
// each; empty when it is.
std::vector<std::string> Problems(const Board& board);

// The exact file text: 9 lines of 7 tab-separated codes, top row first.
std::string FormatLevel(const Board& board);
// Reads a level file written by FormatLevel (and the hand-made files);
// false with `error` on anything else.
std::optional<Board> ParseLevel(std::string_view text, std::string& error);

// The same for a board and its mirror image, so one key catches both.
std::string CanonicalKey(const Board& board);

struct BoardCounts {
  int cells = 0, layered = 0, layers = 0, ice = 0, locks = 0;
};
BoardCounts Count(const Board& board);

}  // namespace levels
