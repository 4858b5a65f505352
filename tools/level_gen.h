// The level generator: one board from (world, level number, seed), always the
// same board for the same three. Boards are mirror-symmetric shapes from
// several families (cuts, notches, skylines, windows, arches, islands),
// layered cells laid in patterns, ice and locks over layered cells, and the
// elements taught one at a time: each first comes alone on an easy level
// (IntroLevel), then keeps recurring. Every board passes the static checks
// of Problems, which rule out boards that only luck can finish. Nothing here
// runs the game: the bot verifier (bot.h) decides whether a board ships.
//
//   std::string error;
//   std::optional<levels::Board> b = levels::Generate(levels::World::Primary, 57, 0, error);
//   if (b) WriteFile("assets/Maps/57.txt", levels::FormatLevel(*b));
#pragma once

#include <array>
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

// What the levels teach, in the order a world brings them in.
enum class Element : uint8_t { Star, Holes, Layers2, Ice, Layers3, Locks, Islands };
constexpr int kElements = 7;
std::string_view ElementName(Element e);
// The level on which the element first appears, alone and easier than its
// neighbours. The star is every level's goal: its level is the first.
int IntroLevel(World world, Element e);
// The element that `level` introduces, if any.
std::optional<Element> IntroducedAt(World world, int level);

// What a level may use: the elements come from world and level, the amount
// from the level's place on the difficulty curve shifted by the seed (see
// DifficultyShift).
struct Recipe {
  double difficulty = 0;  // 0 easy .. about 1.4 hard
  int layered = 0;        // layered cells wanted
  int maxLayers = 1;      // 1..3 layers per layered cell
  int ice = 0;            // iced layered cells wanted
  int locks = 0;          // locked layered cells wanted
  bool holes = false;     // notches and holes in the outline
  bool islands = false;   // separate regions
  bool skipTwo = false;   // deep cells go straight to 3 layers (their intro: no 2-layer cells)
  bool introduce = false; // the level brings in its deepest layers, ice, locks or islands: they must show
};
Recipe RecipeFor(World world, int level, uint32_t seed);

// A seed picks one of kShifts difficulty steps around the level's place on
// the curve (seed % kShifts, kShifts / 2 the curve itself) and, with
// seed / kShifts, one variant at that step. So a verifier that finds a board
// too hard or too easy for its place knows which seeds to try next.
constexpr uint32_t kShifts = 13;
constexpr double kShiftStep = 0.07;
double DifficultyShift(uint32_t seed);
constexpr uint32_t SeedOf(uint32_t shift, uint32_t variant) { return variant * kShifts + shift; }

// The saw: each run of ten climbs to its tenth level, the peak.
constexpr int kSawLength = 10;
constexpr bool IsPeak(int level) { return level % kSawLength == 0; }
// A level's hardness as the curve aims at it: the human-paced bot's mean
// play time over its seeds as a share of the level's clock.
double TargetHardness(World world, int level);
double TargetTime(World world, int level);

// The board of a level. Refuses, with `error` saying why, a level outside
// kHandMadeLevels+1..kLevelsPerWorld and a shape that leaves no room for the
// layered cells a level needs.
std::optional<Board> Generate(World world, int level, uint32_t seed, std::string& error);
// The same from an explicit recipe: the part tests can drive with impossible
// requests.
std::optional<Board> GenerateFrom(const Recipe& recipe, World world, uint64_t stream, std::string& error);

// Every reason the board is not a playable level (docs/levels.md), one text
// each; empty when it is. Beyond the format's rules: every lock can be
// broken by a line of three, every cell under a column the star can land in
// can be cleared by a line of three, and the deal leaves at most a fifth of
// the cells, and three per column, empty below locks.
std::vector<std::string> Problems(const Board& board);

// Cells the deal leaves empty: those below the highest lock of their column.
int EmptyAtStart(const Board& board);
// The outline alone (cell or no cell), the same for its mirror image: boards
// with one key share a shape.
std::string ShapeKey(const Board& board);
constexpr int kMaxShapeUses = 20;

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
// Which of the elements a board shows (the star: always).
std::array<bool, kElements> ElementsOf(const Board& board);
BoardCounts Count(const Board& board);

}  // namespace levels
