// Jewels on the board: the deal, start rows under locks, colours, re-deals,
// refill and special jewels, showing, and fixed layouts.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "board/cell_obj.h"
#include "board/grib_manager.h"
#include "board/jewel_layout.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "board_texts.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/sprite_renderer.h"
#include "flow/supporter.h"
#include "flow/timer.h"
#include "match/game_controller.h"
#include "play_fixture.h"

namespace {

using boardtext::LevelText;

// Builds a level text in which each of the 63 positions has the same cell code. "1" gives a full
// board of plain cells and "0" a board with no cells.
std::string FullBoard(const char* code = "1") {
  const std::string row = std::string(code) + " " + code + " " + code + " " + code + " " + code + " " + code + " " + code;
  std::array<const char*, kRows> rows{};
  // The row entries share one pointer into the local string, which is enough because LevelText has
  // built its result before that string goes out of scope.
  rows.fill(row.c_str());
  return LevelText(rows);
}

// The board with colour (x + y) mod 6: no line and no move anywhere.
std::string Diagonal(const std::vector<std::pair<std::pair<int, int>, std::string>>& changes = {}) {
  Grid<std::string> t{};
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) t[x][y] = std::to_string((x + y) % 6);
  // Tokens go in unchecked, so a test can also build faulty text: "" leaves its line one token
  // short, and "1 2" makes it one token too long.
  for (const auto& [pos, token] : changes) t[pos.first][pos.second] = token;
  std::string out;
  // The top row is written first, so y = 8 becomes the first line of the text and y = 0 the last.
  for (int y = kRows - 1; y >= 0; --y) {
    for (int x = 0; x < kColumns; ++x) out += t[x][y] + (x + 1 < kColumns ? " " : "\n");
  }
  return out;
}

JewelSpawner& Spawner() { return JewelSpawner::spawn(TestEngine()); }

// Drives frames until the board is dealt, for at most 600 frames, or 10 s at 60 a second. The
// ASSERT needs a void function and leaves only this helper when it fails, so the calling test
// carries on after the failure is recorded.
void UntilDealt(PlayFixture& f) {
  for (int i = 0; i < 600 && !JewelLayoutReady(TestEngine()); ++i) f.Frames(1);
  ASSERT_TRUE(JewelLayoutReady(TestEngine())) << "the board was not dealt within 10 s";
}

// An empty position reads as -1, which no jewel type tested here uses. AnyLine and SwapIsMove take
// any negative value as "no jewel".
int TypeAt(PlayFixture& f, int x, int y) {
  const JewelObj* j = f.JewelAt(x, y);
  return j ? j->jewel.JewelType : -1;
}

// Copies the types by value, so a copy taken before an operation can be compared with a later one
// to show that nothing changed.
Grid<int> Types(PlayFixture& f) {
  Grid<int> out{};
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) out[x][y] = TypeAt(f, x, y);
  return out;
}

// Looks only to the right and upwards from each position. That is enough, since a run of three is
// found from its leftmost or lowest jewel. Cell effects are ignored here, unlike in LineThrough.
bool AnyLine(const Grid<int>& t) {
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      const int c = t[x][y];
      // Empty positions share the value -1, so without this test three gaps in a row would count
      // as a line. The star forms no line either.
      if (c < 0 || c == kStarType) continue;
      if (x + 2 < kColumns && t[x + 1][y] == c && t[x + 2][y] == c) return true;
      if (y + 2 < kRows && t[x][y + 1] == c && t[x][y + 2] == c) return true;
    }
  return false;
}

// Independent of the move finder: swap two neighbours and look for a line.
struct TypeBoard {
  // Holds -1 where there is no jewel, as TypeAt gives it.
  Grid<int> type{};
  // True only for a cell that exists and has no effect on it. Holes and cells under a lock or ice
  // are false, and their jewels neither swap nor extend a line.
  Grid<bool> free{};
};

TypeBoard Snapshot(PlayFixture& f) {
  TypeBoard b;
  b.type = Types(f);
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      const CellObj* c = f.CellAt(x, y);
      b.free[x][y] = c && c->cell.CellEffect == 0;
    }
  return b;
}

// Counts the run through (x, y) along the row, then along the column, starting at 1 for the jewel
// itself. With equal colours at x = 0, 1 and 2, a call for x = 1 adds one on each side and reaches
// 3. The centre is not checked, so the caller must pass a free position that holds a jewel.
bool LineThrough(const TypeBoard& b, int x, int y) {
  const int c = b.type[x][y];
  // The bounds test comes first, so the loops below stop at the board's edge before they index the
  // grids.
  auto same = [&](int px, int py) { return OnBoard(px, py) && b.free[px][py] && b.type[px][py] == c; };
  int run = 1;
  for (int i = x - 1; same(i, y); --i) ++run;
  for (int i = x + 1; same(i, y); ++i) ++run;
  if (run >= 3) return true;
  run = 1;
  for (int i = y - 1; same(x, i); --i) ++run;
  for (int i = y + 1; same(x, i); ++i) ++run;
  return run >= 3;
}

// Takes the board by value, so the trial swap below changes only a copy and the caller can go on
// testing other pairs on the same snapshot.
bool SwapIsMove(TypeBoard b, int ax, int ay, int bx, int by) {
  // Only the second position may lie off the board, which lets AnyMove pass x + 1 or y + 1 without
  // a check. The first must be valid because it is used as an index at once.
  if (!OnBoard(bx, by) || !b.free[ax][ay] || !b.free[bx][by] || b.type[ax][ay] < 0 || b.type[bx][by] < 0) return false;
  const int s = b.type[ax][ay], t = b.type[bx][by];
  // This has to come before the general magic rule, which would otherwise accept a magic jewel
  // swapped with the star.
  if ((s == kMagicType && t == kStarType) || (s == kStarType && t == kMagicType)) return false;
  if (s == kMagicType || t == kMagicType) return true;
  std::swap(b.type[ax][ay], b.type[bx][by]);
  // Both ends are tested, because either of the two jewels may complete a line at its new place.
  return LineThrough(b, ax, ay) || LineThrough(b, bx, by);
}

// Trying the right and upper neighbour of each position visits each adjacent pair once. A left or
// lower neighbour is covered when the loop stands on that other jewel.
bool AnyMove(const TypeBoard& b) {
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (SwapIsMove(b, x, y, x + 1, y) || SwapIsMove(b, x, y, x, y + 1)) return true;
  return false;
}

// The picture is the jewel's first child. The tests read its localScale.x to tell a shown jewel
// (1) from a hidden one (0).
eng::Entity* PictureOf(const JewelObj& j) { return j.entity().child(0); }

eng::Animation* PictureAnim(const JewelObj& j) {
  eng::Entity* pic = PictureOf(j);
  return pic ? pic->Get<eng::Animation>() : nullptr;
}

// Counts the whole subtree below e, without e itself. Comparing a jewel with its template this way
// reveals an added power mark without knowing how the mark is built.
int Descendants(const eng::Entity& e) {
  int n = 0;
  for (const eng::Entity* c : e.children()) n += 1 + Descendants(*c);
  return n;
}

// Turns a jewel already on the board into the star. The type and the controller's JewelStar are
// both set so that code looking at either one sees the same star. The picture is left as it was.
JewelObj* MakeStar(PlayFixture& f, int x, int y) {
  JewelObj* star = f.JewelAt(x, y);
  star->jewel.JewelType = kStarType;
  GameController::action(TestEngine()).JewelStar = star;
  return star;
}

}  // namespace

// ---- The deal ----

TEST(JewelDeal, EveryDealHasNoLineAMoveAndTheColoursOfItsMode) {
  struct Case {
    int mode;
    int colours;
  };
  // Modes 1 and 10 are expected to deal six colours, 0 to 5, and mode 0 a seventh.
  for (const Case c : {Case{1, 6}, Case{10, 6}, Case{0, 7}}) {
    // Collected over the eight seeds of a mode, since a single deal need not contain each colour.
    std::set<int> seen;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE("mode " + std::to_string(c.mode) + " seed " + std::to_string(seed));
      // An empty jewel layout leaves the board to the random deal, which is what this test
      // examines.
      PlayFixture f({.mode = c.mode, .seed = seed, .levelText = FullBoard(), .jewels = {}});
      UntilDealt(f);
      EXPECT_EQ(JewelSpawner::spawn(TestEngine()).ColourCount(), c.colours);
      const TypeBoard b = Snapshot(f);
      for (int x = 0; x < kColumns; ++x)
        for (int y = 0; y < kRows; ++y) {
          // Stops the test on an empty position, because the lines below dereference the jewel
          // there.
          ASSERT_GE(b.type[x][y], 0) << "no jewel at " << x << "," << y;
          EXPECT_LT(b.type[x][y], c.colours);
          seen.insert(b.type[x][y]);
          EXPECT_EQ(Spawner().JewelGrib[x][y], &f.JewelAt(x, y)->entity()) << "the grids disagree";
          EXPECT_EQ(f.JewelAt(x, y)->jewel.JewelPosition, eng::Vec2(static_cast<float>(x), static_cast<float>(y)));
        }
      EXPECT_FALSE(AnyLine(b.type));
      EXPECT_TRUE(AnyMove(b));
      const Supporter& sp = Supporter::sp(TestEngine());
      EXPECT_FALSE(sp.isNomove);
      ASSERT_TRUE(sp.AvaiableObj[0] && sp.AvaiableObj[1]);
      // The hint is checked against the test's own move rule, so a fault in the game's move finder
      // cannot confirm itself.
      EXPECT_TRUE(SwapIsMove(b, static_cast<int>(sp.AvaiableMove[0].x), static_cast<int>(sp.AvaiableMove[0].y),
                             static_cast<int>(sp.AvaiableMove[1].x), static_cast<int>(sp.AvaiableMove[1].y)))
          << "the hint pair is not a move";
    }
    EXPECT_EQ(static_cast<int>(seen.size()), c.colours) << "mode " << c.mode;
  }
}

TEST(JewelDeal, ColumnsAreDealtFromTheirHighestLockUp) {
  // Column by column: none; lock at 5; lock at 0; locks at 2 and 6; lock at 8;
  // holes at 0, 1, 6 and a lock at 3; ice only (ice does not hold jewels back).
  const std::string level = LevelText({
      "1 1 1 1 14 1 1",
      "1 1 1 1 1 1 1",
      "1 1 1 14 1 0 1",
      "1 14 1 1 1 1 1",
      "1 1 1 1 1 1 15",
      "1 1 1 1 1 14 1",
      "1 1 1 14 1 1 1",
      "1 1 1 1 1 0 1",
      "1 1 14 1 1 0 1",
  });
  // The lowest row that gets a jewel in each column. The lock's own cell is included: column 3 has
  // locks at 2 and 6 and starts at 6, and column 4 gets a single jewel at row 8. A lock at row 0,
  // as in column 2, gives the same start as no lock.
  constexpr std::array<int, kColumns> kStart{0, 5, 0, 6, 8, 3, 0};
  for (uint64_t seed : {3u, 11u}) {
    PlayFixture f({.mode = 1, .seed = seed, .levelText = level, .jewels = {}});
    UntilDealt(f);
    for (int x = 0; x < kColumns; ++x) {
      EXPECT_EQ(JewelSpawner::spawn(TestEngine()).StartRow(x), kStart[x]) << "column " << x;
      for (int y = 0; y < kRows; ++y) {
        // Being above the start row is not enough: column 5 starts at 3, yet its hole at row 6
        // must stay empty.
        const bool expected = f.CellAt(x, y) && y >= kStart[x];
        EXPECT_EQ(f.JewelAt(x, y) != nullptr, expected) << "cell " << x << "," << y << " seed " << seed;
      }
    }
  }
}

TEST(JewelDeal, RandomColourAvoidsLinesWithTheLeftAndLowerJewels) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::pair<int, int>, std::string>> jewels;
    int x, y;
    // Colours that must never be drawn at (x, y). The others of the six must each turn up, so an
    // empty set also checks that nothing is excluded needlessly.
    std::set<int> banned;
  };
  const std::vector<Case> cases = {
      {"pair left and pair below", {{{0, 2}, "1"}, {{1, 2}, "1"}, {{2, 0}, "4"}, {{2, 1}, "4"}}, 2, 2, {1, 4}},
      {"pair left only", {{{3, 6}, "5"}, {{4, 6}, "5"}, {{5, 5}, "0"}, {{5, 4}, "2"}}, 5, 6, {5}},
      {"unequal neighbours ban nothing", {{{0, 5}, "1"}, {{1, 5}, "2"}, {{2, 4}, "3"}, {{2, 3}, "0"}}, 2, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayFixture f({.mode = 1, .levelText = FullBoard(), .jewels = Diagonal(c.jewels)});
    std::set<int> seen;
    // With at least four colours allowed, 400 draws make it practically impossible to miss one by
    // chance, so a count of zero means the colour is excluded.
    for (int i = 0; i < 400; ++i) seen.insert(Spawner().randomjewel(c.x, c.y));
    for (int colour = 0; colour < 6; ++colour) EXPECT_EQ(seen.count(colour) == 0, c.banned.count(colour) == 1) << colour;
  }
}

TEST(JewelDeal, JewelsAreHiddenUntilEnabledAndTheStarIsLeftAlone) {
  PlayFixture f({.mode = 1, .levelText = FullBoard(), .jewels = {}});
  UntilDealt(f);
  // Gives the "Enable" animation time to finish, so the scale is read at its end value.
  f.Seconds(0.6);
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) EXPECT_FLOAT_EQ(PictureOf(*f.JewelAt(x, y))->localScale.x, 1) << x << "," << y;

  JewelObj* star = MakeStar(f, 4, 8);
  // The star is hidden by hand, so a wrongly started "Enable" would show up as a scale of 1 at the
  // end.
  PictureOf(*star)->localScale = {0, 0, 1};
  JewelObj* other = f.JewelAt(0, 0);
  other->JewelDisable();
  EXPECT_TRUE(PictureAnim(*other)->enabled);
  EXPECT_TRUE(PictureAnim(*other)->IsPlaying("Disable"));
  f.Seconds(0.6);
  EXPECT_FLOAT_EQ(PictureOf(*other)->localScale.x, 0) << "\"Disable\" hides the picture";

  Spawner().EnableAllJewel();
  EXPECT_TRUE(PictureAnim(*other)->IsPlaying("Enable"));
  EXPECT_FALSE(PictureAnim(*star)->IsPlaying("Enable"));
  f.Seconds(0.6);
  EXPECT_FLOAT_EQ(PictureOf(*other)->localScale.x, 1);
  EXPECT_FLOAT_EQ(PictureOf(*star)->localScale.x, 0) << "the star is never enabled by the board";
}

// ---- Re-deal ----

TEST(JewelRedeal, KeepsTheStarAndRedealsEveryOtherCell) {
  PlayFixture f({.mode = 1, .seed = 5, .levelText = FullBoard(), .jewels = {}});
  f.UntilPlaying();
  JewelObj* star = MakeStar(f, 3, 4);
  // Holds Refs instead of plain pointers because the re-deal destroys these jewels. A Ref tests
  // false once its jewel is gone, while a plain pointer would dangle.
  Grid<eng::Ref<JewelObj>> before{};
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) before[x][y] = f.JewelAt(x, y);
  // The blocker and the no-move notice are switched on by hand, so that the checks at the end can
  // see the re-deal switch them off.
  Timer::timer(TestEngine()).NoSelect->SetActive(true);
  Timer::timer(TestEngine()).Nomove->SetActive(true);

  // No frame runs between this call and the checks below, so the new board must be in place before
  // the task first waits. Only the release of touches comes later.
  Spawner().StartTask(Spawner().Respawn());
  EXPECT_EQ(f.JewelAt(3, 4), star);
  EXPECT_EQ(star->jewel.JewelPosition, eng::Vec2(3, 4));
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      if (x == 3 && y == 4) continue;
      EXPECT_FALSE(before[x][y]) << "the old jewel at " << x << "," << y << " survived";
      ASSERT_NE(f.JewelAt(x, y), nullptr) << x << "," << y;
      EXPECT_TRUE(PictureAnim(*f.JewelAt(x, y))->IsPlaying("Enable"));
    }
  EXPECT_FALSE(PictureAnim(*star)->IsPlaying("Enable"));
  EXPECT_FALSE(AnyLine(Types(f)));
  EXPECT_FALSE(Supporter::sp(TestEngine()).isNomove);
  EXPECT_TRUE(AnyMove(Snapshot(f)));

  f.Seconds(0.7);
  EXPECT_TRUE(Timer::timer(TestEngine()).NoSelect->activeSelf()) << "touches come back only after 0.75 s";
  // Brings the total to 0.8 s, so the two checks enclose the 0.75 s limit: still blocked at 0.7 s,
  // free at 0.8 s.
  f.Seconds(0.1);
  EXPECT_FALSE(Timer::timer(TestEngine()).NoSelect->activeSelf());
  EXPECT_FALSE(Timer::timer(TestEngine()).Nomove->activeSelf());
}

// ---- Refill and special jewels ----

TEST(JewelSpawnerTest, RefillJewelIsRegisteredWithARandomColour) {
  // The gap at (2, 3) gives the refill an empty position to fill, with the rest of the board in
  // place.
  PlayFixture f({.mode = 1, .levelText = FullBoard(), .jewels = Diagonal({{{2, 3}, "."}})});
  ASSERT_EQ(f.JewelAt(2, 3), nullptr);
  std::set<int> colours;
  // If the six colours are equally likely, 60 draws miss one of them only about once in ten
  // thousand runs.
  for (int i = 0; i < 60; ++i) {
    eng::Entity* e = Spawner().JewelInstantiate(2, 3);
    JewelObj* j = f.JewelAt(2, 3);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(&j->entity(), e);
    EXPECT_EQ(Spawner().JewelGrib[2][3], e);
    EXPECT_EQ(j->jewel.JewelPosition, eng::Vec2(2, 3));
    EXPECT_EQ(j->jewel.JewelPower, 0);
    // Jewels sit one unit apart, offset from the template's own position, so column and row are
    // added directly.
    EXPECT_EQ(e->localPosition, Spawner().JewelObject->localPosition + eng::Vec3(2, 3, 0));
    EXPECT_EQ(j->render->picture, Spawner().JewelSprite[static_cast<size_t>(j->jewel.JewelType)]);
    colours.insert(j->jewel.JewelType);
    // The entity and its grid entry are removed separately, so that the next round starts from an
    // empty position again.
    f.engine().Destroy(e);
    Spawner().Unregister(2, 3);
  }
  EXPECT_EQ(colours, (std::set<int>{0, 1, 2, 3, 4, 5})) << "refill colours are uniform over the level's six";
}

TEST(JewelSpawnerTest, SpawnJewelPowerReplacesTheJewelAndStaysUntouchable) {
  struct Case {
    int type, power;
    bool marked;
  };
  for (const Case c : {Case{2, BOOM, true}, Case{kMagicType, MAGIC, false}}) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    PlayFixture f({.mode = 1, .levelText = FullBoard(), .jewels = Diagonal()});
    // Type 3 stands here, as (4 + 5) mod 6, so neither case can pass by leaving the old jewel
    // where it was.
    const eng::Ref<JewelObj> old = f.JewelAt(4, 5);
    eng::Entity* e = Spawner().SpawnJewelPower(c.type, c.power, {4, 5, 0});
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(old) << "the jewel that stood there is gone";
    JewelObj* j = f.JewelAt(4, 5);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(&j->entity(), e);
    EXPECT_EQ(Spawner().JewelGrib[4][5], e);
    EXPECT_EQ(j->jewel.JewelType, c.type);
    EXPECT_EQ(j->jewel.JewelPower, c.power);
    EXPECT_EQ(j->jewel.JewelPosition, eng::Vec2(4, 5));
    // With the collider off, a touch cannot hit the new jewel. Jewels placed by a layout are the
    // opposite case and have it on.
    EXPECT_FALSE(e->Get<eng::BoxCollider2D>()->enabled);
    EXPECT_TRUE(PictureOf(*j)->activeSelf());
    EXPECT_FLOAT_EQ(PictureOf(*j)->localScale.x, 1);
    // A magic jewel is built from its own template and keeps that template's picture. Its type is
    // no colour, so it must not be used as an index into JewelSprite.
    const eng::Entity& templ = c.type == kMagicType ? *Spawner().JewelColor : *Spawner().JewelObject;
    const std::string expected = c.type == kMagicType ? templ.child(0)->Get<eng::SpriteRenderer>()->picture
                                                       : Spawner().JewelSprite[static_cast<size_t>(c.type)];
    EXPECT_EQ(j->render->picture, expected);
    if (c.marked) {
      EXPECT_GT(Descendants(*e), Descendants(templ)) << "a bomb gets the enchant mark";
    } else {
      EXPECT_EQ(Descendants(*e), Descendants(templ));
    }
  }
}

// ---- Layouts ----

TEST(JewelLayout, ReadyOnlyOnceTheBoardIsDealt) {
  PlayFixture f({.mode = 1, .levelText = FullBoard(), .jewels = {}});
  EXPECT_FALSE(JewelLayoutReady(TestEngine()));
  int frames = 0;
  while (!JewelLayoutReady(TestEngine()) && frames < 600) {
    f.Frames(1);
    ++frames;
  }
  // One second is 60 frames, and the bound leaves five frames of slack. The next check catches a
  // loop that ran into its limit, since the board would then still be empty.
  EXPECT_GE(frames, 55) << "the deal waits a second after the cells";
  EXPECT_NE(f.JewelAt(0, 0), nullptr);
}

TEST(JewelLayout, ABoardWithoutCellsIsReadyAndTakesOnlyGaps) {
  PlayFixture f({.mode = 1, .levelText = FullBoard("0"), .jewels = {}});
  UntilDealt(f);
  std::string error;
  // The nine line breaks in front also show that blank lines do not count towards the nine rows.
  EXPECT_TRUE(ApplyJewelLayout(TestEngine(), std::string(9, '\n') + ". . . . . . .\n. . . . . . .\n. . . . . . .\n"
                                                       ". . . . . . .\n. . . . . . .\n. . . . . . .\n"
                                                       ". . . . . . .\n. . . . . . .\n. . . . . . .\n",
                               error))
      << error;
  EXPECT_FALSE(ApplyJewelLayout(TestEngine(), Diagonal(), error));
  EXPECT_NE(error.find("no cell"), std::string::npos) << error;
}

TEST(JewelLayout, RefusesFaultyLayoutsAndLeavesTheBoardAlone) {
  // The top-left position has no cell.
  std::string level = FullBoard();
  // Works because the level text opens with the top row, so its first character is the code of
  // cell (0, 8).
  level[0] = '0';
  PlayFixture f({.mode = 1, .levelText = level, .jewels = Diagonal({{{0, 8}, "."}})});
  const Grid<int> before = Types(f);
  // Removes one line together with its line break, counting from 0 at the top. The text must have
  // that many lines, each ended by a line break, because a failed search would wrap round to the
  // start.
  auto drop = [](std::string text, int line) {
    size_t at = 0;
    for (int i = 0; i < line; ++i) at = text.find('\n', at) + 1;
    return text.erase(at, text.find('\n', at) + 1 - at);
  };
  const std::string good = Diagonal({{{0, 8}, "."}});
  struct Case {
    const char* what;
    std::string text;
    const char* where;
  };
  const std::vector<Case> cases = {
      {"eight lines", drop(good, 4), "8 lines"},
      {"ten lines", good + "0 1 2 3 4 5 0\n", "10 lines"},
      {"a short line", Diagonal({{{0, 8}, "."}, {{6, 5}, ""}}), "line 4 has 6 tokens"},
      {"a long line", Diagonal({{{0, 8}, "."}, {{6, 2}, "1 2"}}), "line 7 has 8 tokens"},
      {"colour 7", Diagonal({{{0, 8}, "."}, {{4, 6}, "7"}}), "line 3, column 5"},
      {"magic with a power", Diagonal({{{0, 8}, "."}, {{1, 0}, "Mb"}}), "line 9, column 2"},
      {"unknown power", Diagonal({{{0, 8}, "."}, {{2, 2}, "3x"}}), "line 7, column 3"},
      {"two digits", Diagonal({{{0, 8}, "."}, {{6, 8}, "33"}}), "line 1, column 7"},
      {"gap with a power", Diagonal({{{0, 8}, "."}, {{3, 3}, ".b"}}), "line 6, column 4"},
      {"the star", Diagonal({{{0, 8}, "."}, {{5, 1}, "S"}}), "line 8, column 6"},
      {"jewel without a cell", Diagonal(), "line 1, column 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(ApplyJewelLayout(TestEngine(), c.text, error));
    EXPECT_NE(error.find(c.where), std::string::npos) << error;
    // The cases share one board, so a refused layout that altered anything would be noticed at the
    // case that did it.
    EXPECT_EQ(Types(f), before);
  }
}

TEST(JewelLayout, LaysColoursPowersMagicAndGaps) {
  // A hole at the top left and a lock at (1, 4), under which the deal leaves
  // (1, 0) to (1, 3) empty.
  std::string level = LevelText({"0 1 1 1 1 1 1", "1 1 1 1 1 1 1", "1 1 1 1 1 1 1", "1 1 1 1 1 1 1",
                                 "1 14 1 1 1 1 1", "1 1 1 1 1 1 1", "1 1 1 1 1 1 1", "1 1 1 1 1 1 1",
                                 "1 1 1 1 1 1 1"});
  PlayFixture f({.mode = 1, .levelText = level, .jewels = {}});
  UntilDealt(f);
  ASSERT_EQ(f.JewelAt(1, 0), nullptr);
  // Kept to show later that a plain jewel is recoloured and not replaced.
  const eng::Ref<JewelObj> plain = f.JewelAt(6, 6);
  const std::string layout = Diagonal({{{0, 8}, "."},
                                       {{5, 5}, "."},
                                       {{2, 2}, "3b"},
                                       {{3, 3}, "M"},
                                       {{4, 4}, "1r"},
                                       {{5, 4}, "2c"},
                                       {{6, 0}, "4t"},
                                       {{1, 0}, "0"}});
  std::string error;
  ASSERT_TRUE(ApplyJewelLayout(TestEngine(), layout, error)) << error;

  EXPECT_EQ(f.JewelAt(6, 6), plain.get()) << "a dealt plain jewel is recoloured in place";
  EXPECT_EQ(f.JewelAt(5, 5), nullptr);
  EXPECT_EQ(Spawner().JewelGrib[5][5], nullptr);
  ASSERT_NE(f.JewelAt(1, 0), nullptr) << "a cell under a lock gets a jewel";
  // Read without running a frame, so the layout itself must have left the new jewel visible.
  EXPECT_FLOAT_EQ(PictureOf(*f.JewelAt(1, 0))->localScale.x, 1);
  struct Want {
    int x, y, type, power;
    bool marked;
  };
  // (6, 6) stands for an ordinary token, 12 mod 6 = 0, and (1, 0) for a plain jewel created where
  // the deal had left none.
  for (const Want w : {Want{2, 2, 3, BOOM, true}, Want{3, 3, kMagicType, MAGIC, false},
                       Want{4, 4, 1, ROW_LIGHTING, true}, Want{5, 4, 2, COLLUMN_LIGHTING, true},
                       Want{6, 0, 4, TIME, true}, Want{1, 0, 0, 0, false}, Want{6, 6, 0, 0, false}}) {
    SCOPED_TRACE(std::to_string(w.x) + "," + std::to_string(w.y));
    JewelObj* j = f.JewelAt(w.x, w.y);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->jewel.JewelType, w.type);
    EXPECT_EQ(j->jewel.JewelPower, w.power);
    EXPECT_EQ(j->jewel.JewelPosition, eng::Vec2(static_cast<float>(w.x), static_cast<float>(w.y)));
    EXPECT_EQ(Spawner().JewelGrib[w.x][w.y], &j->entity());
    EXPECT_TRUE(j->entity().Get<eng::BoxCollider2D>()->enabled);
    const eng::Entity& templ = w.type == kMagicType ? *Spawner().JewelColor : *Spawner().JewelObject;
    if (w.marked) {
      EXPECT_GT(Descendants(j->entity()), Descendants(templ)) << "a power carries its mark";
    } else {
      EXPECT_EQ(Descendants(j->entity()), Descendants(templ));
    }
    // A magic jewel has no entry by colour in JewelSprite. Its picture is compared with the
    // template's after the loop.
    if (w.type != kMagicType) {
      EXPECT_EQ(j->render->picture, Spawner().JewelSprite[static_cast<size_t>(w.type)]);
    }
  }
  EXPECT_EQ(f.JewelAt(3, 3)->render->picture, Spawner().JewelColor->child(0)->Get<eng::SpriteRenderer>()->picture);
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      // Skips the hole at the top left, which has no cell, and the gap that the layout asked for.
      if (!f.CellAt(x, y) || (x == 5 && y == 5)) continue;
      const bool special = (x == 2 && y == 2) || (x == 3 && y == 3) || (x == 4 && y == 4) || (x == 5 && y == 4) ||
                           (x == 6 && y == 0) || (x == 1 && y == 0);
      // The remaining positions must show the diagonal pattern, including (1, 1) to (1, 3), which
      // were empty after the deal.
      if (!special) {
        EXPECT_EQ(TypeAt(f, x, y), (x + y) % 6) << x << "," << y;
      }
    }
  // The hint follows the new board: the bomb's colour now lines up for (0, 3).
  EXPECT_FALSE(Supporter::sp(TestEngine()).isNomove);
  // Swapping (0, 3) with (0, 2) brings colour 3 down to row 2, where (1, 2) is already 3 and the
  // bomb at (2, 2) is the third. On the unchanged pattern (2, 2) would be 4 and the swap would
  // make no line.
  EXPECT_EQ(Supporter::sp(TestEngine()).AvaiableMove[0], eng::Vec2(0, 3));
  EXPECT_EQ(Supporter::sp(TestEngine()).AvaiableMove[1], eng::Vec2(0, 2));
}
