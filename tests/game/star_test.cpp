// The star objective: where the star comes, its reveal by the star effect,
// its sinking, the win at the lowest cell of its column, and the random
// jewel beneath it.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "board/player_info.h"
#include "engine/engine.h"
#include "flow/spawn_controller.h"
#include "invariants.h"
#include "match/game_controller.h"
#include "play_fixture.h"

namespace {

using invariants::TestBoard;

GameController& Gc() { return GameController::action(TestEngine()); }

// A level whose only top-row cell is (x, 8).
TestBoard SingleTopCell(int x) {
  // Starts from the default board and switches off the other cells of row 8. SingleTopCell(4)
  // takes away (0,8) to (3,8), (5,8) and (6,8), so the star can come only at (4,8) and a test
  // knows its column beforehand. Callers may chain more Cell calls, and a later one for the same
  // cell replaces the earlier.
  TestBoard b;
  for (int i = 0; i < kColumns; ++i)
    if (i != x) b.Cell(i, 8, 0);
  return b;
}

// Steps frame by frame and returns after the first frame that leaves the drop disabled, so the
// caller sees the board right after the gravity pass. The drop must be armed with dropjewel()
// first; if it is already off, this returns after one frame without a pass. The limit of 300
// frames is 5 s at 60 fps, and reaching it marks the test as failed but lets it run on.
void UntilDropRan(PlayFixture& f) {
  for (int i = 0; i < 300; ++i) {
    f.Frames(1);
    if (!Gc().drop->enabled) return;
  }
  ADD_FAILURE() << "the drop never ran";
}

// The star is due; the next pass brings it.
JewelObj* BringStar(PlayFixture& f) {
  // The flag must be up before the pass runs. The result is null when no star was placed; tests
  // that outlive the star hold it in an eng::Ref, which turns false once the entity is destroyed.
  Gc().isShowStar = true;
  Gc().dropjewel();
  UntilDropRan(f);
  return Gc().JewelStar.get();
}

// Empties a cell directly instead of through JewelObj::Destroy, so no removal steps or waits
// follow. The entity and the grid entry must go together, or the grids would name a jewel that is
// no longer there. An empty cell is accepted.
void RemoveJewel(eng::Engine& engine, int x, int y) {
  JewelSpawner& s = JewelSpawner::spawn(TestEngine());
  if (eng::Entity* e = s.JewelGrib[x][y].get()) engine.Destroy(e);
  s.Unregister(x, y);
}

// ---- placing ---------------------------------------------------------------

struct PlaceCase {
  const char* name;
  int mode;
  TestBoard board;
  int row;
  // The column is drawn at random, so a case lists the permitted columns instead of one expected
  // value.
  std::set<int> columns;  // where it may land
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

class Place : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Place, TheStarComesToTheTopRowOfExistingCells) {
  const PlaceCase& c = GetParam();
  // Three seeds give three separate draws, each on a fresh scene, because one lucky draw could
  // hide a wrong choice of column.
  for (const uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    PlayFixture f(c.board.Options(c.mode, seed));
    f.UntilPlaying();
    JewelObj* star = BringStar(f);
    ASSERT_NE(star, nullptr);
    const int x = star->X();
    EXPECT_EQ(star->Y(), c.row);
    EXPECT_TRUE(c.columns.count(x)) << "column " << x;
    EXPECT_EQ(star->jewel.JewelType, kStarType);
    EXPECT_EQ(star->entity().name(), PLayerInfo::Profile(TestEngine()).StarName);
    // Local positions count in cells, so the star's cell indices are also its local coordinates.
    EXPECT_EQ(star->entity().localPosition, eng::Vec3(static_cast<float>(x), static_cast<float>(c.row), 0));
    EXPECT_EQ(f.JewelAt(x, c.row), star);
    EXPECT_TRUE(Gc().isStar);
    EXPECT_FALSE(Gc().isShowStar);
    EXPECT_FALSE(star->entity().child(0)->activeSelf()) << "the picture waits for the star effect";
    EXPECT_TRUE(JewelSpawner::spawn(TestEngine()).StarEffect->activeSelf());
    EXPECT_TRUE(invariants::BoardIsConsistent(TestEngine()));
  }
}

std::set<int> AllColumns() { return {0, 1, 2, 3, 4, 5, 6}; }

// With rows 8 and 7 gone in each column, the highest existing cells form row 6, which is where the
// star has to come.
TestBoard WithoutTopRows() {
  TestBoard b;
  for (int x = 0; x < kColumns; ++x) b.Cell(x, 8, 0).Cell(x, 7, 0);
  return b;
}

// TwoTopCells first keeps just column 1 in row 8 and then puts (5,8) back, leaving columns 1 and 5
// as candidates.
INSTANTIATE_TEST_SUITE_P(
    Star, Place,
    ::testing::Values(PlaceCase{"FullBoard", 1, TestBoard(), 8, AllColumns()},
                      PlaceCase{"SecondaryWorld", 10, TestBoard(), 8, AllColumns()},
                      PlaceCase{"TopRowsMissing", 1, WithoutTopRows(), 6, AllColumns()},
                      PlaceCase{"SingleTopCell", 1, SingleTopCell(4), 8, {4}},
                      PlaceCase{"TwoTopCells", 1, SingleTopCell(1).Cell(5, 8, 1), 8, {1, 5}}),
    [](const ::testing::TestParamInfo<PlaceCase>& p) { return std::string(p.param.name); });

TEST(Star, TheJewelItReplacesGoesWithoutScore) {
  PlayFixture f(SingleTopCell(4).Options());
  f.UntilPlaying();
  // Column 4 has the one top cell, so this is certain to be the jewel the star replaces.
  const eng::Ref<JewelObj> old = f.JewelAt(4, 8);
  ASSERT_TRUE(old);
  const int score = PLayerInfo::Info(TestEngine()).Score;
  BringStar(f);
  EXPECT_FALSE(old) << "its entity is destroyed";
  // The extra second would expose a score that is added late by a delayed removal.
  f.Seconds(1);
  EXPECT_EQ(PLayerInfo::Info(TestEngine()).Score, score);
}

TEST(Star, IsNotPlacedInAFinishedGame) {
  PlayFixture f(TestBoard().Options());
  f.UntilPlaying();
  // The game is ended before the pass is armed, so the pass runs but must leave the star out.
  Gc().GameState = LOST;
  Gc().isShowStar = true;
  Gc().dropjewel();
  UntilDropRan(f);
  EXPECT_FALSE(Gc().JewelStar);
  EXPECT_FALSE(Gc().isStar);
  EXPECT_TRUE(Gc().isShowStar) << "still due";
}

TEST(Star, TheLastLayerBringsItAfterTheNextRefill) {
  PlayFixture f(TestBoard().Cell(2, 3, 2).Options());
  f.UntilPlaying();
  // With a single layered cell on the board, one removal there clears the last layer and makes the
  // star due at once.
  ASSERT_EQ(Gc().CellNotEmpty, 1);
  f.JewelAt(2, 3)->Destroy();
  EXPECT_TRUE(Gc().isShowStar);
  EXPECT_FALSE(Gc().JewelStar) << "not before the refill";
  Gc().dropjewel();
  UntilDropRan(f);
  ASSERT_TRUE(Gc().JewelStar);
  EXPECT_EQ(Gc().JewelStar->Y(), 8);
}

// ---- the star effect ----------------------------------------------------------

TEST(StarEffect, RevealsTheStarAfterOneAndThreeQuarterSecondsAndGoes) {
  // Column 2 stands at world x = -1, the value the effect also uses for "no target".
  PlayFixture f(SingleTopCell(2).Options());
  f.UntilPlaying();
  const eng::Ref<JewelObj> star = BringStar(f);
  ASSERT_TRUE(star);
  const eng::EntityRef effect = JewelSpawner::spawn(TestEngine()).StarEffect;
  const eng::Entity* picture = star->entity().child(0);
  // 1.65 s is just short of the reveal at 1.75 s; the further 0.15 s below brings the total to
  // 1.80 s, just past it.
  f.Seconds(1.65);
  EXPECT_FALSE(picture->activeSelf());
  ASSERT_TRUE(effect);
  const eng::Vec3 target = star->entity().position();
  EXPECT_NEAR(effect->localPosition.x, target.x, 0.2f) << "the effect sits on the star";
  EXPECT_NEAR(effect->localPosition.y, target.y, 0.2f);
  f.Seconds(0.15);
  EXPECT_TRUE(picture->activeSelf());
  EXPECT_FALSE(effect) << "the effect destroys itself";
}

TEST(StarEffect, FollowsTheStarWhileItSinks) {
  PlayFixture f(SingleTopCell(3).Options());
  f.UntilPlaying();
  const eng::Ref<JewelObj> star = BringStar(f);
  ASSERT_TRUE(star);
  // Rows 4 to 7 are emptied while rows 0 to 3 stay filled, so the star falls from row 8 to row 4.
  for (int y = 4; y < 8; ++y) RemoveJewel(f.engine(), 3, y);
  f.Seconds(0.9);
  Gc().dropjewel();
  // 0.5 s is the drop delay and 0.3 s is time to fall. With the 0.9 s before, 1.7 s have passed,
  // so the effect is still alive just before its end at 1.75 s.
  f.Seconds(0.5 + 0.3);
  ASSERT_TRUE(star);
  EXPECT_EQ(star->Y(), 4);
  const eng::EntityRef effect = JewelSpawner::spawn(TestEngine()).StarEffect;
  ASSERT_TRUE(effect);
  EXPECT_NEAR(effect->localPosition.y, star->entity().position().y, 0.4f);
  f.Seconds(0.6);
  EXPECT_TRUE(star->entity().child(0)->activeSelf());
}

// ---- sinking and winning ---------------------------------------------------------

struct GoalCase {
  const char* name;
  TestBoard board;
  int goal;
};

void PrintTo(const GoalCase& c, std::ostream* out) { *out << c.name; }

class Goal : public ::testing::TestWithParam<GoalCase> {};

TEST_P(Goal, WinsWhenItLandsInTheLowestCellOfItsColumn) {
  const GoalCase& c = GetParam();
  PlayFixture f(c.board.Options());
  f.UntilPlaying();
  const eng::Ref<JewelObj> star = BringStar(f);
  ASSERT_TRUE(star);
  ASSERT_EQ(star->X(), 3);
  // Clears the column beneath the star. JewelAt gives null for the cells a case has switched off,
  // so they are skipped.
  for (int y = 0; y < 8; ++y)
    if (JewelObj* j = f.JewelAt(3, y)) j->Destroy();
  f.Seconds(0.5);
  Gc().dropjewel();
  UntilDropRan(f);
  ASSERT_TRUE(star);
  // The record names the goal as soon as the pass has run, while the picture is still on its way
  // down. The win waits for the landing, hence the check for PLAYING in between.
  EXPECT_EQ(star->jewel.JewelPosition, eng::Vec2(3, static_cast<float>(c.goal)));
  EXPECT_EQ(Gc().GameState, PLAYING) << "not before it lands";
  f.Seconds(1.2);
  EXPECT_EQ(Gc().GameState, WIN);
  EXPECT_FALSE(star) << "the star leaves with the win";
  EXPECT_FALSE(Gc().JewelStar);
  EXPECT_TRUE(invariants::BoardIsConsistent(TestEngine()));
}

// In AboveAGap cells 0 and 1 are missing, so the lowest existing cell is row 2. In AboveAMiddleGap
// just row 2 is missing, and the star must pass the hole to reach row 0.
INSTANTIATE_TEST_SUITE_P(Star, Goal,
                         ::testing::Values(GoalCase{"BottomRow", SingleTopCell(3), 0},
                                           GoalCase{"AboveAGap", SingleTopCell(3).Cell(3, 0, 0).Cell(3, 1, 0), 2},
                                           GoalCase{"AboveAMiddleGap", SingleTopCell(3).Cell(3, 2, 0), 0}),
                         [](const ::testing::TestParamInfo<GoalCase>& p) { return std::string(p.param.name); });

TEST(Star, PlacedAtItsGoalItWaitsForTheWinCheck) {
  // Column 4 has a single cell, in the top row.
  TestBoard board = SingleTopCell(4);
  // The star arrives at its goal without falling, so no landing triggers the check: three seconds
  // later the game still runs, and the explicit WinChecker() call ends it.
  for (int y = 0; y < 8; ++y) board.Cell(4, y, 0);
  PlayFixture f(board.Options());
  f.UntilPlaying();
  const eng::Ref<JewelObj> star = BringStar(f);
  ASSERT_TRUE(star);
  ASSERT_EQ(star->jewel.JewelPosition, eng::Vec2(4, 8));
  f.Seconds(3);
  EXPECT_EQ(Gc().GameState, PLAYING);
  EXPECT_TRUE(star);
  Gc().WinChecker();
  EXPECT_EQ(Gc().GameState, WIN);
  EXPECT_FALSE(star);
}

TEST(Star, AWinCheckAwayFromTheGoalOrAfterTheEndDoesNothing) {
  PlayFixture f(SingleTopCell(3).Options());
  f.UntilPlaying();
  const eng::Ref<JewelObj> star = BringStar(f);
  ASSERT_TRUE(star);
  Gc().WinChecker();
  EXPECT_EQ(Gc().GameState, PLAYING);
  EXPECT_TRUE(star);
  // Moved to its goal by hand, on a game already lost.
  RemoveJewel(f.engine(), 3, 0);
  // The old cell is released while the record still says (3,8). Register takes no coordinates, so
  // the record has to be changed before that call.
  JewelSpawner::spawn(TestEngine()).Unregister(3, 8);
  star->jewel.JewelPosition = {3, 0};
  JewelSpawner::spawn(TestEngine()).Register(&star->entity(), star.get());
  Gc().GameState = LOST;
  Gc().WinChecker();
  EXPECT_EQ(Gc().GameState, LOST);
  EXPECT_TRUE(star);
}

// ---- the jewel beneath --------------------------------------------------------------

TEST(Star, PosUnderStarPicksAJewelBelowItInItsColumn) {
  PlayFixture f(SingleTopCell(3).Options(1, 9));
  f.UntilPlaying();
  EXPECT_EQ(Gc().posUnderStar(), eng::Vec2(-1, -1)) << "no star: no position";
  ASSERT_TRUE(BringStar(f));

  // Collects the distinct rows of 200 random draws. If eight rows are equally likely, the chance
  // of missing one is about 2 in 100 billion, so the exact set can be compared.
  auto draws = [&] {
    std::set<int> rows;
    for (int i = 0; i < 200; ++i) {
      const eng::Vec2 p = Gc().posUnderStar();
      EXPECT_EQ(p.x, 3.0f);
      rows.insert(static_cast<int>(p.y));
    }
    return rows;
  };
  EXPECT_EQ(draws(), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  for (const int y : {0, 1, 3, 4, 6, 7}) RemoveJewel(f.engine(), 3, y);
  EXPECT_EQ(draws(), (std::set<int>{2, 5})) << "only cells that hold a jewel";
  RemoveJewel(f.engine(), 3, 2);
  RemoveJewel(f.engine(), 3, 5);
  // With a star present the fallback is its own cell (3,8), unlike the (-1,-1) returned when there
  // is no star.
  EXPECT_EQ(draws(), (std::set<int>{8})) << "nothing below: the star's own place";
}

}  // namespace
