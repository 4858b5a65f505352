// Gravity and refill: the drop scheduler, settling a column, the refill from
// above, the fall itself, the landing bounce and the straight-move clip; and a
// long random game that must keep the board consistent.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "board/player_info.h"
#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/engine.h"
#include "flow/spawn_controller.h"
#include "flow/supporter.h"
#include "flow/ulti.h"
#include "invariants.h"
#include "match/game_controller.h"
#include "play_fixture.h"

namespace {

using invariants::TestBoard;

GameController& Gc() { return GameController::action(TestEngine()); }
// Its enabled flag tells whether a drop is pending: a request switches it on, and the pass that
// settles and refills switches it off.
SpawnController& Drop() { return *GameController::action(TestEngine()).drop; }

// Runs frames until the pending drop has run (its update switches itself off
// in the frame that settles and refills); the number of frames it took.
int UntilDropRan(PlayFixture& f, int limit = 300) {
  for (int i = 1; i <= limit; ++i) {
    f.Frames(1);
    if (!Drop().enabled) return i;
  }
  ADD_FAILURE() << "the drop never ran";
  // Reached only after the failure has been recorded. The value merely lets the calling test
  // finish.
  return limit;
}

// Removes the entities through the engine, not through the jewels' own Destroy, and then frees
// each grid slot so that the next refill finds it empty.
void RemoveAllJewels(eng::Engine& engine) {
  JewelSpawner& s = JewelSpawner::spawn(TestEngine());
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (eng::Entity* e = s.JewelGrib[x][y].get()) {
        engine.Destroy(e);
        s.Unregister(x, y);
      }
}

// ---- the drop scheduler ------------------------------------------------------

TEST(DropScheduler, RequestsInABurstMakeOneDropHalfASecondAfterTheLast) {
  PlayFixture f(TestBoard().Empty(3, 8).Options());
  f.UntilPlaying();
  ASSERT_FALSE(Drop().enabled) << "idle until the first request";
  // The requests come at 0, 0.2 and 0.4 s. Each one restarts the half second, so the drop is due
  // at 0.9 s and not at 0.5 s.
  for (int i = 0; i < 3; ++i) {
    Gc().dropjewel();
    if (i < 2) f.Seconds(0.2);
  }
  // 28 of the 30 frames after the last request, so the drop must still be pending.
  f.Frames(28);
  EXPECT_EQ(f.JewelAt(3, 8), nullptr) << "0.5 s after the first request, nothing has run";
  EXPECT_TRUE(Drop().enabled);
  const int frames = UntilDropRan(f);
  EXPECT_LE(frames, 4) << "the drop runs 0.5 s after the third request";
  EXPECT_NE(f.JewelAt(3, 8), nullptr);
}

TEST(DropScheduler, StandsStillWhileTimeIsStopped) {
  PlayFixture f(TestBoard().Empty(3, 8).Options());
  f.UntilPlaying();
  Gc().dropjewel();
  f.Frames(10);
  f.engine().time().timeScale = 0;
  // DELAY holds the time still to wait. It must not change while timeScale is 0.
  const float left = Drop().DELAY;
  f.Seconds(3);
  EXPECT_EQ(Drop().DELAY, left);
  EXPECT_TRUE(Drop().enabled);
  EXPECT_EQ(f.JewelAt(3, 8), nullptr);
  f.engine().time().timeScale = 1;
  const int frames = UntilDropRan(f);
  // Ten of the 30 frames had passed before the stop, so about 20 remain. A countdown that started
  // over would need 30.
  EXPECT_NEAR(frames, 20, 2) << "the countdown went on from where it stood";
  EXPECT_NE(f.JewelAt(3, 8), nullptr);
}

// ---- settling one jewel --------------------------------------------------------

struct SettleCase {
  const char* name;
  std::vector<std::array<int, 3>> cells;  // x, y, code
  std::vector<std::array<int, 2>> empty;  // x, y without a jewel
  // The row the jewel starts in and the row it must be given. Equal values mean that it stays.
  int from, to;                           // rows in column 3
};

// Lets GoogleTest print the case's name in messages instead of its raw bytes.
void PrintTo(const SettleCase& c, std::ostream* out) { *out << c.name; }

class Settle : public ::testing::TestWithParam<SettleCase> {};

// The search runs down the column and keeps the lowest empty cell. Gaps and occupied cells don't
// stop it: with rows 0 and 2 empty and row 1 full, a jewel from row 3 goes to 0. A lock does stop
// it: with row 1 locked, the same jewel gets row 2.
TEST_P(Settle, FindsTheLowestEmptyCellAboveAnyLock) {
  const SettleCase& c = GetParam();
  TestBoard board;
  // Code 0 takes the cell out of the board's outline, and code 14 locks it.
  for (const auto& [x, y, code] : c.cells) board.Cell(x, y, code);
  for (const auto& [x, y] : c.empty) board.Empty(x, y);
  PlayFixture f(board.Options());
  f.UntilPlaying();
  JewelObj* j = f.JewelAt(3, c.from);
  ASSERT_NE(j, nullptr);
  // Called directly, without the scheduler, so only this one jewel is moved and nothing is
  // refilled.
  j->getNewPosition();
  EXPECT_EQ(j->jewel.JewelPosition, eng::Vec2(3, static_cast<float>(c.to)));
  // The grid changes at once, while the picture still has to fall. Code that reads the grid sees
  // the new place from here on.
  EXPECT_EQ(f.JewelAt(3, c.to), j);
  if (c.to != c.from) {
    EXPECT_EQ(f.JewelAt(3, c.from), nullptr);
  }
  EXPECT_EQ(j->isMove, c.to != c.from) << "a fall starts only when the jewel moves";
  EXPECT_TRUE(invariants::BoardIsConsistent(TestEngine()));
  // Held as a reference because two seconds of play follow, in which a raw pointer might go stale.
  const eng::Ref<JewelObj> settled = j;
  f.Seconds(2);
  ASSERT_TRUE(settled);
  EXPECT_EQ(settled->entity().localPosition, eng::Vec3(3, static_cast<float>(c.to), 0)) << "the picture followed";
}

INSTANTIATE_TEST_SUITE_P(
    Gravity, Settle,
    ::testing::Values(
        SettleCase{"EmptyBelow", {}, {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}}, 5, 0},
        SettleCase{"ThroughAGapInTheOutline", {{3, 2, 0}}, {{3, 0}, {3, 1}}, 3, 0},
        SettleCase{"GapAboveOccupiedCells", {{3, 3, 0}}, {{3, 2}, {3, 4}}, 5, 2},
        SettleCase{"OverAnOccupiedCell", {}, {{3, 0}, {3, 2}}, 3, 0},
        SettleCase{"ALockEndsTheSearch", {{3, 1, 14}}, {{3, 0}, {3, 2}}, 3, 2},
        SettleCase{"AnEmptyLockedCellEndsItToo", {{3, 1, 14}}, {{3, 0}, {3, 1}, {3, 2}}, 3, 2},
        SettleCase{"NothingBelowIsFree", {}, {{3, 8}}, 4, 4},
        SettleCase{"BottomRow", {}, {}, 0, 0}),
    [](const ::testing::TestParamInfo<SettleCase>& p) { return std::string(p.param.name); });

// ---- a whole pass ----------------------------------------------------------------

class Pass : public ::testing::TestWithParam<int> {};

// The same board with two holes is passed through in three states. While playing, the seven jewels
// close up to rows 0 to 6 and two new ones fill 7 and 8; after a win or loss nothing changes.
TEST_P(Pass, SettlesAndRefillsOnlyDuringPlay) {
  const int state = GetParam();
  PlayFixture f(TestBoard().Empty(3, 1).Empty(3, 4).Options());
  f.UntilPlaying();
  std::vector<JewelObj*> column;
  std::vector<int> rows;
  // Collected from the bottom up, so index i is also the row a jewel must have once the column has
  // closed up.
  for (int y = 0; y < kRows; ++y)
    if (JewelObj* j = f.JewelAt(3, y)) {
      column.push_back(j);
      rows.push_back(y);
    }
  ASSERT_EQ(column.size(), 7u);
  // Set before the request, so the countdown itself runs in the ended state. It still has to
  // finish, or UntilDropRan would fail.
  Gc().GameState = state;
  Gc().dropjewel();
  UntilDropRan(f);
  // An ended board stays as it ended: nothing falls, nothing enters.
  const bool playing = state == PLAYING;
  for (size_t i = 0; i < column.size(); ++i) {
    const int row = playing ? static_cast<int>(i) : rows[i];
    // Comparing pointers, not types, shows that the jewels kept their order and weren't replaced
    // by new ones.
    EXPECT_EQ(f.JewelAt(3, row), column[i]) << "jewel " << i;
  }
  if (playing) {
    EXPECT_NE(f.JewelAt(3, 7), nullptr);
    EXPECT_NE(f.JewelAt(3, 8), nullptr);
  }
  EXPECT_TRUE(invariants::BoardIsConsistent(TestEngine()));
  f.Seconds(2);
  // Checked again after two seconds, in case a late refill still fills the holes.
  if (!playing) {
    EXPECT_EQ(f.JewelAt(3, 1), nullptr);
    EXPECT_EQ(f.JewelAt(3, 4), nullptr);
  }
  EXPECT_TRUE(invariants::BoardIsConsistent(TestEngine()));
}

INSTANTIATE_TEST_SUITE_P(Gravity, Pass, ::testing::Values(PLAYING, WIN, LOST),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return std::string(p.param == PLAYING ? "Playing" : p.param == WIN ? "Won" : "Lost");
                         });

TEST(Refill, EntersAboveTheBoardInOrderAndLandsTogether) {
  TestBoard board;
  for (int y = 0; y < kRows; ++y) board.Empty(3, y);
  PlayFixture f(board.Options());
  f.UntilPlaying();
  Gc().dropjewel();
  UntilDropRan(f);

  std::array<JewelObj*, kRows> fresh{};
  // The fall begins in the frame of the refill, so each new jewel is already one step below its
  // entry height: 8 / 60, or about 0.13 units.
  const float step = GameController::DROP_SPEED * f.engine().time().smoothDeltaTime;
  for (int y = 0; y < kRows; ++y) {
    fresh[static_cast<size_t>(y)] = f.JewelAt(3, y);
    ASSERT_NE(fresh[static_cast<size_t>(y)], nullptr) << "row " << y;
    const eng::Entity& e = fresh[static_cast<size_t>(y)]->entity();
    // The jewel for row y enters at 10 + y, so each has the same 10 units to fall and the column
    // keeps its spacing.
    EXPECT_NEAR(e.localPosition.y, 10.0f + static_cast<float>(y) - step, 1e-4f) << "row " << y;
    EXPECT_EQ(e.localPosition.x, 3.0f);
    const eng::SpriteRenderer* picture = fresh[static_cast<size_t>(y)]->render.get();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->enabled);
    EXPECT_EQ(picture->entity().localScale, eng::Vec3(1, 1, 1)) << "refills are visible";
    EXPECT_TRUE(fresh[static_cast<size_t>(y)]->isMove);
    EXPECT_FALSE(e.Get<eng::BoxCollider2D>()->enabled) << "untouchable while falling";
  }

  // Until all have landed: afterwards lines may take some of them away.
  std::array<int, kRows> landed{};
  // -1 stands for still falling; otherwise the entry holds the frame of landing.
  landed.fill(-1);
  for (int frame = 1, waiting = kRows; frame <= 120 && waiting > 0; ++frame) {
    f.Frames(1);
    for (int y = 0; y < kRows; ++y) {
      if (landed[static_cast<size_t>(y)] >= 0) continue;
      const float at = fresh[static_cast<size_t>(y)]->entity().localPosition.y;
      // Rows are visited from the bottom up, so the entry below is already up to date for this
      // frame. Once that jewel has landed the gap shrinks by design and is no longer checked.
      if (y > 0 && landed[static_cast<size_t>(y) - 1] < 0) {
        EXPECT_NEAR(at - fresh[static_cast<size_t>(y) - 1]->entity().localPosition.y, 1.0f, 1e-3f)
            << "spacing kept while falling, row " << y << " frame " << frame;
      }
      // An exact comparison works because a landing puts the jewel precisely on its row instead of
      // near it.
      if (at == static_cast<float>(y)) {
        landed[static_cast<size_t>(y)] = frame;
        --waiting;
      }
    }
  }
  for (int y = 0; y < kRows; ++y) {
    // 10 units / 8 per second = 1.25 s, which is 75 frames.
    EXPECT_NEAR(landed[static_cast<size_t>(y)], 75, 2) << "10 units at 8 per second, row " << y;
    if (y > 0) {
      // Equal frames are allowed: neighbours may land together, but a jewel never lands before the
      // one below it.
      EXPECT_LE(landed[static_cast<size_t>(y) - 1], landed[static_cast<size_t>(y)]) << "bottom first";
    }
  }
}

// A single hole in row 8 is filled from height 10, so the fall is 2 units, or 15 frames. Then
// comes the bounce, and only after 0.2 s, 12 frames, may the jewel be touched.
TEST(Refill, ALandedJewelBouncesAndIsTouchableAFifthOfASecondLater) {
  PlayFixture f(TestBoard().Empty(3, 8).Options());
  f.UntilPlaying();
  Gc().dropjewel();
  UntilDropRan(f);
  JewelObj* j = f.JewelAt(3, 8);
  ASSERT_NE(j, nullptr);
  const eng::BoxCollider2D* collider = j->entity().Get<eng::BoxCollider2D>();
  const eng::Animation* picture = j->render->entity().Get<eng::Animation>();
  int frames = 0;
  while (j->entity().localPosition.y != 8.0f && frames < 60) {
    f.Frames(1);
    ++frames;
  }
  ASSERT_LT(frames, 60);
  EXPECT_NEAR(frames, 15, 2) << "2 units at 8 per second";
  EXPECT_TRUE(picture->IsPlaying("bounce"));
  EXPECT_FALSE(collider->enabled);
  // Ten frames after landing the jewel still counts as moving; three more take it past the
  // twelfth.
  f.Frames(10);
  EXPECT_FALSE(collider->enabled);
  EXPECT_TRUE(j->isMove);
  f.Frames(3);
  EXPECT_TRUE(collider->enabled);
  EXPECT_FALSE(j->isMove);
}

TEST(Refill, APauseFreezesTheFall) {
  PlayFixture f(TestBoard().Empty(3, 8).Options());
  f.UntilPlaying();
  Gc().dropjewel();
  UntilDropRan(f);
  JewelObj* j = f.JewelAt(3, 8);
  ASSERT_NE(j, nullptr);
  // Three of about 15 frames, so the jewel is certainly in the air when the pause begins.
  f.Frames(3);
  f.Back();  // pause
  // One frame for the key press to take effect before the height is recorded.
  f.Frames(1);
  ASSERT_EQ(Gc().GameState, PAUSE);
  const float y = j->entity().localPosition.y;
  f.Seconds(2);
  EXPECT_EQ(j->entity().localPosition.y, y);
  f.Back();  // resume
  // Well over the quarter second that the whole fall takes, so it must finish from where it stood.
  f.Seconds(1);
  EXPECT_EQ(j->entity().localPosition.y, 8.0f);
}

TEST(Refill, AJewelDestroyedInMidFallJustGoes) {
  TestBoard board;
  for (int y = 0; y < kRows; ++y) board.Empty(3, y);
  PlayFixture f(board.Options());
  f.UntilPlaying();
  Gc().dropjewel();
  UntilDropRan(f);
  // References, since one jewel is destroyed on purpose and the others may vanish in matches.
  std::array<eng::Ref<JewelObj>, kRows> column{};
  for (int y = 0; y < kRows; ++y) column[static_cast<size_t>(y)] = f.JewelAt(3, y);
  // 20 of the 75 frames, so the whole column is still falling when jewel 4 goes.
  f.Frames(20);
  f.engine().Destroy(column[4].entity());
  JewelSpawner::spawn(TestEngine()).Unregister(3, 4);
  f.Frames(60);  // the others have landed; lines they make have not gone yet
  for (int y = 0; y < kRows; ++y) {
    // The others must reach the rows they were given. The hole in row 4 isn't closed, because no
    // new drop was requested.
    if (y == 4) continue;
    ASSERT_TRUE(column[static_cast<size_t>(y)]) << "row " << y;
    EXPECT_EQ(column[static_cast<size_t>(y)]->entity().localPosition.y, static_cast<float>(y)) << "row " << y;
  }
  f.Seconds(2);
  EXPECT_TRUE(invariants::BoardIsConsistent(TestEngine()));
}

// A jewel can be given a lower place while it is still falling. The new fall has to replace the
// old one, or both would move it in the same frame.
TEST(Refill, ANewPlaceInMidFallTakesTheFallOver) {
  PlayFixture f(TestBoard().Empty(3, 0).Empty(3, 1).Empty(3, 2).Options());
  f.UntilPlaying();
  Gc().dropjewel();
  UntilDropRan(f);
  // About 1.3 units into a fall of at least 3, so no jewel has landed yet.
  f.Frames(10);
  // The jewel heading for the bottom goes; the next pass finds every other
  // jewel of the column still in the air.
  f.engine().Destroy(&f.JewelAt(3, 0)->entity());
  JewelSpawner::spawn(TestEngine()).Unregister(3, 0);
  // Runs the settling at once, without the half-second wait. It doesn't refill, so eight jewels
  // are left in the column.
  Drop().Drop();
  std::vector<eng::Ref<JewelObj>> falling;
  std::vector<float> last;
  for (int y = 0; y < kRows; ++y)
    if (JewelObj* j = f.JewelAt(3, y)) {
      ASSERT_TRUE(j->isMove) << "row " << y;
      falling.push_back(j);
      last.push_back(j->entity().localPosition.y);
    }
  ASSERT_EQ(falling.size(), 8u);
  // The distance of one frame at normal speed, about 0.13 units. Two falls running together would
  // cover twice that.
  const float step = GameController::DROP_SPEED / 60.0f;
  std::vector<bool> landed(falling.size(), false);
  for (int frame = 0; frame < 90; ++frame) {
    f.Frames(1);
    for (size_t i = 0; i < falling.size(); ++i) {
      if (landed[i]) continue;
      ASSERT_TRUE(falling[i]);
      const eng::Entity& e = falling[i]->entity();
      const float y = e.localPosition.y;
      EXPECT_LE(y, last[i] + 1e-4f) << "never back up, jewel " << i << " frame " << frame;
      EXPECT_LE(last[i] - y, step + 1e-4f) << "one fall at a time, jewel " << i << " frame " << frame;
      // Compared with the place in the jewel's own data, which the second pass has lowered by one
      // row.
      if (y == falling[i]->jewel.JewelPosition.y) {
        landed[i] = true;
      } else {
        EXPECT_FALSE(e.Get<eng::BoxCollider2D>()->enabled) << "untouchable in the air, jewel " << i;
        EXPECT_TRUE(falling[i]->isMove);
      }
      last[i] = y;
    }
  }
  for (size_t i = 0; i < falling.size(); ++i) EXPECT_TRUE(landed[i]) << "jewel " << i;
  EXPECT_TRUE(invariants::BoardIsConsistent(TestEngine()));
}

// Refills the whole board 40 times in each mode and counts the TIME jewels. Classic must never
// produce one; the wide bounds of 10 to 45 in the other modes leave room for chance.
TEST(Refill, ATimeJewelComesAboutOnceInAHundredInLevelGamesOnly) {
  for (const int mode : {1, 10, 0}) {
    SCOPED_TRACE(mode);
    PlayFixture f(TestBoard().Options(mode, 11));
    f.UntilPlaying();
    int spawned = 0, timed = 0;
    for (int round = 0; round < 40; ++round) {
      RemoveAllJewels(f.engine());
      // Called directly, since with an empty board there is nothing to settle first.
      Drop().Spawn();
      for (int x = 0; x < kColumns; ++x)
        for (int y = 0; y < kRows; ++y)
          if (const JewelObj* j = f.JewelAt(x, y)) {
            ++spawned;
            if (j->jewel.JewelPower == TIME) ++timed;
          }
    }
    // Makes sure that the counts below rest on a full sample.
    ASSERT_EQ(spawned, 40 * kColumns * kRows) << "every round refilled the whole board";
    if (mode == 0) {
      EXPECT_EQ(timed, 0);
    } else {
      EXPECT_GE(timed, 10);
      EXPECT_LE(timed, 45);
    }
  }
}

TEST(Landing, BouncesOnlyInPlayWithMovesLeft) {
  PlayFixture f(TestBoard().Options());
  f.UntilPlaying();
  JewelObj* j = f.JewelAt(4, 4);
  eng::Animation* picture = j->render->entity().Get<eng::Animation>();
  struct Case {
    int state;
    bool nomove, bounces;
  } cases[] = {{PLAYING, false, true}, {PLAYING, true, false}, {PAUSE, false, false},
               {WIN, false, false},    {LOST, false, false}};
  for (const Case& c : cases) {
    // Ends a bounce left from the previous case, which would otherwise pass for a new one.
    picture->Stop();
    Gc().GameState = c.state;
    Supporter::sp(TestEngine()).isNomove = c.nomove;
    // Bounces only for PLAYING with isNomove false; changing either one suppresses it.
    j->Bounce();
    EXPECT_EQ(picture->IsPlaying("bounce"), c.bounces) << "state " << c.state << " no-move " << c.nomove;
  }
}

// ---- the straight move ---------------------------------------------------------

class StraightMove : public ::testing::Test {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(1.0 / 60.0, {});
  }
  // A bare engine is enough, as the move is an ordinary animation and needs neither board nor play
  // scene.
  eng::Engine engine;
};

TEST_F(StraightMove, ShowsTheEntityAndMovesAtAnEvenPaceThenSwitchesItselfOff) {
  eng::Entity* e = engine.Create("probe");
  e->localPosition = {1, 2, 0.5f};
  // Hidden first, to show that this form of MoveTo makes the entity active.
  e->SetActive(false);
  Ulti::MoveTo(e, {3, -2}, 0.5f);
  EXPECT_TRUE(e->activeSelf());
  const eng::Animation* anim = e->Get<eng::Animation>();
  ASSERT_NE(anim, nullptr) << "added when missing";
  EXPECT_TRUE(anim->IsPlaying("Moveto"));
  // Frame 1 shows time 0, so a move of 0.5 s needs 31 frames to show its end, not 30.
  Frames(1);  // the first sample is the start
  EXPECT_EQ(e->localPosition, eng::Vec3(1, 2, 0.5f));
  // 16 frames in all, so the sample is at 15/60 = 0.25 s, half way: (1,2) to (3,-2) gives (2,0).
  Frames(15);
  EXPECT_NEAR(e->localPosition.x, 2, 1e-3f) << "halfway at half time";
  EXPECT_NEAR(e->localPosition.y, 0, 1e-3f);
  EXPECT_TRUE(anim->enabled);
  // 32 frames, one past the end. The animation must have switched itself off by then, leaving the
  // entity free to be moved by others.
  Frames(16);
  EXPECT_NEAR(e->localPosition.x, 3, 1e-4f);
  EXPECT_NEAR(e->localPosition.y, -2, 1e-4f);
  EXPECT_EQ(e->localPosition.z, 0.5f) << "the first form leaves z alone";
  EXPECT_FALSE(anim->enabled);
  // The entity stays where it arrived and neither springs back nor starts again.
  Frames(10);
  EXPECT_NEAR(e->localPosition.x, 3, 1e-4f);
}

TEST_F(StraightMove, HoldsDepthAndCanStartElsewhere) {
  eng::Entity* e = engine.Create("probe");
  e->localPosition = {5, 5, 1};
  // This form takes start, target, duration and depth. The entity leaves (5,5) at once, and z is
  // -2 from the first sample on.
  Ulti::MoveTo(e, {0, 0}, {2, 4}, 0.25f, -2);
  Frames(1);
  EXPECT_EQ(e->localPosition, eng::Vec3(0, 0, -2)) << "from startpos, not from where it stood";
  Frames(16);
  EXPECT_EQ(e->localPosition, eng::Vec3(2, 4, -2));

  e->SetActive(false);
  // Without a start point the move begins where the entity stands, at (2,4), but takes on the new
  // depth immediately.
  Ulti::MoveTo(e, {-1, 1}, 0.25f, 3);
  EXPECT_FALSE(e->activeSelf()) << "only the first form shows the entity";
  e->SetActive(true);
  Frames(1);
  EXPECT_EQ(e->localPosition, eng::Vec3(2, 4, 3));
  Frames(16);
  EXPECT_EQ(e->localPosition, eng::Vec3(-1, 1, 3));
}

// The second move aims at the x reached so far. If the first were still running, x would go on
// towards 4.
TEST_F(StraightMove, ALaterMoveReplacesTheFirst) {
  eng::Entity* e = engine.Create("probe");
  Ulti::MoveTo(e, {4, 0}, 0.5f);
  Frames(16);
  const float x = e->localPosition.x;
  Ulti::MoveTo(e, {x, 6}, 0.25f);
  Frames(40);
  EXPECT_NEAR(e->localPosition.x, x, 1e-4f);
  EXPECT_NEAR(e->localPosition.y, 6, 1e-4f);
}

// ---- a long random game -----------------------------------------------------------

struct Soak {
  const char* name;
  // 1 plays a level and 0 is classic play.
  int mode;
  std::string level;  // empty: the real level file
  // An upper limit in game time; a win or loss ends the run sooner.
  double seconds;
};

void PrintTo(const Soak& s, std::ostream* out) { *out << s.name; }

class RandomPlay : public ::testing::TestWithParam<Soak> {};

// Presses, drags and releases at random and checks the board after every frame. Both seeds are
// fixed, so a failure comes back at the same frame.
TEST_P(RandomPlay, KeepsTheBoardConsistentEveryFrame) {
  const Soak& s = GetParam();
  PlayFixture::Options o;
  o.mode = s.mode;
  o.seed = 5;
  o.levelText = s.level;
  PlayFixture f(o);
  f.UntilPlaying();
  std::mt19937 rng(2024);
  // Gives 0 to n - 1. Taking the remainder from the raw generator avoids the standard
  // distributions, whose results differ between libraries.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const int frames = static_cast<int>(s.seconds * 60);
  int frame = 0, presses = 0;
  // Stops everything at the first inconsistent frame, which is the useful one; later frames would
  // only repeat the failure.
  bool broken = false;
  // A won or lost game ends the soak: presses would now land on the result
  // screen's buttons, which leave the play scene.
  auto over = [&] {
    // Uses find because the controller may no longer exist, and a null result then simply ends the
    // run.
    const GameController* gc = GameController::action.find(TestEngine());
    return !gc || gc->GameState == WIN || gc->GameState == LOST;
  };
  // The frame counter is shared with the outer loop, so the limit holds even in the middle of a
  // gesture.
  auto step = [&](int n) {
    for (int i = 0; i < n && frame < frames && !broken && !over(); ++i, ++frame) {
      f.Frames(1);
      const ::testing::AssertionResult ok = invariants::BoardIsConsistent(TestEngine());
      if (!ok) {
        ADD_FAILURE() << "frame " << frame << ": " << ok.message();
        broken = true;
      }
    }
  };
  while (frame < frames && !broken && !over()) {
    const int x = pick(kColumns), y = pick(kRows);
    f.Press(f.CellScreen(x, y));
    ++presses;
    step(1 + pick(3));
    if (pick(2) == 0) {
      // Four neighbours and one diagonal. At the edges the target may also lie off the board,
      // which the game has to bear as well.
      static constexpr int kDx[] = {1, -1, 0, 0, 1}, kDy[] = {0, 0, 1, -1, 1};
      const int d = pick(5);
      f.Move(f.CellScreen(x + kDx[d], y + kDy[d]));
      step(1 + pick(2));
    }
    // Released over the cell that was pressed, even after a drag, so some gestures end away from
    // their last move.
    f.Release(f.CellScreen(x, y));
    // A wait of 1 to 40 frames lets the next press arrive at times in the middle of a swap, a fall
    // or a refill.
    step(1 + pick(40));
  }
  // A press takes about 2 frames of holding, 0.75 of dragging and 20.5 of waiting on average, some
  // 23 in all. One per 30 frames is thus a lower bound with room to spare.
  EXPECT_GT(presses, frame / 30) << "about one press every 25 frames while the game lasted";
  // Without a score the run would have proved little, as no match would ever have emptied a cell.
  EXPECT_GT(PLayerInfo::Info(TestEngine()).Score, 0) << "the random play made some matches";
}

// Combines what disturbs falling: missing cells at the top, bottom and middle, a lock with code 14
// and a layered cell with code 2. Unlike in the settling tests, they all act in one game.
std::string GappyLevel() {
  return TestBoard().Cell(0, 8, 0).Cell(6, 8, 0).Cell(3, 4, 0).Cell(3, 5, 0).Cell(1, 2, 14).Cell(5, 6, 15)
      .Cell(2, 0, 2).Cell(4, 3, 34).Cell(6, 0, 0).LevelText();
}

INSTANTIATE_TEST_SUITE_P(Gravity, RandomPlay,
                         ::testing::Values(Soak{"LevelOne", 1, "", 180}, Soak{"GapsAndLocks", 1, GappyLevel(), 45},
                                           Soak{"Classic", 0, "", 45}),
                         [](const ::testing::TestParamInfo<Soak>& p) { return std::string(p.param.name); });

}  // namespace
