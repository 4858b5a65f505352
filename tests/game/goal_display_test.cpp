// What the HUD tells the player: the layered cells left, then the star line
// and the marker on the star's goal cell; the seconds left with the
// low-time warning and its ticks; classic play's target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "board/jewel_obj.h"
#include "match/game_controller.h"
#include "engine/engine.h"
#include "flow/goal_display.h"
#include "flow/timer.h"
#include "progress/result_screens.h"
#include "invariants.h"
#include "platform/audio_out.h"
#include "play_fixture.h"

namespace {

using invariants::TestBoard;

// Looked up afresh on each call, since a test may build several fixtures, each with its own engine
// and controller.
GameController& Gc() { return GameController::action(TestEngine()); }
GoalDisplay& Goal() {
  // EXPECT, because ASSERT returns without a value and can't be used in a function that returns
  // one.
  GoalDisplay* g = TestEngine().Find("GoalDisplay")->Get<GoalDisplay>();
  EXPECT_NE(g, nullptr);
  return *g;
}
bool RowShown() { return Goal().GoalRow->activeSelf(); }
bool MarkerShown() { return Goal().StarGoal->activeSelf(); }

// Counts since this fixture's services were made, so a test compares totals and not single frames.
int Ticks(PlayFixture& f) {
  const auto& played = static_cast<plat::SilentAudioOut&>(*f.services().audio).played;
  return static_cast<int>(std::count(played.begin(), played.end(), "effect:Tick"));
}

TEST(GoalDisplay, CountsTheLayeredCellsThenAsksForTheStarAndMarksItsGoalCell) {
  // Column 3 alone reaches the top row and has no cells in rows 0 and 1, so
  // the star comes to (3, 8) and its goal is (3, 2).
  TestBoard board;
  // Without a cell in row 8, the other columns can't be the star's entrance, which leaves only
  // column 3.
  for (int x = 0; x < kColumns; ++x)
    if (x != 3) board.Cell(x, 8, 0);
  // Removing rows 0 and 1 makes row 2 the lowest cell of column 3. The two cells with code 2 are
  // the layered ones, so counting starts at 2.
  board.Cell(3, 0, 0).Cell(3, 1, 0).Cell(1, 4, 2).Cell(5, 6, 2);
  PlayFixture f(board.Options());
  f.UntilPlaying();
  ASSERT_EQ(Gc().CellNotEmpty, 2);
  EXPECT_TRUE(RowShown());
  EXPECT_EQ(Goal().Goal->text, "2 TILES LEFT");
  EXPECT_EQ(Goal().GoalIcon->picture, Goal().CellIcon);
  EXPECT_FALSE(MarkerShown());

  // This is the jewel's own Destroy, which also clears the layer beneath it and so lowers the
  // count.
  f.JewelAt(1, 4)->Destroy();
  f.Frames(1);
  EXPECT_EQ(Goal().Goal->text, "1 TILE LEFT");

  f.JewelAt(5, 6)->Destroy();
  f.Frames(1);
  ASSERT_EQ(Gc().CellNotEmpty, 0);
  EXPECT_EQ(Goal().Goal->text, GoalDisplay::kStarLine) << "the star is due";
  EXPECT_EQ(Goal().GoalIcon->picture, Goal().StarIcon);
  EXPECT_FALSE(MarkerShown()) << "no star on the board yet";

  // The star arrives with a drop, so one is requested here, and the loop then gives it up to 300
  // frames, or 5 s.
  Gc().dropjewel();
  for (int i = 0; i < 300 && !Gc().JewelStar; ++i) f.Frames(1);
  ASSERT_TRUE(Gc().JewelStar);
  f.Frames(1);
  EXPECT_TRUE(RowShown());
  EXPECT_TRUE(MarkerShown());
  EXPECT_EQ(Goal().StarGoal->localPosition.x, 3.0f);
  EXPECT_EQ(Goal().StarGoal->localPosition.y, 2.0f) << "the lowest cell of the star's column, not row 0";

  Gc().GameState = WIN;
  f.Frames(1);
  EXPECT_FALSE(MarkerShown()) << "a finished game marks nothing";
}

TEST(GoalDisplay, ShowsNoGoalLineWithoutLayeredCellsAndTheTargetInClassicPlay) {
  {
    PlayFixture f(TestBoard().Options());
    f.UntilPlaying();
    f.Seconds(1);
    EXPECT_FALSE(RowShown()) << "a board without layered cells never brings the star";
    EXPECT_EQ(Goal().TimeText->text, std::to_string(static_cast<int>(Timer::timer(f.engine()).GameTime)));
    // The clock and the win screen count the same whole seconds.
    for (const float left : {165.5f, 165.0f, 9.99f, 0.4f}) {
      Timer::timer(f.engine()).GameTime = left;
      f.Frames(1);
      const float now = Timer::timer(f.engine()).GameTime;
      EXPECT_EQ(Goal().TimeText->text, std::to_string(WinUI::getGameScore(0, now) / WinUI::kSecondBonus))
          << now << " s left";
    }
  }
  struct Case {
    int level;
    const char* text;
  };
  for (const Case c : {Case{1, "TARGET 5000"}, Case{3, "TARGET 15000"}}) {
    PlayFixture::Options o;
    o.mode = 0;
    o.level = c.level;
    PlayFixture f(o);
    f.UntilPlaying();
    f.Frames(1);
    EXPECT_FALSE(RowShown());
    EXPECT_EQ(Goal().TimeText->text, c.text);
    EXPECT_FALSE(Goal().lowTime()) << "classic play has no clock";
  }
}

TEST(GoalDisplay, WarnsGentlyAndTicksOnceForEachOfTheLastTenSeconds) {
  PlayFixture f;
  f.UntilPlaying();
  Timer& timer = Timer::timer(f.engine());
  timer.GameTime = 12.5f;
  f.Seconds(2);
  EXPECT_EQ(Ticks(f), 0) << "no tick above 10 s";
  EXPECT_EQ(Goal().TimeText->text, "10");
  EXPECT_FALSE(Goal().lowTime());
  EXPECT_EQ(Goal().TimeBar->localScale.x, 1.0f);

  // From 10.5 s: 9, 8, ..., 0 each begin once; the number pulses with them.
  float low = 2, high = 0, step = 0, last = Goal().TimeBar->localScale.x;
  int paused = -1;
  for (int frame = 0; frame < 60 * 12; ++frame) {
    if (frame == 60 * 4) {
      timer.Pause();
      paused = Ticks(f);
      const float held = Goal().TimeBar->localScale.x;
      f.Seconds(3);
      EXPECT_EQ(Ticks(f), paused) << "a pause stops the ticks";
      EXPECT_EQ(Goal().TimeBar->localScale.x, held) << "and the pulse";
      timer.Resume();
    }
    f.Frames(1);
    const float s = Goal().TimeBar->localScale.x;
    if (Goal().lowTime()) {
      low = std::min(low, s);
      high = std::max(high, s);
      EXPECT_EQ(Goal().TimeText->color.g < 0.6f, true) << "the number turns warm";
    }
    step = std::max(step, std::fabs(s - last));
    last = s;
  }
  EXPECT_EQ(Ticks(f), 10);
  EXPECT_EQ(Gc().GameState, LOST);
  EXPECT_FALSE(Goal().lowTime());
  EXPECT_EQ(Goal().TimeText->text, "0");
  EXPECT_GE(low, 1.0f);
  EXPECT_NEAR(high, 1.0f + GoalDisplay::kPulseGrowth, 0.005f) << "the pulse swells to its height";
  // A swell over a whole second moves at most a few thousandths a frame: no flashing.
  EXPECT_LT(step, 0.005f);
}

}  // namespace
