// The level generator: the same board for the same seed, boards that follow
// the level rules and the order in which elements are taught, and clear
// refusals of impossible requests.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tools/level_gen.h"

namespace {

using levels::Board;
using levels::World;

// Builds boards across many levels and seeds and holds them to the rules a level must keep, using
// sampled steps so that both worlds are covered up to level 2000. Most tests go through Gen, which
// reports a refusal as a failure and then hands back an empty board so the test can carry on.
// Symmetric and Reachable examine the shape of a board independently of the generator's own
// checks. The refusal tests call the generator directly, since there the error text is the result.
Board Gen(World w, int level, uint32_t seed) {
  std::string error;
  const std::optional<Board> b = levels::Generate(w, level, seed, error);
  EXPECT_TRUE(b.has_value()) << "level " << level << " seed " << seed << ": " << error;
  return b.value_or(Board{});
}

// Compares each column with its mirror image from the other side, by cell value and not just by
// where the holes are. A middle column is compared with itself.
bool Symmetric(const Board& b) {
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (b[x][y] != b[kColumns - 1 - x][y]) return false;
  return true;
}

// Cells reachable from the first cell through side neighbours; fewer than
// all cells means the board has islands.
int Reachable(const Board& b) {
  // A cell is marked when it is pushed, not when it is popped, so it enters the stack once and is
  // counted once.
  Board seen{};
  std::vector<std::pair<int, int>> stack;
  // Both loops stop as soon as one filled cell is on the stack. An empty board leaves the stack
  // empty and gives 0.
  for (int x = 0; x < kColumns && stack.empty(); ++x)
    for (int y = 0; y < kRows && stack.empty(); ++y)
      if (b[x][y]) stack.emplace_back(x, y), seen[x][y] = 1;
  int n = 0;
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    ++n;
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const int nx = x + dx, ny = y + dy;
      // OnBoard has to come first, as the neighbour of an edge cell may lie outside the arrays.
      if (OnBoard(nx, ny) && b[nx][ny] && !seen[nx][ny]) seen[nx][ny] = 1, stack.emplace_back(nx, ny);
    }
  }
  return n;
}

TEST(LevelGenerator, SameSeedSameBoardAndSeedsDiffer) {
  for (World w : {World::Primary, World::Secondary}) {
    EXPECT_EQ(Gen(w, 57, 4), Gen(w, 57, 4));
    std::set<std::string> keys;
    // The set drops equal keys, so its size is the number of different boards. Of 20 seeds, at
    // most two may repeat an earlier board.
    for (uint32_t seed = 0; seed < 20; ++seed) keys.insert(levels::CanonicalKey(Gen(w, 500, seed)));
    EXPECT_GE(keys.size(), 18u) << "seeds of one level should make different boards";
  }
}

TEST(LevelGenerator, EveryBoardIsAPlayableSymmetricLevel) {
  for (World w : {World::Primary, World::Secondary})
    for (int level = 11; level <= 2000; level += 37)
      for (uint32_t seed : {0u, 4u, 8u, 13u}) {
        const Board b = Gen(w, level, seed);
        const std::vector<std::string> problems = levels::Problems(b);
        // The message is built only when the check fails, so front() is never called on an empty
        // list.
        EXPECT_TRUE(problems.empty()) << "level " << level << " seed " << seed << ": " << problems.front();
        EXPECT_TRUE(Symmetric(b)) << "level " << level << " seed " << seed;
        std::string error;
        // Writing a board as text and parsing it again must give the same board.
        const std::optional<Board> back = levels::ParseLevel(levels::FormatLevel(b), error);
        EXPECT_EQ(back, std::optional<Board>(b)) << error;
      }
}

TEST(LevelGenerator, TeachesOneElementAtATime) {
  for (int level = 11; level <= 100; ++level)
    for (uint32_t seed = 0; seed < 9; ++seed) {
      const Board b = Gen(World::Primary, level, seed);
      const levels::BoardCounts c = levels::Count(b);
      // Read each line as "past this level, or the rule holds": level 20 must still fill all 63
      // cells, level 21 may have holes.
      EXPECT_TRUE(level > 20 || c.cells == 63) << level << ": holes before level 21";
      // Equal counts mean one layer per layered cell; 8 layered cells with 11 layers would be too
      // deep here.
      EXPECT_TRUE(level > 30 || c.layers == c.layered) << level << ": deep layers before level 31";
      EXPECT_TRUE(level > 45 || c.ice == 0) << level << ": ice before level 46";
      EXPECT_TRUE(level > 80 || c.locks == 0) << level << ": locks before level 81";
    }
}

TEST(LevelGenerator, SecondaryWorldHasIslandsAndTighterBoards) {
  int islands = 0, primaryCells = 0, secondaryCells = 0;
  for (int level = 11; level <= 2000; level += 13) {
    const Board p = Gen(World::Primary, level, 4), s = Gen(World::Secondary, level, 4);
    // A search from one cell that misses some of the filled cells proves an island.
    if (Reachable(s) < levels::Count(s).cells) ++islands;
    EXPECT_EQ(Reachable(p), levels::Count(p).cells) << "primary level " << level << " has islands";
    primaryCells += levels::Count(p).cells;
    secondaryCells += levels::Count(s).cells;
  }
  EXPECT_GT(islands, 20);
  // Fewer cells to make lines on, for as many to wear down.
  EXPECT_LT(secondaryCells, primaryCells);
  EXPECT_GT(levels::TargetTime(World::Secondary, 500), levels::TargetTime(World::Primary, 500));
}

TEST(LevelGenerator, RefusesImpossibleRequests) {
  std::string error;
  // 10 and 2001 lie just outside the generated range of 11 to 2000.
  for (int level : {0, 1, 10, 2001}) {
    error.clear();
    EXPECT_FALSE(levels::Generate(World::Primary, level, 0, error)) << level;
    EXPECT_NE(error.find("not generated"), std::string::npos) << error;
  }
  levels::Recipe r = levels::RecipeFor(World::Primary, 100, 4);
  r.layered = 1;
  EXPECT_FALSE(levels::GenerateFrom(r, World::Primary, 7, error));
  EXPECT_NE(error.find("at least 2 layered cells"), std::string::npos) << error;
  // Puts the layered count back to an accepted value, so that maxLayers is the only reason left to
  // refuse.
  r.layered = 6;
  r.maxLayers = 4;
  EXPECT_FALSE(levels::GenerateFrom(r, World::Primary, 7, error));
  EXPECT_NE(error.find("1 to 3"), std::string::npos) << error;
}

TEST(LevelGenerator, SeedsStepTheDifficultyBothWays) {
  // The middle shift is neutral; the lowest must ask for fewer layered cells than the highest.
  EXPECT_EQ(levels::DifficultyShift(levels::SeedOf(levels::kShifts / 2, 3)), 0);
  EXPECT_LT(levels::RecipeFor(World::Primary, 900, levels::SeedOf(0, 0)).layered,
            levels::RecipeFor(World::Primary, 900, levels::SeedOf(levels::kShifts - 1, 0)).layered);
}

}  // namespace
