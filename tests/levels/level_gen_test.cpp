// The level generator: the same board for the same seed, boards that follow
// the level rules and the order in which elements are taught, and clear
// refusals of impossible requests.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tools/level_gen.h"
#include "tools/level_report.h"

namespace {

using levels::Board;
using levels::World;

// A refusal fails the test but does not stop it: the caller goes on with an empty board, so later
// checks may fail as well.
Board Gen(World w, int level, uint32_t seed) {
  std::string error;
  const std::optional<Board> b = levels::Generate(w, level, seed, error);
  EXPECT_TRUE(b.has_value()) << "level " << level << " seed " << seed << ": " << error;
  return b.value_or(Board{});
}

bool Symmetric(const Board& b) {
  // Compares column x with column 6 - x over the full width, so each pair is checked twice and the
  // middle column with itself.
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (b[x][y] != b[kColumns - 1 - x][y]) return false;
  return true;
}

// Cells reachable from the first cell through side neighbours; fewer than
// all cells means the board has islands.
int Reachable(const Board& b) {
  // Marks cells when they are pushed, not when they are popped. A cell next to two visited ones
  // thus enters the stack once and is counted once.
  Board seen{};
  std::vector<std::pair<int, int>> stack;
  // Both loops stop as soon as the stack holds the first filled cell. On an empty board nothing is
  // pushed and the result is 0, equal to its cell count, so it does not pass for islands.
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
      // OnBoard has to come first, as it keeps the two lookups after it inside the arrays.
      if (OnBoard(nx, ny) && b[nx][ny] && !seen[nx][ny]) seen[nx][ny] = 1, stack.emplace_back(nx, ny);
    }
  }
  return n;
}

TEST(LevelGenerator, SameSeedSameBoardAndSeedsDiffer) {
  for (World w : {World::Primary, World::Secondary}) {
    EXPECT_EQ(Gen(w, 57, 4), Gen(w, 57, 4));
    std::set<std::string> keys;
    // Equal keys fall together in the set, so 18 of 20 lets at most two boards repeat an earlier
    // one.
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
        // The message is built only on failure, when the list has a first problem to show.
        EXPECT_TRUE(problems.empty()) << "level " << level << " seed " << seed << ": " << problems.front();
        EXPECT_TRUE(Symmetric(b)) << "level " << level << " seed " << seed;
        std::string error;
        // Writes the board as text and reads it back; a value lost or changed on the way makes the
        // two differ.
        const std::optional<Board> back = levels::ParseLevel(levels::FormatLevel(b), error);
        EXPECT_EQ(back, std::optional<Board>(b)) << error;
      }
}

// Each element first comes alone on its intro level, never before it, and
// keeps coming back after it.
TEST(LevelGenerator, TeachesEachElementAloneThenKeepsIt) {
  for (World w : {World::Primary, World::Secondary})
    for (int e = 1; e < levels::kElements; ++e) {
      const auto element = static_cast<levels::Element>(e);
      const int intro = levels::IntroLevel(w, element);
      const std::string what = std::string(levels::WorldName(w)) + " " + std::string(levels::ElementName(element));
      // IntroLevel and IntroducedAt must agree in both directions, or the loops below would check
      // the wrong levels.
      ASSERT_EQ(levels::IntroducedAt(w, intro), element) << what;
      // Starts after the hand-made levels, which the generator refuses. For an element taught on
      // one of those the loop has no levels to check.
      for (int level = levels::kHandMadeLevels + 1; level < intro; ++level)
        for (uint32_t seed = 0; seed < 13; ++seed) {
          std::string error;
          const std::optional<Board> b = levels::Generate(w, level, seed, error);
          // A refused seed passes here: without a board nothing was shown too early.
          EXPECT_FALSE(b && levels::ElementsOf(*b)[e]) << what << " on level " << level << " before its intro";
        }
      if (intro > levels::kHandMadeLevels) {
        int made = 0;
        for (uint32_t seed = 0; seed < 13; ++seed) {
          // A draw that cannot show the element is refused; the search takes the next.
          std::string error;
          const std::optional<Board> b = levels::Generate(w, intro, seed, error);
          if (!b) {
            // Only this refusal is accepted on an intro level; one for another reason fails the
            // test.
            EXPECT_NE(error.find("does not show what its level introduces"), std::string::npos) << error;
            continue;
          }
          ++made;
          const auto shown = levels::ElementsOf(*b);
          EXPECT_TRUE(shown[e]) << what << ": intro level " << intro << " seed " << seed;
          for (int o = 1; o < levels::kElements; ++o) {
            // An island needs holes around it.
            if (o == e || (element == levels::Element::Islands && o == static_cast<int>(levels::Element::Holes))) continue;
            EXPECT_FALSE(shown[o]) << what << ": intro level " << intro << " seed " << seed << " also shows "
                                   << levels::ElementName(static_cast<levels::Element>(o));
          }
        }
        // More than half of the 13 seeds. It also keeps the checks above from passing merely
        // because the draws were refused.
        EXPECT_GE(made, 7) << what << ": most draws of an intro level should make a board";
      }
      int later = 0;
      // For an element taught on a hand-made level this samples 105 levels, from 11 to 2000 in
      // steps of 19, of which 15 must show it.
      for (int level = std::max(intro + 1, levels::kHandMadeLevels + 1); level <= 2000; level += 19)
        later += levels::ElementsOf(Gen(w, level, 6))[e];
      EXPECT_GE(later, 15) << what << " should keep coming back after level " << intro;
    }
}

TEST(LevelGenerator, SecondaryWorldHasMoreIslandsAndTighterBoards) {
  int islands[2] = {}, cells[2] = {};
  for (int level = 40; level <= 2000; level += 13)
    for (World w : {World::Primary, World::Secondary}) {
      const Board b = Gen(w, level, 4);
      const int i = w == World::Primary ? 0 : 1;
      // Adds 1 for a board where the walk from the first cell misses some cells, so this counts
      // boards with islands, not the islands.
      islands[i] += Reachable(b) < levels::Count(b).cells;
      cells[i] += levels::Count(b).cells;
    }
  EXPECT_GT(islands[1], islands[0]);
  EXPECT_GT(islands[0], 5) << "the primary world keeps its islands";
  // Fewer cells to make lines on, for as many to wear down.
  EXPECT_LT(cells[1], cells[0]);
}

TEST(LevelGenerator, CurveRisesWithASawAndTheSecondaryWorldAbove) {
  for (World w : {World::Primary, World::Secondary}) {
    double lastFloor = 0;
    // Takes the start of each tooth of the saw. These low points may not fall from one tooth to
    // the next, though the hardness drops after each peak.
    for (int level = 21; level <= 2000; level += levels::kSawLength) {
      const double floor = levels::TargetHardness(w, level);
      EXPECT_GE(floor, lastFloor) << levels::WorldName(w) << " " << level;
      lastFloor = floor;
      const double peak = levels::TargetHardness(w, level + 9);
      // The peak must beat each of the nine levels before it by more than a fifth: a peak of 0.6
      // needs them all below 0.5.
      for (int k = 0; k < 9; ++k) EXPECT_GT(peak, 1.2 * levels::TargetHardness(w, level + k)) << level + k;
      for (int k = 1; k < 9; ++k) {
        // The level before is the one tested, since the climb back out of its dip may be steeper
        // than 30 percent.
        if (levels::IntroducedAt(w, level + k - 1)) continue;  // an intro's dip is meant
        EXPECT_LE(levels::TargetHardness(w, level + k), 1.3 * levels::TargetHardness(w, level + k - 1)) << level + k;
      }
    }
  }
  // Goes through every level and leaves out the intros of both worlds, because a dip in either one
  // would upset the comparison.
  for (int level = 11; level <= 2000; ++level)
    if (!levels::IntroducedAt(World::Primary, level) && !levels::IntroducedAt(World::Secondary, level)) {
      EXPECT_GT(levels::TargetHardness(World::Secondary, level), levels::TargetHardness(World::Primary, level)) << level;
    }
  // Even the hardest aim leaves the slowest seed room before the clock's last tenth.
  EXPECT_LT(levels::TargetHardness(World::Secondary, 2000), 0.7);
}

TEST(LevelGenerator, ShapesVaryWithinALevel) {
  for (World w : {World::Primary, World::Secondary}) {
    std::set<std::string> shapes;
    // Half of the 60 seeds must bring a shape of their own; the rest may repeat one.
    for (uint32_t seed = 0; seed < 60; ++seed) shapes.insert(levels::ShapeKey(Gen(w, 800, seed)));
    EXPECT_GE(shapes.size(), 30u) << levels::WorldName(w);
  }
}

// Boards only luck could finish, each refused with its reason.
TEST(LevelGenerator, ProblemsNameBoardsOnlyLuckFinishes) {
  // A full board of ones with two cells of 2, used as the base for each case. The check that it
  // has no problems ties what is found later to the change a case makes. It is not symmetric, so
  // Problems does not ask for symmetry.
  Board good{};
  for (auto& column : good) column.fill(1);
  good[3][4] = 2;
  good[2][4] = 2;
  ASSERT_TRUE(levels::Problems(good).empty()) << levels::Problems(good).front();
  struct Case {
    const char* name;
    void (*spoil)(Board&);
    const char* problem;
  };
  const Case cases[] = {
      {"a lock in a lone column of three",
       [](Board& g) {
         // Empties column 1 and leaves column 0 just the cells 0 to 2, so the lock in the middle
         // has no neighbours to the side.
         for (int y = 0; y < 9; ++y) g[1][y] = 0;
         for (int y = 3; y < 9; ++y) g[0][y] = 0;
         g[0][1] = 24;
       },
       "break the lock at (0,1)"},
      {"a cell under the star that no line clears",
       [](Board& g) {
         for (int x : {0, 1, 3, 5, 6}) g[x][0] = 0;
         g[3][1] = 0;
       },
       "clear (2,0) under the star"},
      {"a deep column under a lock", [](Board& g) { g[4][5] = 24; }, "column 4 starts with 5 empty cells"},
      {"a fifth of the board empty at the deal",
       [](Board& g) {
         // A lock at y = 3 leaves the three cells 0 to 2 of its column empty. Five such columns
         // make 15, above a fifth of 63, which is 12.6.
         for (int x : {0, 1, 2, 5, 6}) g[x][3] = 24;
       },
       "15 of 63 cells start empty"},
  };
  for (const Case& c : cases) {
    Board g = good;
    c.spoil(g);
    // A spoiled board may have several problems, so they are joined and the expected one may stand
    // anywhere among them.
    std::string all;
    for (const std::string& p : levels::Problems(g)) all += p + "; ";
    EXPECT_NE(all.find(c.problem), std::string::npos) << c.name << ": " << all;
  }
  Board locked = good;
  // The lock at y = 2 leaves the cells 0 and 1 of its column empty, hence 2.
  locked[1][2] = 24;
  EXPECT_EQ(levels::EmptyAtStart(locked), 2);
}

TEST(LevelGenerator, RefusesImpossibleRequests) {
  std::string error;
  // Levels up to 10 are made by hand and the last level is 2000, so these values lie on and beyond
  // both ends.
  for (int level : {0, 1, 10, 2001}) {
    error.clear();
    EXPECT_FALSE(levels::Generate(World::Primary, level, 0, error)) << level;
    EXPECT_NE(error.find("not generated"), std::string::npos) << error;
  }
  // Starts from a recipe the generator made itself and spoils one value at a time, so that each
  // refusal has one cause.
  levels::Recipe r = levels::RecipeFor(World::Primary, 100, 4);
  r.layered = 1;
  EXPECT_FALSE(levels::GenerateFrom(r, World::Primary, 7, error));
  EXPECT_NE(error.find("at least 2 layered cells"), std::string::npos) << error;
  // Raised again first, or the refusal for too few layered cells could hide the one for too many
  // layers.
  r.layered = 6;
  r.maxLayers = 4;
  EXPECT_FALSE(levels::GenerateFrom(r, World::Primary, 7, error));
  EXPECT_NE(error.find("1 to 3"), std::string::npos) << error;
}

TEST(LevelGenerator, SeedsStepTheDifficultyBothWays) {
  // The middle step shifts nothing. Below, the lowest and highest steps are compared on the same
  // level, where the lowest must ask for fewer layered cells.
  EXPECT_EQ(levels::DifficultyShift(levels::SeedOf(levels::kShifts / 2, 3)), 0);
  EXPECT_LT(levels::RecipeFor(World::Primary, 900, levels::SeedOf(0, 0)).layered,
            levels::RecipeFor(World::Primary, 900, levels::SeedOf(levels::kShifts - 1, 0)).layered);
}

}  // namespace
