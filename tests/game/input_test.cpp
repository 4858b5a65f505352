// Touch input: selecting, the two swap gestures, moving the selection, the
// highlight, the blocker and the back key.
#include <gtest/gtest.h>

#include <string>

#include "board/jewel_obj.h"
#include "engine/animation.h"
#include "engine/engine.h"
#include "flow/supporter.h"
#include "invariants.h"
#include "match/game_controller.h"
#include "play_fixture.h"

namespace {

using invariants::TestBoard;

// The kept move of TestBoard: (0,1) down onto (0,0) completes a column at
// rows 1-3, so the jewel picked first ends up at (0,0) and the other leaves
// the board. (5,5) and (6,5) make no line either way.
struct Cell {
  int x, y;
};
constexpr Cell kMover{0, 1}, kPartner{0, 0}, kFar{5, 5}, kFarRight{6, 5}, kDiagonal{1, 2};

class Input : public ::testing::Test {
 protected:
  Input() : f(TestBoard().Options()) { f.UntilPlaying(); }

  GameController& gc() { return GameController::action(TestEngine()); }
  JewelObj* At(Cell c) { return f.JewelAt(c.x, c.y); }
  eng::Vec2 Screen(Cell c) { return f.CellScreen(c.x, c.y); }
  void Press(Cell c) {
    f.Press(Screen(c));
    f.Frames(1);
  }
  void Hold(int frames = 1) { f.Frames(frames); }
  void MoveTo(Cell c) {
    f.Move(Screen(c));
    f.Frames(1);
  }
  void Release(Cell c) {
    f.Release(Screen(c));
    f.Frames(1);
  }
  // Lifted in the frame after the press: no held frame, so it only selects.
  void Tap(Cell c) {
    Press(c);
    Release(c);
  }
  bool SelectorShown() { return gc().Selector->activeSelf(); }
  ::testing::AssertionResult SelectorOn(Cell c) {
    if (!SelectorShown()) return ::testing::AssertionFailure() << "the highlight is hidden";
    const eng::Vec2 at = gc().Selector->position().xy(), want = f.CellWorld(c.x, c.y);
    if (eng::Vec2::Distance(at, want) > 1e-3f)
      return ::testing::AssertionFailure() << "the highlight is at (" << at.x << ", " << at.y << ")";
    return ::testing::AssertionSuccess();
  }
  std::string PictureClip(JewelObj* j) {
    const eng::Animation* a = j->render->entity().Get<eng::Animation>();
    return a && a->isPlaying() ? a->currentClip() : std::string();
  }

  PlayFixture f;
};

TEST_F(Input, DragOntoANeighbourSwapsAtOnceAndEndsTheGesture) {
  JewelObj* mover = At(kMover);
  Press(kMover);
  EXPECT_FALSE(SelectorShown()) << "not in the press frame itself";
  Hold();
  EXPECT_TRUE(SelectorOn(kMover));
  MoveTo(kPartner);
  EXPECT_EQ(At(kPartner), mover) << "the swap ran in the first frame over the neighbour";
  EXPECT_FALSE(SelectorShown());
  // Still holding: wandering over other jewels selects nothing until a new press.
  JewelObj* far = At(kFar);
  MoveTo(kFar);
  MoveTo(kFarRight);
  EXPECT_FALSE(SelectorShown());
  EXPECT_EQ(PictureClip(far).find("MoveBack"), std::string::npos) << "no pair was offered";
  EXPECT_EQ(At(kFar), far);
  Release(kFarRight);
  EXPECT_TRUE(invariants::BoardIsConsistent(TestEngine()));
}

TEST_F(Input, TapThenTapTheNeighbourSwapsInTheNextHeldFrame) {
  JewelObj* mover = At(kMover);
  JewelObj* partner = At(kPartner);
  Tap(kMover);
  EXPECT_FALSE(SelectorShown()) << "a tap lifted in the next frame never shows the highlight";
  Press(kPartner);
  EXPECT_EQ(At(kPartner), partner) << "a press alone offers nothing";
  Hold();
  EXPECT_EQ(At(kPartner), mover);
  EXPECT_FALSE(SelectorShown());
}

TEST_F(Input, ARefusedSwapBouncesBothWaysAndClearsTheSelection) {
  JewelObj* left = At(kFar);
  JewelObj* right = At(kFarRight);
  Press(kFar);
  Hold();
  MoveTo(kFarRight);
  // The earlier selection is the first of the pair: it bounces towards the other.
  EXPECT_EQ(PictureClip(left), "MoveBack_Right");
  EXPECT_EQ(PictureClip(right), "MoveBack_Left");
  EXPECT_EQ(At(kFar), left);
  EXPECT_EQ(At(kFarRight), right);
  EXPECT_FALSE(SelectorShown());
  Release(kFarRight);
  // Were the left jewel still selected, this would offer the same pair again.
  Press(kFarRight);
  Hold();
  EXPECT_TRUE(SelectorOn(kFarRight));
}

TEST_F(Input, TheSelectionMovesToAFarJewelAndSwapsFromThere) {
  JewelObj* far = At(kFar);
  JewelObj* mover = At(kMover);
  Tap(kFar);
  Press(kMover);
  Hold();
  EXPECT_TRUE(SelectorOn(kMover)) << "a far jewel takes the selection over";
  EXPECT_EQ(At(kFar), far);
  Release(kMover);
  Press(kPartner);
  Hold();
  EXPECT_EQ(At(kPartner), mover);
  EXPECT_EQ(At(kFar), far);
}

TEST_F(Input, DraggingAcrossADiagonalJewelMovesTheSelectionThenSwapsIt) {
  JewelObj* start = At(kDiagonal);
  JewelObj* mover = At(kMover);
  Press(kDiagonal);
  Hold();
  MoveTo(kMover);  // diagonal to the start: not a swap
  EXPECT_EQ(At(kDiagonal), start);
  EXPECT_EQ(At(kMover), mover);
  Hold();
  EXPECT_TRUE(SelectorOn(kMover));
  MoveTo(kPartner);
  EXPECT_EQ(At(kPartner), mover);
  EXPECT_EQ(At(kDiagonal), start);
}

TEST_F(Input, PressingTheSelectedJewelAgainKeepsIt) {
  JewelObj* mover = At(kMover);
  JewelObj* partner = At(kPartner);
  Tap(kMover);
  Press(kMover);
  Hold(10);
  EXPECT_TRUE(SelectorOn(kMover));
  EXPECT_EQ(At(kMover), mover);
  EXPECT_EQ(At(kPartner), partner);
  Release(kMover);
  EXPECT_TRUE(SelectorOn(kMover)) << "a release leaves the highlight";
  Press(kPartner);
  Hold();
  EXPECT_EQ(At(kPartner), mover);
}

TEST_F(Input, TheBlockerSwallowsEveryTouch) {
  JewelObj* mover = At(kMover);
  JewelObj* partner = At(kPartner);
  gc().NoSelect->SetActive(true);
  Press(kMover);
  Hold(3);
  MoveTo(kPartner);
  Release(kPartner);
  Tap(kMover);
  Tap(kPartner);
  Hold(2);
  EXPECT_FALSE(SelectorShown());
  EXPECT_EQ(At(kMover), mover);
  EXPECT_EQ(At(kPartner), partner);
  // Lifted again, the same gesture works: the blocker was the only obstacle.
  gc().NoSelect->SetActive(false);
  Press(kMover);
  Hold();
  MoveTo(kPartner);
  EXPECT_EQ(At(kPartner), mover);
}

TEST_F(Input, NoSelectionIsMadeOnThePauseScreen) {
  JewelObj* mover = At(kMover);
  f.Back();
  f.Frames(1);
  ASSERT_EQ(gc().GameState, PAUSE);
  Press(kMover);
  Hold(2);
  MoveTo(kPartner);
  EXPECT_FALSE(SelectorShown());
  EXPECT_EQ(At(kMover), mover);
}

TEST_F(Input, ADestroyedSelectionCountsAsNone) {
  JewelObj* far = At(kFar);
  JewelObj* neighbour = At(kFarRight);
  Tap(kFar);
  far->Destroy();
  f.Seconds(0.5);  // the removal has ended and the entity is gone
  ASSERT_EQ(f.JewelAt(kFar.x, kFar.y), nullptr);
  // With the old selection alive this press would offer a swap with it.
  Press(kFarRight);
  Hold();
  EXPECT_TRUE(SelectorOn(kFarRight));
  EXPECT_EQ(At(kFarRight), neighbour);
  EXPECT_EQ(neighbour->jewel.JewelPosition, eng::Vec2(6, 5));
}

TEST_F(Input, EveryPressStopsARunningHint) {
  f.Seconds(5.5);
  Supporter& sp = Supporter::sp(TestEngine());
  ASSERT_TRUE(sp.AvaiableObj[0]);
  ASSERT_TRUE(sp.AvaiableObj[0]->IsSuggesting());
  f.Press({470, 790});  // a corner of the screen: no jewel
  f.Frames(1);
  EXPECT_FALSE(sp.AvaiableObj[0]->IsSuggesting());
  EXPECT_FALSE(sp.AvaiableObj[1]->IsSuggesting());
}

TEST_F(Input, BackKeyPausesAndResumesOnlyDuringPlay) {
  f.Back();
  f.Frames(1);
  EXPECT_EQ(gc().GameState, PAUSE);
  EXPECT_EQ(f.engine().time().timeScale, 0.0f);
  f.Back();
  f.Frames(1);
  EXPECT_EQ(gc().GameState, PLAYING);
  EXPECT_EQ(f.engine().time().timeScale, 1.0f);

  for (const int ended : {WIN, LOST}) {
    gc().GameState = ended;
    f.Back();
    f.Frames(1);
    EXPECT_EQ(gc().GameState, ended);
    EXPECT_EQ(f.engine().time().timeScale, 1.0f);
  }
}

TEST_F(Input, OnlyOrthogonalNeighboursAreCloseEnough) {
  struct Case {
    Cell a, b;
    bool close;
  } cases[] = {
      {{3, 4}, {3, 5}, true},  {{3, 4}, {3, 3}, true},  {{3, 4}, {4, 4}, true},  {{3, 4}, {2, 4}, true},
      {{3, 4}, {4, 5}, false}, {{3, 4}, {2, 3}, false}, {{3, 4}, {3, 6}, false}, {{3, 4}, {5, 4}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gc().DistanceChecker(&At(c.a)->entity(), &At(c.b)->entity()), c.close)
        << "(" << c.a.x << "," << c.a.y << ") and (" << c.b.x << "," << c.b.y << ")";
  }
}

}  // namespace
