// The rules over a value board, built from a level text and a jewel layout
// without an engine or a scene: the line scan, the fall target, the move
// finder and the deal.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/deal_rules.h"
#include "board/grib_manager.h"
#include "board/jewel_layout.h"
#include "board/value_board.h"
#include "board_texts.h"
#include "core/game_enums.h"
#include "engine/random.h"
#include "flow/fall_rules.h"
#include "flow/move_build_rules.h"
#include "flow/move_rules.h"
#include "match/line_rules.h"

namespace {

using boardtext::Level;
using boardtext::Sparse;
using boardtext::Tokens;

// Checks the board rules as plain calls on a ValueBoard. Each test builds its boards with Make,
// which lays a jewel text over a parsed level text, then calls one or two rules and compares the
// returned cells, counts or colours with values worked out by hand. Cells are addressed slot[x][y]
// with row 0 at the bottom. The deal and build tests also hand over a seeded eng::Random, so a run
// can be repeated draw by draw. AnyLine and the hand replay of the draws judge the results without
// using the rules under test.
ValueBoard Make(const std::string& level, const std::string& jewels) {
  std::string error;
  const std::optional<Grid<int>> codes = GribManager::ParseLevel(level, error);
  // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
  // void. A bad text is recorded with the parser's message, and the test goes on with a
  // value-initialized grid.
  EXPECT_TRUE(codes) << error;
  ValueBoard b = ValueBoard::FromCodes(codes.value_or(Grid<int>{}));
  Grid<JewelLayoutToken> tokens{};
  EXPECT_TRUE(ParseJewelLayout(jewels, tokens, error)) << error;
  // Only cells whose token holds a jewel are written; the others keep what FromCodes gave them.
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (tokens[x][y].jewel) {
        b.slot[x][y].jewel = tokens[x][y].type;
        b.slot[x][y].power = tokens[x][y].power;
      }
  return b;
}

// Gives a braced list a concrete type, since EXPECT_EQ cannot deduce one from bare braces.
std::vector<BoardPos> P(std::initializer_list<BoardPos> l) { return l; }

// ---- line scan -------------------------------------------------------------

TEST(LineRules, LinesThroughAPosition) {
  // The codes override single cells of the level as {x, y, code}. The lines are sought at the cell
  // named at, while scanner is a second cell that the run may not use. {9, 9} shares no row or
  // column with (2, 0), so it has no influence there.
  struct Case {
    const char* what;
    std::vector<std::tuple<int, int, int>> codes;
    Tokens jewels;
    BoardPos scanner, at;
    std::vector<BoardPos> column, row;
  };
  // Each case seeks colour 0 at (2, 0). In the first, (1, 0) and (3, 0) hold 0 and (4, 0) holds 1,
  // so the run takes one jewel on either side. The cell itself is not listed, which is why two
  // neighbours already make a line of three and one neighbour gives an empty list.
  const Case cases[] = {
      {"a row of two beside the cell, left to right", {}, {{{1, 0}, "0"}, {{3, 0}, "0"}, {{4, 0}, "1"}}, {9, 9}, {2, 0},
       {}, P({{1, 0}, {3, 0}})},
      {"a lone neighbour makes no line", {}, {{{1, 0}, "0"}, {{3, 0}, "1"}}, {9, 9}, {2, 0}, {}, {}},
      {"a column from the top down, and the row beside it", {},
       {{{2, 1}, "0"}, {{2, 2}, "0"}, {{2, 3}, "0"}, {{0, 0}, "0"}, {{1, 0}, "0"}}, {9, 9}, {2, 0},
       P({{2, 3}, {2, 2}, {2, 1}}), P({{1, 0}, {0, 0}})},
      {"ice stops the run", {{1, 0, 15}}, {{{0, 0}, "0"}, {{1, 0}, "0"}, {{3, 0}, "0"}}, {9, 9}, {2, 0}, {}, {}},
      {"a lock stops it too", {{3, 0, 14}}, {{{1, 0}, "0"}, {{3, 0}, "0"}, {{4, 0}, "0"}}, {9, 9}, {2, 0}, {}, {}},
      {"a hole in the outline stops it", {{3, 0, 0}}, {{{1, 0}, "0"}, {{4, 0}, "0"}, {{5, 0}, "0"}}, {9, 9}, {2, 0},
       {}, {}},
      {"the scanner's own column is the swap partner's cell", {},
       {{{0, 0}, "0"}, {{1, 0}, "0"}, {{3, 0}, "0"}}, {3, 0}, {2, 0}, {}, P({{1, 0}, {0, 0}})},
      {"other colours and powers: the colour decides", {}, {{{1, 0}, "0b"}, {{3, 0}, "0r"}, {{4, 0}, "M"}}, {9, 9},
       {2, 0}, {}, P({{1, 0}, {3, 0}})},
  };
  for (const Case& c : cases) {
    const ValueBoard b = Make(Level(c.codes), Sparse(c.jewels));
    // No case puts a jewel at (2, 0), so the colour sought has to be passed as the last argument.
    const rules::Lines l = rules::LinesAt(b, c.scanner, c.at, 0);
    // The column is compared as a vector, so its order from the top down is part of the check.
    EXPECT_EQ(l.column, c.column) << c.what;
    // The row comes out left to right when both sides have jewels; from the
    // cell outwards when only one side has.
    std::set<std::pair<int, int>> got, want;
    // The positions are copied into pairs because std::pair brings the ordering that std::set
    // needs.
    for (const BoardPos p : l.row) got.insert({p.x, p.y});
    for (const BoardPos p : c.row) want.insert({p.x, p.y});
    EXPECT_EQ(got, want) << c.what;
  }
}

TEST(LineRules, RowOrderIsLeftToRightAndCountHoldsTheJewel) {
  const ValueBoard b = Make(Level(), Sparse({{{0, 4}, "2"}, {{1, 4}, "2"}, {{3, 4}, "2"}, {{4, 4}, "2"}}));
  // The scanner at (2, 5) stands above the tested cell, so it cuts nothing from row 4.
  const rules::Lines l = rules::LinesAt(b, {2, 5}, {2, 4}, 2);
  EXPECT_EQ(l.row, P({{0, 4}, {1, 4}, {3, 4}, {4, 4}}));
  // The row lists four jewels and leaves out (2, 4); Count adds the jewel meant for that cell, 4 +
  // 1 = 5.
  EXPECT_EQ(l.Count(), 5);
}

// ---- fall ------------------------------------------------------------------

TEST(FallRules, WhereAJewelComesToRest) {
  // The falling jewel is in column 3 throughout, from row y to row target. Equal values mean that
  // it stays.
  struct Case {
    const char* what;
    std::vector<std::tuple<int, int, int>> codes;
    Tokens jewels;
    int y, target;
  };
  // A jewel below is a support only if it cannot fall itself. With rows 0 to 2 filled, the one
  // from row 5 rests at 3; with a lone jewel at row 3 the answer is 0 and not 4, because that
  // jewel leaves first. Holes at rows 1 and 2 are passed over, but a lock at row 2 gives 3 even
  // though rows 0 and 1 are free.
  const Case cases[] = {
      {"to the bottom of an empty column", {}, {{{3, 5}, "0"}}, 5, 0},
      {"onto a settled column", {}, {{{3, 0}, "1"}, {{3, 1}, "2"}, {{3, 2}, "1"}, {{3, 5}, "0"}}, 5, 3},
      {"past a jewel with a gap under it: the pass from the bottom moves that one first", {},
       {{{3, 3}, "1"}, {{3, 5}, "0"}}, 5, 0},
      {"through a hole in the outline", {{3, 1, 0}, {3, 2, 0}}, {{{3, 5}, "0"}}, 5, 0},
      {"never through a lock", {{3, 2, 14}}, {{{3, 2}, "1"}, {{3, 5}, "0"}}, 5, 3},
      {"stays when nothing is free below", {}, {{{3, 0}, "1"}, {{3, 1}, "0"}}, 1, 1},
      {"the bottom row stays", {}, {{{3, 0}, "0"}}, 0, 0},
  };
  for (const Case& c : cases) {
    const ValueBoard b = Make(Level(c.codes), Sparse(c.jewels));
    EXPECT_EQ(rules::FallTarget(b, 3, c.y), c.target) << c.what;
  }
}

TEST(FallRules, RefillStartsAboveTheHighestLock) {
  const ValueBoard b = Make(Level({{2, 1, 14}, {2, 4, 24}, {5, 0, 0}}), Sparse({{{2, 1}, "0"}, {{2, 4}, "1"}}));
  // Column 2 has locks at rows 1 and 4. The higher one decides, so refilling starts at 4 + 1 = 5,
  // and rows 2 and 3 are left out although they are empty. Column 0 has no lock and starts at 0.
  EXPECT_EQ(rules::HighestLock(b, 2), 4);
  EXPECT_EQ(rules::FirstRefillRow(b, 2), 5);
  EXPECT_EQ(rules::FirstRefillRow(b, 0), 0);
  EXPECT_TRUE(rules::NeedsRefill(b, 2, 5));
  EXPECT_FALSE(rules::NeedsRefill(b, 2, 4)) << "holds a jewel";
  EXPECT_FALSE(rules::NeedsRefill(b, 5, 0)) << "a hole";
}

// ---- move finder -----------------------------------------------------------

TEST(MoveRules, FindsTheFirstMoveInBoardOrder) {
  // Two moves: a 0 at (5,1) makes a row at (5,0); a 1 at (1,3) makes a column
  // at (0,3). The finder goes by the mover's cell, column 1 before column 5,
  // and names the mover first.
  boardtext::Layout layout;
  // The layout starts from a filler without a move, which the next test checks, so the moves come
  // from the cells set here.
  layout.Set(3, 0, "0").Set(4, 0, "0").Set(5, 1, "0");
  layout.Set(0, 1, "1").Set(0, 2, "1").Set(1, 3, "1");
  const ValueBoard b = Make(Level(), layout.Text());
  const std::optional<rules::MovePair> m = rules::FindMove(b);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->a, (BoardPos{1, 3}));
  EXPECT_EQ(m->b, (BoardPos{0, 3}));
}

TEST(MoveRules, NoMoveOnTheFillerAndWhatMakesOne) {
  EXPECT_FALSE(rules::HasMove(Make(Level(), boardtext::Layout().Text())));

  // A magic jewel is a move with any neighbour...
  EXPECT_TRUE(rules::HasMove(Make(Level(), boardtext::Layout().Set(3, 3, "M").Text())));
  // ...but never with the star, in either order.
  ValueBoard starAndMagic = Make(Level(), Sparse({{{3, 3}, "M"}}));
  // Sparse leaves the other cells empty, so the star is the magic jewel's only neighbour and no
  // other swap can make the answer true.
  starAndMagic.slot[3][4].jewel = kStarType;
  EXPECT_FALSE(rules::HasMove(starAndMagic));

  // An iced jewel does not move, and a neighbour under ice is no partner.
  boardtext::Layout line;
  // Swapping (5, 1) with (5, 0) below it completes row 0 from column 3 to 5. The checks that
  // follow put ice first on the mover and then on its partner, and either one is enough to take
  // the move away.
  line.Set(3, 0, "0").Set(4, 0, "0").Set(5, 1, "0");
  EXPECT_TRUE(rules::HasMove(Make(Level(), line.Text())));
  EXPECT_FALSE(rules::HasMove(Make(Level({{5, 1, 15}}), line.Text())));
  EXPECT_FALSE(rules::HasMove(Make(Level({{5, 0, 15}}), line.Text())));
  // An empty cell offers no swap, whatever it would line up.
  EXPECT_FALSE(rules::HasMove(Make(Level(), Sparse({{{3, 0}, "0"}, {{4, 0}, "0"}, {{6, 0}, "0"}}))));
}

TEST(MoveRules, NeighboursInTheFindersOrder) {
  // The board holds no jewel, so the list depends on the cells alone; whether a swap is of use is
  // decided elsewhere.
  const ValueBoard b = Make(Level({{3, 2, 15}}), Sparse({}));
  EXPECT_EQ(rules::SwapNeighbours(b, 3, 3), P({{3, 4}, {4, 3}, {2, 3}})) << "up, down (iced: left out), right, left";
  // In the corner, down and left fall off the board, which leaves up and right.
  EXPECT_EQ(rules::SwapNeighbours(b, 0, 0), P({{0, 1}, {1, 0}}));
}

// ---- deal ------------------------------------------------------------------

bool AnyLine(const ValueBoard& b) {
  // Looking only right and up from each cell is enough, because a run of three is found from its
  // leftmost or lowest cell.
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      const int c = b.slot[x][y].jewel;
      // Without this, three empty cells in a row would count as a line.
      if (c == kNoJewel) continue;
      // The bound is tested first, so slot[x + 2] is read only when that column exists.
      if (x + 2 < kColumns && b.slot[x + 1][y].jewel == c && b.slot[x + 2][y].jewel == c) return true;
      if (y + 2 < kRows && b.slot[x][y + 1].jewel == c && b.slot[x][y + 2].jewel == c) return true;
    }
  return false;
}

TEST(DealRules, FillsEveryEmptyCellWithoutALine) {
  for (const int colours : {6, 7})
    for (uint64_t seed = 1; seed <= 40; ++seed) {
      ValueBoard b = Make(Level({{0, 0, 0}, {6, 8, 0}, {3, 4, 0}}), Sparse({}));
      eng::Random random(seed);
      const std::vector<rules::Dealt> dealt = rules::Deal(b, colours, random);
      // The board has 63 cells and this level takes out three as holes, 63 - 3 = 60. With no lock
      // in it, nothing else may be left undealt.
      EXPECT_EQ(dealt.size(), 60u);
      EXPECT_FALSE(AnyLine(b)) << "seed " << seed;
      for (const rules::Dealt& d : dealt) {
        EXPECT_GE(d.type, 0);
        EXPECT_LT(d.type, colours);
      }
      EXPECT_FALSE(b.HasJewel(3, 4)) << "a hole gets no jewel";
    }
}

TEST(DealRules, OrderAndDrawsAreTheGamesAndLocksKeepWhatIsBelow) {
  // Column by column from the left, each from its start row up; below a lock
  // nothing is dealt, and a jewel already standing (the star) stays.
  ValueBoard b = Make(Level({{2, 3, 14}}), Sparse({}));
  // The star is put into the slot before the deal, so Deal meets an occupied cell at the top of
  // column 5.
  b.slot[5][8].jewel = kStarType;
  eng::Random random(7);
  const std::vector<rules::Dealt> dealt = rules::Deal(b, 6, random);
  ASSERT_FALSE(dealt.empty());
  for (size_t i = 1; i < dealt.size(); ++i) {
    const BoardPos a = dealt[i - 1].at, c = dealt[i].at;
    // The order is strict, so this also shows that no cell was dealt twice.
    EXPECT_TRUE(a.x < c.x || (a.x == c.x && a.y < c.y));
  }
  for (int y = 0; y < 3; ++y) EXPECT_FALSE(b.HasJewel(2, y)) << "under the lock, row " << y;
  EXPECT_TRUE(b.HasJewel(2, 3)) << "the locked cell itself is dealt";
  EXPECT_EQ(b.slot[5][8].jewel, kStarType);
  // Rows 0 to 2 under the lock and the star's cell are left out: 63 - 3 - 1 = 59.
  EXPECT_EQ(dealt.size(), 63u - 3u - 1u);

  // The same seed deals the same board, and each colour is the first draw
  // that makes no line: replaying the draws by hand gives the same colours.
  ValueBoard again = Make(Level({{2, 3, 14}}), Sparse({}));
  again.slot[5][8].jewel = kStarType;
  // The replay relies on Deal taking nothing but Range(0, 6) from the source. One draw more or
  // less would shift the colours that follow.
  eng::Random replay(7);
  ValueBoard byHand = again;
  for (const rules::Dealt& d : dealt) {
    int c = replay.Range(0, 6);
    // Only left and down are looked at, since the deal goes by columns from the left and upwards,
    // and the star standing ahead is no dealt colour. One colour at most is ruled out from the
    // left and one from below, so with six colours the redraw loop finds another.
    auto lined = [&](int colour) {
      const auto same = [&](int x, int y) { return byHand.HasJewel(x, y) && byHand.at(x, y).jewel == colour; };
      return (d.at.x >= 2 && same(d.at.x - 1, d.at.y) && same(d.at.x - 2, d.at.y)) ||
             (d.at.y >= 2 && same(d.at.x, d.at.y - 1) && same(d.at.x, d.at.y - 2));
    };
    while (lined(c)) c = replay.Range(0, 6);
    EXPECT_EQ(d.type, c) << "at " << d.at.x << "," << d.at.y;
    // The hand board has to grow with the deal, because later cells are judged against this one.
    byHand.slot[d.at.x][d.at.y].jewel = c;
  }
}

TEST(DealRules, ColourZeroWhenEveryDrawWouldLine) {
  // One colour only, and two of it to the left: every draw lines up.
  ValueBoard b = Make(Level(), Sparse({{{0, 0}, "0"}, {{1, 0}, "0"}}));
  eng::Random random(3);
  // Colour 0 is the only one to draw and it always lines up with (0, 0) and (1, 0). DealColour
  // therefore has to stop drawing at some point, and 0 is its answer even though it makes a line.
  EXPECT_EQ(rules::DealColour(b, 2, 0, 1, random), 0);
}

// ---- a move built when the deal gives up ------------------------------------

std::vector<std::tuple<int, int, int>> Plain(std::initializer_list<std::pair<int, int>> cells, int code = 1) {
  // Gives the listed cells one common code. Together with a base code of 0 in Level, the rest of
  // the board is holes and the list alone is the shape.
  std::vector<std::tuple<int, int, int>> out;
  for (const auto& [x, y] : cells) out.emplace_back(x, y, code);
  return out;
}

TEST(MoveBuildRules, BuildsAMoveWhereTheShapeHoldsOneAndNowhereElse) {
  struct Case {
    const char* what;
    std::string level;
    std::string jewels;  // empty: dealt
    bool holdsMove;
    // Upper bound for the cells BuildMove may recolour, 0 where no move can exist.
    size_t maxRecolours;
  };
  // A move needs three cells in line and a fourth that can bring in the missing jewel. In the
  // four-cell column, colours a a b a from the bottom become a a a b when the upper two swap.
  // Three cells in a row only trade places among themselves, a 2x2 block has no three in line, and
  // a lock on the fourth cell keeps its jewel from moving.
  const Case cases[] = {
      {"a four-cell column", Level(Plain({{4, 2}, {4, 3}, {4, 4}, {4, 5}}), 0), "", true, 2},
      {"a row of four", Level(Plain({{1, 6}, {2, 6}, {3, 6}, {4, 6}}), 0), "", true, 2},
      {"a full board without a move", Level(), boardtext::Layout().Text(), true, 2},
      {"a 2x2 block", Level(Plain({{3, 3}, {4, 3}, {3, 4}, {4, 4}}), 0), "", false, 0},
      {"a single row of three", Level(Plain({{2, 0}, {3, 0}, {4, 0}}), 0), "", false, 0},
      {"islands too small for a move",
       Level(Plain({{0, 0}, {1, 0}, {0, 1}, {1, 1}, {3, 0}, {4, 0}, {6, 4}, {6, 5}, {3, 7}, {4, 7}, {3, 8}}), 0), "",
       false, 0},
      {"a four-cell column with a lock at its top",
       Level({{4, 2, 1}, {4, 3, 1}, {4, 4, 1}, {4, 5, 14}}, 0), "", false, 0},
      {"a locked board", Level({}, 14), "", false, 0},
  };
  for (const Case& c : cases)
    for (const int colours : {6, 7})
      for (uint64_t seed = 1; seed <= 20; ++seed) {
        // Adds the case, the number of colours and the seed to each failure message inside the
        // loops.
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(colours) + " colours, seed " + std::to_string(seed));
        ValueBoard b = Make(c.level, c.jewels.empty() ? Sparse({}) : c.jewels);
        eng::Random random(seed);
        if (c.jewels.empty()) rules::Deal(b, colours, random);
        if (rules::HasMove(b)) continue;  // the deal found one: nothing to build
        // A full copy, because BuildMove changes the board in place and the recoloured cells are
        // found by comparing the two.
        const ValueBoard before = b;
        const std::optional<std::vector<rules::Dealt>> built = rules::BuildMove(b, colours, random);
        // A fatal check, since the lines below depend on it; one failure ends the test and not
        // just this seed.
        ASSERT_EQ(built.has_value(), c.holdsMove);
        if (!built) {
          EXPECT_FALSE(rules::HasMove(b));
          continue;
        }
        EXPECT_TRUE(rules::HasMove(b));
        // The built move must still be waiting for the player's swap, so recolouring may not
        // complete a line by itself.
        EXPECT_FALSE(AnyLine(b)) << "a ready-made line";
        EXPECT_GE(built->size(), 1u);
        EXPECT_LE(built->size(), c.maxRecolours);
        size_t changed = 0;
        for (int x = 0; x < kColumns; ++x)
          for (int y = 0; y < kRows; ++y)
            if (b.slot[x][y].jewel != before.slot[x][y].jewel) {
              ++changed;
              EXPECT_EQ(before.slot[x][y].cellEffect, kNoOverlay) << "a jewel under an overlay was recoloured";
              EXPECT_GE(b.slot[x][y].jewel, 0);
              EXPECT_LT(b.slot[x][y].jewel, colours);
            }
        // A returned entry that changed no colour, or a cell named twice, would make the two
        // counts differ.
        EXPECT_EQ(changed, built->size()) << "the recolours returned are the ones made";
      }
}

TEST(MoveBuildRules, DrawsFromTheSeededSource) {
  std::set<std::vector<int>> boards;
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    ValueBoard b = Make(boardtext::Level(), boardtext::Layout().Text());
    eng::Random random(seed);
    ASSERT_TRUE(rules::BuildMove(b, 6, random));
    // A second board with the same filler and the same seed, so any difference between the two
    // comes from a source other than the seeded one.
    ValueBoard again = Make(boardtext::Level(), boardtext::Layout().Text());
    eng::Random replay(seed);
    ASSERT_TRUE(rules::BuildMove(again, 6, replay));
    // The colours are flattened column by column into a vector, which std::set can order and
    // compare as one board.
    std::vector<int> cells;
    for (int x = 0; x < kColumns; ++x)
      for (int y = 0; y < kRows; ++y) {
        EXPECT_EQ(b.slot[x][y].jewel, again.slot[x][y].jewel) << "the same seed builds the same move";
        cells.push_back(b.slot[x][y].jewel);
      }
    boards.insert(cells);
  }
  // The set drops equal boards, so a size above 1 proves that the seed has an influence on the
  // move.
  EXPECT_GT(boards.size(), 1u) << "every seed builds the same move";
}

}  // namespace
