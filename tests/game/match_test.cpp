// Match detection: the four scans and their stop rules, the line queries,
// the cross through a jewel and the choice of the line set a jewel hands on.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "board/jewel_list.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "board_texts.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "flow/ulti.h"
#include "match/game_controller.h"
#include "play_fixture.h"

namespace {

using boardtext::LevelText;
using boardtext::Sparse;

using Cells = std::vector<std::pair<int, int>>;

// Keeps the order of the list, so comparisons with the result check the order of a scan as well as
// its members.
Cells Positions(const JewelList& list) {
  Cells out;
  for (const eng::Ref<JewelObj>& j : list) {
    EXPECT_TRUE(j) << "a match list holds a destroyed jewel";
    // A destroyed jewel has already been reported by the line above; skipping it avoids reading
    // through an empty reference.
    if (j) out.emplace_back(j->X(), j->Y());
  }
  return out;
}

eng::Vec2 P(int x, int y) { return {static_cast<float>(x), static_cast<float>(y)}; }

// Ice at (2, 2) and (1, 0), a lock at (6, 3).
const std::string kScanLevel = LevelText({
    "1 1 1 1 1 1 1",
    "1 1 1 1 1 1 1",
    "1 1 1 1 1 1 1",
    "1 1 1 1 1 1 1",
    "1 1 1 1 1 1 1",
    "1 1 1 1 1 1 14",
    "1 1 15 1 1 1 1",
    "1 1 1 1 1 1 1",
    "1 15 1 1 1 1 1",
});
// Written top row first like the level, so the fifth line, "5 0 0 0 0 5 0", is row y = 4, which
// many of the cases use. M stands for a magic jewel.
const std::string kScanJewels =
    "M M 5 M M M 5\n"
    "5 5 5 5 5 5 0\n"
    "5 5 0 0 5 5 0\n"
    "5 0 5 0 5 5 0\n"
    "5 0 0 0 0 5 0\n"
    "5 5 5 0 5 5 0\n"
    "5 0 0 0 5 5 5\n"
    "5 5 5 5 5 5 5\n"
    "0 0 0 5 5 5 5\n";

}  // namespace

class MatchScan : public ::testing::Test {
 protected:
  MatchScan() : f({.mode = 0, .levelText = kScanLevel, .jewels = kScanJewels}) {}
  PlayFixture f;
};

TEST_F(MatchScan, ScansStopAtTheEdgeOwnLineEffectsAndOtherTypes) {
  enum Fn { Left, Right, Top, Bot, Row, Col };
  // The scanner is the jewel whose method is called, and pos is the cell from which the line is
  // looked for. Where they differ, the scanner asks about a line through a cell it isn't standing
  // on.
  struct Case {
    const char* what;
    std::pair<int, int> scanner;
    Fn fn;
    std::pair<int, int> pos;
    int type;
    Cells expected;
  };
  // Expected lists leave out the cell at pos. For the row through (3, 4) the left side is listed
  // from the far end, then the right: (1, 4), (2, 4), (4, 4). When (1, 4) asks about the same
  // cell, its own column ends the left scan, so just (2, 4) and (4, 4) remain. When (2, 4) asks,
  // nothing is left on that side, and the single equal jewel at (4, 4) is too few, so the row is
  // empty.
  const std::vector<Case> cases = {
      {"column 0 has nothing left", {0, 4}, Left, {0, 4}, 5, {}},
      {"row 8 has nothing above", {0, 8}, Top, {0, 8}, kMagicType, {}},
      {"two left and one right: a row of 4", {3, 4}, Row, {3, 4}, 0, {{1, 4}, {2, 4}, {4, 4}}},
      {"a lone pair is no line", {3, 6}, Row, {3, 6}, 0, {}},
      {"nearest first", {3, 6}, Left, {3, 6}, 0, {{2, 6}}},
      {"one left and one right: a row of 3, Pos not listed", {1, 4}, Row, {3, 4}, 0, {{2, 4}, {4, 4}}},
      {"the scan towards the scanner stops at its column", {1, 4}, Left, {3, 4}, 0, {{2, 4}}},
      {"the right neighbour's left scan stops at once", {2, 4}, Left, {3, 4}, 0, {}},
      {"so its row there needs two to the right", {2, 4}, Row, {3, 4}, 0, {}},
      {"ice ends the scan, even with equals beyond", {3, 2}, Left, {3, 2}, 0, {}},
      {"a lock ends a column scan", {6, 5}, Col, {6, 5}, 0, {{6, 7}, {6, 6}, {6, 4}}},
      {"the scan towards the scanner stops at its row", {6, 3}, Bot, {6, 4}, 0, {}},
      {"away from the scanner the column counts", {6, 3}, Top, {6, 4}, 0, {{6, 5}, {6, 6}, {6, 7}}},
      {"magic lines up with magic", {4, 8}, Row, {4, 8}, kMagicType, {{3, 8}, {5, 8}}},
      {"a colour never takes a magic jewel", {2, 8}, Left, {2, 8}, 5, {}},
      {"magic never takes a colour", {1, 8}, Right, {1, 8}, kMagicType, {}},
      {"another colour ends the scan", {3, 6}, Right, {3, 6}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JewelObj* s = f.JewelAt(c.scanner.first, c.scanner.second);
    ASSERT_NE(s, nullptr);
    const eng::Vec2 pos = P(c.pos.first, c.pos.second);
    JewelList got;
    switch (c.fn) {
      case Left: got = s->GetLeft(pos, c.type); break;
      case Right: got = s->GetRight(pos, c.type); break;
      case Top: got = s->GetTop(pos, c.type); break;
      case Bot: got = s->GetBot(pos, c.type); break;
      case Row: got = s->GetRow(pos, c.type, nullptr); break;
      case Col: got = s->GetCollumn(pos, c.type, nullptr); break;
    }
    EXPECT_EQ(Positions(got), c.expected);
  }
}

TEST_F(MatchScan, TheCrossRunsRowRightToLeftThenSelfThenColumnTopDown) {
  struct Case {
    const char* what;
    std::pair<int, int> jewel;
    Cells expected;
  };
  // A direction with fewer than two others adds nothing. From (1, 4) the row holds three others,
  // but the column has just (1, 5), so the column is dropped. The jewel itself follows its row and
  // comes before its column, which puts it first in the column-only case. Ice on the asking jewel
  // doesn't stop its own search, although ice on a neighbour would.
  const std::vector<Case> cases = {
      {"a plus through the jewel", {3, 4}, {{4, 4}, {2, 4}, {1, 4}, {3, 4}, {3, 6}, {3, 5}, {3, 3}, {3, 2}}},
      {"a row of 4 and a column pair: the row only", {1, 4}, {{4, 4}, {3, 4}, {2, 4}, {1, 4}}},
      {"a column only", {3, 6}, {{3, 6}, {3, 5}, {3, 4}, {3, 3}, {3, 2}}},
      {"an iced jewel still finds lines through free neighbours", {1, 0}, {{2, 0}, {0, 0}, {1, 0}}},
      {"no line: the jewel alone", {6, 8}, {{6, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JewelObj* j = f.JewelAt(c.jewel.first, c.jewel.second);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(Positions(j->getList()), c.expected);
    // The count includes the jewel itself, so a jewel without a line counts 1 and not 0.
    EXPECT_EQ(j->getListcount(), static_cast<int>(c.expected.size()));
  }
}

TEST_F(MatchScan, ListPlusReversesTheFirstListAndPutsTheBonusBetween) {
  // Four different jewels, used here just as distinct entries; their colours and places don't
  // matter to the joining.
  const eng::Ref<JewelObj> a = f.JewelAt(0, 0), b = f.JewelAt(1, 1), c = f.JewelAt(2, 2), d = f.JewelAt(3, 3);
  struct Case {
    JewelList l1, l2;
    eng::Ref<JewelObj> bonus;
    JewelList expected;
  };
  // With {a, b}, {c} and bonus d the result is b, a, d, c. Reversing the first list turns a
  // nearest-first scan to the left into left-to-right order, so that the second list can follow on
  // directly. A null bonus adds no entry, not even an empty one.
  const std::vector<Case> cases = {
      {{a, b}, {c}, d, {b, a, d, c}},
      {{a, b, c}, {}, nullptr, {c, b, a}},
      {{}, {a, b}, c, {c, a, b}},
      {{}, {}, nullptr, {}},
  };
  for (const Case& k : cases) EXPECT_EQ(Ulti::ListPlus(k.l1, k.l2, k.bonus), k.expected);
}

// ---- RuleChecker and the line set it hands on ----

namespace {

// A row A B C at (2..4, 4) and columns of two above A and above B (colour 0).
const std::string kTwoColumns = Sparse({{{2, 4}, "0"},
                                        {{3, 4}, "0"},
                                        {{4, 4}, "0"},
                                        {{2, 5}, "0"},
                                        {{2, 6}, "0"},
                                        {{3, 5}, "0"},
                                        {{3, 6}, "0"},
                                        {{0, 0}, "1"}});

std::string FullLevel() {
  return LevelText({"1 1 1 1 1 1 1", "1 1 1 1 1 1 1", "1 1 1 1 1 1 1", "1 1 1 1 1 1 1", "1 1 1 1 1 1 1",
                    "1 1 1 1 1 1 1", "1 1 1 1 1 1 1", "1 1 1 1 1 1 1", "1 1 1 1 1 1 1"});
}

// Tells which of the given cells hold a jewel now, in the order given. It doesn't tell whether
// that is still the same jewel.
Cells Remaining(PlayFixture& f, const Cells& cells) {
  Cells out;
  for (auto [x, y] : cells)
    if (f.JewelAt(x, y)) out.emplace_back(x, y);
  return out;
}

}  // namespace

TEST(MatchRuleChecker, TheLargestCrossWinsAndTiesGoToTheEarlierJewel) {
  const Cells shape{{2, 4}, {3, 4}, {4, 4}, {2, 5}, {2, 6}, {3, 5}, {3, 6}};
  struct Case {
    const char* what;
    bool rowEndChecked;
    Cells left;
  };
  // The middle jewel (3, 4) checks. Its list: (4, 4), (2, 4), itself, (3, 6), (3, 5).
  const std::vector<Case> cases = {
      // (2, 4) and the checker both cross five; (2, 4) comes first.
      {"tie between a row jewel and the checker", false, {{3, 5}, {3, 6}}},
      // An already checked jewel counts the whole list (5) and comes first of all.
      {"a checked jewel counts the list's length", true, {{2, 5}, {2, 6}, {3, 5}, {3, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayFixture f({.mode = 0, .levelText = FullLevel(), .jewels = kTwoColumns});
    f.UntilPlaying();
    // When this is false, (4, 4) counts its row of 3 and loses to (2, 4), whose row and column
    // make 5, so the column above (2, 4) goes too. When it is true, (4, 4) counts 5, the length of
    // the checker's list, and wins the tie by being first. Its own cross is still just the row, so
    // both columns stay.
    f.JewelAt(4, 4)->Checked = c.rowEndChecked;
    JewelObj* checker = f.JewelAt(3, 4);
    checker->RuleChecker();
    // Read without letting game time pass: the resolved jewels have to be gone as soon as
    // RuleChecker returns.
    EXPECT_EQ(Remaining(f, shape), c.left);
    EXPECT_TRUE(checker->Checked);
    EXPECT_NE(f.JewelAt(0, 0), nullptr);
  }
}

TEST(MatchRuleChecker, AJewelLandingAtARowEndMakesTheFullShapeAtItsOwnCell) {
  // The lander at (4, 4) crosses just the row of 3, while (3, 4) crosses that row and the two
  // jewels above it, 5 in all. The middle jewel's larger set is the one resolved, but the new
  // jewel belongs at the lander's cell.
  const std::string jewels = Sparse({{{2, 4}, "0"}, {{3, 4}, "0"}, {{4, 4}, "0"}, {{3, 5}, "0"}, {{3, 6}, "0"},
                                     {{4, 3}, "1"}, {{0, 0}, "1"}});
  PlayFixture f({.mode = 0, .levelText = FullLevel(), .jewels = jewels});
  f.UntilPlaying();
  JewelObj* lander = f.JewelAt(4, 4);
  lander->RuleChecker();
  EXPECT_TRUE(Remaining(f, {{2, 4}, {3, 4}, {4, 4}, {3, 5}, {3, 6}}).empty()) << "the middle jewel's L is resolved";
  // The five cells are empty straight after the check; the jewel made from them is looked for
  // after this delay.
  f.Seconds(0.45);
  JewelObj* made = f.JewelAt(4, 4);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->jewel.JewelType, kMagicType) << "five make a magic jewel where the lander stood";
}

TEST(MatchRuleChecker, NoLineChangesNothing) {
  PlayFixture f({.mode = 0, .levelText = FullLevel(), .jewels = kTwoColumns});
  f.UntilPlaying();
  JewelObj* alone = f.JewelAt(0, 0);
  alone->RuleChecker();
  EXPECT_FALSE(alone->Checked);
  EXPECT_EQ(f.JewelAt(0, 0), alone);
  // The row of colour 0 was lying ready the whole time. It stays because the check looks at lines
  // of the asking jewel, not at the rest of the board.
  EXPECT_EQ(Remaining(f, {{2, 4}, {3, 4}, {4, 4}}).size(), 3u);
}

TEST(MatchRuleChecker, TheStarOnlyAsksForTheWin) {
  struct Case {
    std::pair<int, int> at;
    int state;
  };
  // The same star on two rows: on the bottom row the check wins the game, on row 5 play goes on.
  for (const Case& c : {Case{{3, 0}, WIN}, Case{{3, 5}, PLAYING}}) {
    SCOPED_TRACE(std::to_string(c.at.second));
    // The star's would-be colour 0 has a full row beside it: it must still not match.
    PlayFixture f({.mode = 1,
                   .levelText = FullLevel(),
                   .jewels = Sparse({{c.at, "0"},
                                     {{c.at.first - 1, c.at.second}, "0"},
                                     {{c.at.first + 1, c.at.second}, "0"},
                                     {{0, 8}, "1"}})});
    f.UntilPlaying();
    // Held as a Ref, which turns empty if the jewel is destroyed, so the code after the win can
    // test it before use.
    const eng::Ref<JewelObj> star = f.JewelAt(c.at.first, c.at.second);
    // The board text lays the star as an ordinary jewel of colour 0; it becomes the star through
    // its type together with the controller's JewelStar.
    star->jewel.JewelType = kStarType;
    GameController::action(TestEngine()).JewelStar = star;
    star->RuleChecker();
    EXPECT_EQ(GameController::action(TestEngine()).GameState, c.state);
    if (star) {
      EXPECT_FALSE(star->Checked);
    }
    EXPECT_NE(f.JewelAt(c.at.first - 1, c.at.second), nullptr) << "the star never resolves a line";
  }
}
