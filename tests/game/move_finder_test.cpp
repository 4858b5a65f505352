// The move finder: search order, partner order, magic, ice and locks, the
// hint clock, and what a board without a move does in level and classic play.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "board_texts.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "engine/animation.h"
#include "engine/entity.h"
#include "engine/log.h"
#include "flow/spawn_controller.h"
#include "flow/supporter.h"
#include "flow/timer.h"
#include "match/game_controller.h"
#include "play_fixture.h"

namespace {

using boardtext::Sparse;
using boardtext::Tokens;

// A level file: every position a plain cell except the given codes.
std::string Level(const Tokens& codes = {}, const char* fill = "1") {
  // The grid is indexed column first, t[x][y], with y = 0 as the bottom row. Codes are applied in
  // order over the fill, so a position given twice keeps the later code.
  Grid<std::string> t{};
  for (auto& column : t) column.fill(fill);
  for (const auto& [pos, code] : codes) t[pos.first][pos.second] = code;
  std::string out;
  // The text starts with the top row, y = kRows - 1, so the rows are written downwards to put (0,
  // 0) at the start of the last line.
  for (int y = kRows - 1; y >= 0; --y)
    for (int x = 0; x < kColumns; ++x) out += t[x][y] + (x + 1 < kColumns ? "\t" : "\n");
  return out;
}

// Colour (x + y) mod 6 everywhere: no line and no move.
std::string Diagonal() {
  // Jewels one or two places apart in a row or column differ by 1 or 2 in x + y, so their colours
  // differ. A swap that brings one jewel into a line leaves the line's other two in place, and
  // those two never match. A swap inside the line only reorders three different colours.
  std::string out;
  for (int y = kRows - 1; y >= 0; --y)
    for (int x = 0; x < kColumns; ++x) out += std::to_string((x + y) % 6) + (x + 1 < kColumns ? " " : "\n");
  return out;
}

// Places are (column, row). The mover is compared with slot 0 of the Supporter's arrays and the
// partner with slot 1, so swapping the two describes a different result.
struct Pair {
  std::pair<int, int> mover, partner;
};

// Two movers: (3, 2) to the left in row 2 and (3, 6) to the left in row 6.
const Tokens kTwoRows{{{0, 2}, "0"}, {{1, 2}, "0"}, {{2, 2}, "1"}, {{3, 2}, "0"},
                      {{0, 6}, "2"}, {{1, 6}, "2"}, {{2, 6}, "3"}, {{3, 6}, "2"}};

// Looks the Supporter up through TestEngine(), so it needs a living PlayFixture and follows the
// newest one. A reference kept from one fixture must not be used with the next.
Supporter& Sp() { return Supporter::sp(TestEngine()); }

// Checks the last search result in both its forms, places and jewel references, and that they
// agree. It does not search, so isNoMoreMove() or the game itself must have run first.
void ExpectHint(const Pair& p) {
  const Supporter& sp = Sp();
  EXPECT_FALSE(sp.isNomove);
  EXPECT_EQ(sp.AvaiableMove[0], eng::Vec2(static_cast<float>(p.mover.first), static_cast<float>(p.mover.second)));
  EXPECT_EQ(sp.AvaiableMove[1], eng::Vec2(static_cast<float>(p.partner.first), static_cast<float>(p.partner.second)));
  // Guards the dereferences below. An ASSERT in a helper leaves the helper alone, and the calling
  // test goes on.
  ASSERT_TRUE(sp.AvaiableObj[0] && sp.AvaiableObj[1]);
  EXPECT_EQ(sp.AvaiableObj[0]->jewel.JewelPosition, sp.AvaiableMove[0]);
  EXPECT_EQ(sp.AvaiableObj[1]->jewel.JewelPosition, sp.AvaiableMove[1]);
}

// A search without a find must also clear both jewel references, so that no hint from an earlier
// search is left behind.
void ExpectNoMove() {
  EXPECT_TRUE(Sp().isNomove);
  EXPECT_FALSE(Sp().AvaiableObj[0]);
  EXPECT_FALSE(Sp().AvaiableObj[1]);
}

// The animation sits on the jewel's first child, its picture, and not on the jewel's own entity.
// The tilt and push checks read the same child.
eng::Animation* PictureAnim(const JewelObj& j) { return j.entity().child(0)->Get<eng::Animation>(); }

bool Hinting(const JewelObj& j) { return j.IsSuggesting(); }

// Counts log lines equal to this whole text, so a change of wording in the game makes the count 0.
// The count runs over the life of the fixture's engine, which is why later checks expect 2 and not
// 1 again.
int DealGiveUps() {
  const auto& lines = TestEngine().log().lines();
  return static_cast<int>(std::count(lines.begin(), lines.end(), "this board cannot hold a move: it is played without one"));
}

// Starts the check as a task that runs on game time. Nothing it does can be expected until the
// test has stepped the fixture with Seconds().
void StartNoMoveCheck() {
  SpawnController* drop = GameController::action(TestEngine()).drop.get();
  ASSERT_NE(drop, nullptr);
  drop->StartTask(drop->checkNomoremove());
}

// An entity that is missing counts as not shown, so EXPECT_FALSE(Shown(...)) also passes when
// there is none.
bool Shown(const eng::EntityRef& e) { return e && e->activeSelf(); }

}  // namespace

// ---- The search ----

TEST(MoveFinder, FindsTheLowestLeftMoverAndItsFirstPartner) {
  struct Case {
    const char* what;
    std::string level;
    Tokens jewels;
    Pair expected;
  };
  // Mover (3, 4) colour 0 with a partner on every side; each helper pair makes
  // the move towards one partner.
  const Tokens up{{{3, 7}, "0"}, {{3, 6}, "0"}}, down{{{3, 1}, "0"}, {{3, 2}, "0"}},
      right{{{5, 4}, "0"}, {{6, 4}, "0"}}, left{{{0, 4}, "0"}, {{1, 4}, "0"}};
  // The mover's four neighbours have four other colours, so the star alone offers no move. Each
  // helper pair adds one: with up, the mover stepping to (3, 5) lines up with (3, 6) and (3, 7).
  const Tokens star{{{3, 4}, "0"}, {{3, 5}, "1"}, {{3, 3}, "2"}, {{4, 4}, "3"}, {{2, 4}, "4"}};
  // Joins the star with the chosen helper pairs. Dropping the winning direction from one case to
  // the next shows which one comes second, third and last.
  auto with = [&star](std::initializer_list<const Tokens*> helpers) {
    Tokens t = star;
    for (const Tokens* h : helpers) t.insert(t.end(), h->begin(), h->end());
    return t;
  };
  // The expected order is column by column from the left, and upwards within a column: (2, 5) wins
  // over (3, 2) although its row is higher. For one mover the partners are tried above, below,
  // right, left. With one magic jewel, the ordinary jewel above or left of it is the mover and the
  // magic one the partner.
  const std::vector<Case> cases = {
      {"the lower of two movers in a column", Level(), kTwoRows, {{3, 2}, {2, 2}}},
      {"the left column before a lower row",
       Level(),
       {{{2, 8}, "0"}, {{2, 7}, "0"}, {{2, 6}, "1"}, {{2, 5}, "0"}, {{0, 2}, "0"}, {{1, 2}, "0"}, {{2, 2}, "1"},
        {{3, 2}, "0"}},
       {{2, 5}, {2, 6}}},
      {"above before below, right and left", Level(), with({&up, &down, &right, &left}), {{3, 4}, {3, 5}}},
      {"below before right and left", Level(), with({&down, &right, &left}), {{3, 4}, {3, 3}}},
      {"right before left", Level(), with({&right, &left}), {{3, 4}, {4, 4}}},
      {"left last", Level(), with({&left}), {{3, 4}, {2, 4}}},
      {"an empty place above is passed over, not the end",
       Level(),
       {{{3, 4}, "0"}, {{3, 6}, "0"}, {{3, 7}, "0"}, {{3, 3}, "2"}, {{3, 2}, "0"}, {{3, 1}, "0"}},
       {{3, 4}, {3, 3}}},
      {"a magic jewel moves with the jewel above it", Level(), {{{4, 4}, "M"}, {{4, 5}, "3"}}, {{4, 5}, {4, 4}}},
      {"a magic jewel moves with the jewel left of it", Level(), {{{4, 4}, "M"}, {{3, 4}, "3"}}, {{3, 4}, {4, 4}}},
      {"two magic jewels", Level(), {{{4, 4}, "M"}, {{4, 5}, "M"}}, {{4, 4}, {4, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new fixture and so a new engine, which keeps the hint and the jewels of one
    // case out of the next.
    PlayFixture f({.mode = 1, .levelText = c.level, .jewels = Sparse(c.jewels)});
    // Despite its name, isNoMoreMove() returns true when the search finds a move and false when
    // there is none. It leaves the result in the fields that ExpectHint and ExpectNoMove read.
    EXPECT_TRUE(Sp().isNoMoreMove());
    ExpectHint(c.expected);
  }
}

TEST(MoveFinder, IceLocksAndTheStarAgainstMagicMakeNoMove) {
  struct Case {
    const char* what;
    std::string level;
    Tokens jewels;
    // A negative column means the case has no star.
    std::pair<int, int> star{-1, -1};
  };
  // On plain cells this row has a move: (3, 2) steps left and joins (0, 2) and (1, 2). Each of the
  // first five cases spoils it with a single ice (15) or lock (14) code, so the blocked cell alone
  // explains the missing move.
  const Tokens row{{{0, 2}, "0"}, {{1, 2}, "0"}, {{2, 2}, "1"}, {{3, 2}, "0"}};
  const std::vector<Case> cases = {
      {"the line would need an iced jewel", Level({{{1, 2}, "15"}}), row},
      {"the mover is iced", Level({{{3, 2}, "15"}}), row},
      {"the partner is iced", Level({{{2, 2}, "15"}}), row},
      {"the partner is locked", Level({{{2, 2}, "14"}}), row},
      {"the line would need a locked jewel", Level({{{0, 2}, "14"}}), row},
      {"magic next to an iced jewel", Level({{{4, 5}, "15"}}), {{{4, 4}, "M"}, {{4, 5}, "3"}}},
      {"magic next to a locked jewel", Level({{{3, 4}, "14"}}), {{{4, 4}, "M"}, {{3, 4}, "3"}}},
      {"magic below the star", Level(), {{{4, 4}, "M"}, {{4, 5}, "3"}}, {4, 5}},
      {"magic right of the star", Level(), {{{4, 4}, "M"}, {{3, 4}, "3"}}, {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayFixture f({.mode = 1, .levelText = c.level, .jewels = Sparse(c.jewels)});
    // The layout text deals an ordinary jewel, which is turned into the star by hand, by type and
    // as the controller's JewelStar. This has to come before the search below. The two star cases
    // use the layouts that gave a magic move in the test above.
    if (c.star.first >= 0) {
      JewelObj* star = f.JewelAt(c.star.first, c.star.second);
      star->jewel.JewelType = kStarType;
      GameController::action(TestEngine()).JewelStar = star;
    }
    EXPECT_FALSE(Sp().isNoMoreMove());
    ExpectNoMove();
  }
}

TEST(MoveFinder, TheStarIsAPartnerForALineIntoItsCell) {
  // The 0 at (4, 4) steps left into the star's cell (3, 4) and lines up with (3, 5) and (3, 6).
  // The star only gives up its place, so unlike the magic pairs above this counts as a move.
  PlayFixture f({.mode = 1,
                 .levelText = Level(),
                 .jewels = Sparse({{{3, 4}, "5"}, {{4, 4}, "0"}, {{3, 5}, "0"}, {{3, 6}, "0"}})});
  JewelObj* star = f.JewelAt(3, 4);
  star->jewel.JewelType = kStarType;
  GameController::action(TestEngine()).JewelStar = star;
  EXPECT_TRUE(Sp().isNoMoreMove());
  ExpectHint({{4, 4}, {3, 4}});
}

// ---- The hint clock ----

class HintClock : public ::testing::Test {
 protected:
  // Play has to begin before the clock is set back. RefreshTime() then gives every test the full
  // five seconds, however long the opening took.
  HintClock() : f({.mode = 1, .levelText = Level(), .jewels = Sparse(kTwoRows)}) {
    f.UntilPlaying();
    Sp().RefreshTime();
  }
  // The search picks the pair in row 2, as the lower of the two movers in column 3. The pair in
  // row 6 stays as a second valid move that must not be hinted.
  JewelObj& Mover() { return *f.JewelAt(3, 2); }
  JewelObj& Partner() { return *f.JewelAt(2, 2); }
  PlayFixture f;
};

TEST_F(HintClock, FiveIdleSecondsShowTheHintOnBothJewels) {
  // 4.9 s and then 5.1 s lie on either side of the five-second limit, with a margin of several
  // frames.
  f.Seconds(4.9);
  EXPECT_FALSE(Hinting(Mover()));
  EXPECT_FALSE(Hinting(Partner()));
  f.Seconds(0.2);
  EXPECT_TRUE(Hinting(Mover()));
  EXPECT_TRUE(Hinting(Partner()));
  EXPECT_TRUE(PictureAnim(Mover())->enabled);
  EXPECT_FALSE(Hinting(*f.JewelAt(3, 6))) << "only the hint pair plays";
  // SP_DELAY counts down from 5. At 5.1 s it has been set back and has lost about 0.1 s, so it
  // stands near 4.9.
  EXPECT_GT(Sp().SP_DELAY, 4.5f) << "the clock starts again for the next hint";
}

TEST_F(HintClock, StandsStillWhilePausedOrWithoutAMove) {
  struct Case {
    const char* what;
    // hold(true) brings about the condition that stops the clock and hold(false) takes it away.
    // Both cases run on the same fixture, so each must undo itself.
    std::function<void(bool)> hold;
  };
  const std::vector<Case> cases = {
      {"paused", [](bool on) { GameController::action(TestEngine()).GameState = on ? PAUSE : PLAYING; }},
      {"no move known", [](bool on) { Sp().isNomove = on; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sp().RefreshTime();
    c.hold(true);
    // Longer than the whole delay: a clock that still ran would have shown the hint and would no
    // longer read a full 5.
    f.Seconds(6);
    EXPECT_FLOAT_EQ(Sp().SP_DELAY, 5);
    EXPECT_FALSE(Hinting(Mover()));
    c.hold(false);
    f.Seconds(5.1);
    EXPECT_TRUE(Hinting(Mover()));
    // Ends the hint so that the next case starts with no jewel hinting.
    Sp().StopSuggestionAnim();
  }
}

TEST_F(HintClock, ADestroyedJewelPostponesTheHint) {
  f.Seconds(4);
  // Stands for the destroyed jewel. Eight seconds pass in all, but only four since this call, and
  // the last 1.1 s bring the count to 5.1.
  Sp().RefreshTime();
  f.Seconds(4);
  EXPECT_FALSE(Hinting(Mover())) << "the 5 s count from the refresh";
  f.Seconds(1.1);
  EXPECT_TRUE(Hinting(Mover()));
}

// Each jewel of the pair is pushed toward the other, along the move, and
// still wobbles; a stop puts both pictures back in their cells.
TEST(HintNudge, PushesBothJewelsAlongTheMoveInEveryDirection) {
  PlayFixture f({.mode = 1, .levelText = Level(), .jewels = {}});
  f.UntilPlaying();
  // Each way gives a clip and a unit step (dx, dy) from the mover to its partner. The fixed start
  // (3, 4) has a neighbour on the board in every direction.
  for (const JewelObj::HintWay& way : JewelObj::kHintWays) {
    SCOPED_TRACE(way.clip);
    const eng::Vec2 from{3, 4}, to{3.0f + static_cast<float>(way.dx), 4.0f + static_cast<float>(way.dy)};
    JewelObj* a = f.JewelAt(3, 4);
    JewelObj* b = f.JewelAt(3 + way.dx, 4 + way.dy);
    ASSERT_TRUE(a && b);
    // Ends the hint of the previous way and sets the clock back, so the clock does not start a
    // hint of its own during the measurements.
    Sp().StopSuggestionAnim();
    Sp().RefreshTime();
    // The hint is written by hand instead of searched for, so any two neighbours will do, whether
    // or not their swap makes a line. Places and references must name the same two jewels in the
    // same order.
    Sp().AvaiableMove = {from, to};
    Sp().AvaiableObj = {eng::Ref<JewelObj>(a), eng::Ref<JewelObj>(b)};
    Sp().PlaySuggestionAnim();
    f.Seconds(0.14);  // the first push at its height
    // The partner is pushed against the direction of the move, so its sign turns a push toward the
    // mover into a positive number as well.
    for (const auto& [jewel, sign] : {std::pair{a, 1.0f}, std::pair{b, -1.0f}}) {
      ASSERT_TRUE(jewel->IsSuggesting());
      const eng::Vec3 off = jewel->entity().child(0)->localPosition;
      // The dot product with the step gives the push along the move, and the cross product below
      // gives the part to the side. For a step right, a partner at (-0.2, 0) gives along = -0.2 *
      // 1 * -1 = 0.2 and across = 0.
      const float along = (off.x * static_cast<float>(way.dx) + off.y * static_cast<float>(way.dy)) * sign;
      const float across = off.x * static_cast<float>(way.dy) - off.y * static_cast<float>(way.dx);
      EXPECT_GT(along, 0.1f) << (sign > 0 ? "the mover" : "the partner") << " is not pushed toward the other";
      EXPECT_LT(along, 0.5f) << "it must stay in its own half of the two cells";
      EXPECT_EQ(across, 0) << "pushed aside";
      EXPECT_NE(jewel->entity().child(0)->localEuler.z, 0) << "the wobble goes on";
    }
    // 0.26 s into the clip, between its two pushes, where the picture should be almost back in its
    // cell.
    f.Seconds(0.12);
    const float between = a->entity().child(0)->localPosition.x * static_cast<float>(way.dx) +
                          a->entity().child(0)->localPosition.y * static_cast<float>(way.dy);
    EXPECT_LT(between, 0.06f) << "the push goes back between the two pushes";
    Sp().StopSuggestionAnim();
    for (JewelObj* j : {a, b}) {
      EXPECT_FALSE(j->IsSuggesting());
      EXPECT_EQ(j->entity().child(0)->localPosition, eng::Vec3(0, 0, 0));
    }
  }
}

TEST_F(HintClock, StoppingTheHintPutsThePicturesUpright) {
  // 0.15 s after the hint began. The check below that the tilt is not 0 makes sure that the stop
  // has something to undo.
  f.Seconds(5.15);  // mid-tilt
  ASSERT_TRUE(Hinting(Mover()));
  eng::Entity* picture = Mover().entity().child(0);
  EXPECT_NE(picture->localEuler.z, 0);
  Sp().StopSuggestionAnim();
  for (JewelObj* j : {&Mover(), &Partner()}) {
    EXPECT_FALSE(Hinting(*j));
    EXPECT_FALSE(PictureAnim(*j)->enabled);
    EXPECT_EQ(j->entity().child(0)->localEuler, eng::Vec3(0, 0, 0));
  }
  // Far less than the five seconds to the next hint, so a tilt seen here could only come from the
  // stopped clip.
  f.Seconds(0.5);
  EXPECT_EQ(picture->localEuler, eng::Vec3(0, 0, 0)) << "the clip does not come back by itself";
}

// ---- Boards without a move ----

TEST(NoMove, ALevelWithoutMoveRedealsAroundTheStar) {
  PlayFixture f({.mode = 1, .levelText = Level(), .jewels = Diagonal()});
  f.UntilPlaying();
  JewelObj* star = f.JewelAt(3, 8);
  star->jewel.JewelType = kStarType;
  GameController::action(TestEngine()).JewelStar = star;
  // Turning a jewel into the star could change the result, so the board is searched again to make
  // sure that it has no move before the check starts.
  ASSERT_FALSE(Sp().isNoMoreMove());
  // Holds references and not plain pointers: a reference reads as false once its jewel is
  // destroyed, which is how the test sees below that the old jewels are gone.
  Grid<eng::Ref<JewelObj>> before{};
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) before[x][y] = f.JewelAt(x, y);

  StartNoMoveCheck();
  // The check waits half a second first, so this is just after it has put up the notice and
  // started the Disable clips.
  f.Seconds(0.55);
  EXPECT_TRUE(Shown(Timer::timer(TestEngine()).Nomove));
  EXPECT_TRUE(Shown(Timer::timer(TestEngine()).NoSelect));
  EXPECT_FALSE(Shown(Timer::timer(TestEngine()).Shuffling)) << "the old jewels are still going";
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      EXPECT_EQ(PictureAnim(*before[x][y])->IsPlaying("Disable"), before[x][y].get() != star) << x << "," << y;

  // 1.25 s in: the old jewels are destroyed and the new ones dealt, but the notice still has to
  // run out.
  f.Seconds(0.7);
  // The same object and not just a star in the same place: the re-deal leaves it standing and
  // fills the cells around it.
  EXPECT_EQ(f.JewelAt(3, 8), star);
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      if (before[x][y].get() == star) continue;
      EXPECT_FALSE(before[x][y]) << x << "," << y;
      EXPECT_NE(f.JewelAt(x, y), nullptr) << x << "," << y;
    }
  EXPECT_FALSE(Sp().isNomove);
  EXPECT_TRUE(Shown(Timer::timer(TestEngine()).Nomove)) << "the notice stays while the new board appears";
  EXPECT_TRUE(Shown(Timer::timer(TestEngine()).Shuffling)) << "the new board is dealt before the player's eyes";

  f.Seconds(0.8);
  EXPECT_FALSE(Shown(Timer::timer(TestEngine()).Nomove));
  EXPECT_FALSE(Shown(Timer::timer(TestEngine()).Shuffling));
  EXPECT_FALSE(Shown(Timer::timer(TestEngine()).NoSelect));
  EXPECT_EQ(GameController::action(TestEngine()).GameState, PLAYING);
  EXPECT_EQ(DealGiveUps(), 0);
}

TEST(NoMove, ClassicPlayWithoutMoveIsLostAndWithAMoveGoesOn) {
  struct Case {
    const char* what;
    std::string jewels;
    int state;
  };
  // Both boards go through the same check, so the one with a move shows that it is the missing
  // move that loses the game.
  for (const Case& c : {Case{"no move", Diagonal(), LOST}, Case{"a move", Sparse(kTwoRows), PLAYING}}) {
    SCOPED_TRACE(c.what);
    PlayFixture f({.mode = 0, .levelText = Level(), .jewels = c.jewels});
    f.UntilPlaying();
    StartNoMoveCheck();
    // 0.45 s and then 0.6 s lie on either side of the half-second wait.
    f.Seconds(0.45);
    EXPECT_EQ(GameController::action(TestEngine()).GameState, PLAYING) << "the check waits half a second";
    f.Seconds(0.15);
    EXPECT_EQ(GameController::action(TestEngine()).GameState, c.state);
    EXPECT_FALSE(Shown(Timer::timer(TestEngine()).Nomove)) << "classic play has no re-deal";
  }
}

TEST(NoMove, AnEndedGameIsNotRedealt) {
  PlayFixture f({.mode = 1, .levelText = Level(), .jewels = Diagonal()});
  f.UntilPlaying();
  // Would turn false if the board were dealt again. The two seconds below are enough for that, as
  // the old jewels were gone after 1.25 s in the re-deal test.
  const eng::Ref<JewelObj> some = f.JewelAt(2, 5);
  GameController::action(TestEngine()).GameState = WIN;
  StartNoMoveCheck();
  f.Seconds(2);
  EXPECT_FALSE(Shown(Timer::timer(TestEngine()).Nomove));
  EXPECT_TRUE(some) << "the board behind the end screen stays as it is";
}

TEST(NoMove, BoardsThatCanNeverHaveAMoveSaySoWithoutHangingTheGame) {
  struct Case {
    const char* what;
    std::string level;
    int jewels;
  };
  // In the three-cell board code 0 leaves all other places without a cell, and a swap inside a
  // single row of three only reorders it. The last number is how many jewels the final deal
  // leaves: 3, a full board, or one for each column when every cell is locked.
  const std::vector<Case> cases = {
      {"three cells", Level({{{0, 0}, "1"}, {{1, 0}, "1"}, {{2, 0}, "1"}}, "0"), 3},
      {"every cell iced", Level({}, "15"), kColumns * kRows},
      {"every cell locked", Level({}, "14"), kColumns},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayFixture f({.mode = 1, .levelText = c.level, .jewels = {}});
    f.UntilPlaying();
    // The opening deal has already given up by the time play begins, without any check being
    // started by the test.
    EXPECT_EQ(DealGiveUps(), 1) << "one line tells why the board has no move";
    const float idle = Sp().SP_DELAY;
    // Four times the hint delay, and long enough for a repeating re-deal to show up as more log
    // lines or a changed jewel count.
    f.Seconds(20);
    int jewels = 0;
    for (int x = 0; x < kColumns; ++x)
      for (int y = 0; y < kRows; ++y) jewels += f.JewelAt(x, y) ? 1 : 0;
    EXPECT_EQ(jewels, c.jewels) << "the last deal stays";
    EXPECT_TRUE(Sp().isNomove);
    EXPECT_FLOAT_EQ(Sp().SP_DELAY, idle) << "the hint clock stands still without a move";
    EXPECT_EQ(GameController::action(TestEngine()).GameState, PLAYING);
    EXPECT_FALSE(Shown(Timer::timer(TestEngine()).NoSelect));
    EXPECT_TRUE(Shown(Timer::timer(TestEngine()).Nomove)) << "the player is told there is no move";
    EXPECT_FALSE(Shown(Timer::timer(TestEngine()).Shuffling)) << "nothing is being shuffled";
    EXPECT_EQ(DealGiveUps(), 1);

    // A refill check right after such a deal leaves the board to the player.
    StartNoMoveCheck();
    f.Seconds(2);
    EXPECT_TRUE(Shown(Timer::timer(TestEngine()).Nomove));
    EXPECT_FALSE(Shown(Timer::timer(TestEngine()).NoSelect));
    EXPECT_EQ(DealGiveUps(), 1);

    // After a destroyed jewel the next check tries one re-deal, finds no
    // move to build, and hands the board back with the notice up.
    Sp().RefreshTime();
    StartNoMoveCheck();
    // The same moments as in the re-deal test above: notice up and input blocked at 0.55 s, dealt
    // at 1.25 s, finished at 2.05 s. The difference is the end, where the notice stays.
    f.Seconds(0.55);
    EXPECT_TRUE(Shown(Timer::timer(TestEngine()).Nomove));
    EXPECT_TRUE(Shown(Timer::timer(TestEngine()).NoSelect));
    f.Seconds(0.7);
    EXPECT_EQ(DealGiveUps(), 2);
    f.Seconds(0.8);
    EXPECT_TRUE(Shown(Timer::timer(TestEngine()).Nomove));
    EXPECT_FALSE(Shown(Timer::timer(TestEngine()).Shuffling)) << "the shuffle is over, the notice stays";
    EXPECT_FALSE(Shown(Timer::timer(TestEngine()).NoSelect));

    // No jewel was destroyed since the last re-deal, so this check must leave the board alone.
    // Three seconds would be enough for a whole re-deal.
    StartNoMoveCheck();
    f.Seconds(3);
    EXPECT_TRUE(Shown(Timer::timer(TestEngine()).Nomove));
    EXPECT_EQ(DealGiveUps(), 2) << "no endless re-deal";
    EXPECT_EQ(GameController::action(TestEngine()).GameState, PLAYING);
  }
}
