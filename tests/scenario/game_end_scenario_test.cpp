// Once a game is won or lost, nothing moves it on: every path that used to
// change the board or the state after the end, played through the headless
// runner on an exact board.
#include <gtest/gtest.h>

#include "level_folder.h"
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../game/invariants.h"
#include "backends/headless/game_hooks.h"
#include "backends/headless/runner.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "core/game_enums.h"
#include "engine/engine.h"
#include "flow/spawn_controller.h"
#include "flow/timer.h"
#include "match/game_controller.h"
#include "platform/settings_store.h"
#include "scenes/play_layout.h"

namespace {

namespace fs = std::filesystem;
using invariants::TestBoard;

using scenario::LevelFolder;

std::string Cell(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

class GameEnd : public ::testing::Test {
 protected:
  // Boots the board, lays it, plays until `until` (after the opening).
  void Start(const TestBoard& board, int mode, const std::string& script = "", double until = 2.0) {
    folder_ = std::make_unique<LevelFolder>(board.LevelText());
    HeadlessRunner::Options o;
    o.assetsDir = folder_->path();
    o.mode = mode;
    o.level = 1;
    o.logEcho = false;
    UseGameHooks(o);
    run_ = std::make_unique<HeadlessRunner>(o);
    ASSERT_TRUE(run_->Boot());
    run_->SetJewelLayout(board.JewelText());
    std::string error;
    ASSERT_TRUE(run_->LoadScript(script, error)) << error;
    run_->RunUntil(until);
    ASSERT_EQ(run_->jewelLayoutState(), HeadlessRunner::LayoutState::Applied) << run_->jewelLayoutError();
  }

  eng::Engine& engine() { return run_->engine(); }
  GameController& gc() { return GameController::action(engine()); }
  Timer& timer() { return Timer::timer(engine()); }
  bool Shown(const eng::EntityRef& e) { return e && e->activeSelf(); }
  // The clock runs out on the next frame: the real way a level is lost.
  void LoseByTime() {
    timer().GameTime = 0;
    run_->Frames(1);
    ASSERT_EQ(gc().GameState, LOST);
  }
  int FinishedLevels() { return run_->settings().GetInt("LevelShowRate", 0); }
  // Every frame until `until`, failing at the first that breaks the end.
  void HoldsTheEnd(double until, int state) {
    const int finished = FinishedLevels();
    while (engine().time().unscaledTime < until) {
      run_->Frames(1);
      ASSERT_EQ(gc().GameState, state) << "at " << engine().time().unscaledTime << " s";
      ASSERT_TRUE(Shown(gc().NoSelect)) << "the board took touches again at " << engine().time().unscaledTime << " s";
      ASSERT_FALSE(Shown(timer().Nomove)) << "a re-deal began at " << engine().time().unscaledTime << " s";
      ASSERT_EQ(FinishedLevels(), finished) << "Win or Lost ran again";
    }
  }

  std::unique_ptr<LevelFolder> folder_;
  std::unique_ptr<HeadlessRunner> run_;
};

// The pattern board has one move, in column 0; without it none.
TestBoard NoMoveBoard() { return TestBoard().Jewel(0, 2, "4"); }

TEST_F(GameEnd, AColourClearKeepsTheBlockerOfALostGame) {
  // The magic jewel at (1,0) swapped onto (0,0) clears every 0.
  Start(TestBoard().Jewel(1, 0, "M"), 1, "2.5 swap 1 0 0 0\n", 2.4);
  run_->RunUntil(2.55);
  ASSERT_TRUE(Shown(gc().NoSelect)) << "the colour clear is under way";
  LoseByTime();
  HoldsTheEnd(3.5, LOST);
}

TEST_F(GameEnd, NoSpecialJewelAppearsAfterTheWin) {
  // Rows 1-4 of column 0 become a line of four: a bomb is due 0.4 s later.
  Start(TestBoard().Jewel(0, 4, "0"), 1, "2.5 swap 0 1 0 0\n", 2.4);
  run_->RunUntil(2.6);
  timer().Win();
  HoldsTheEnd(3.6, WIN);
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (const JewelObj* j = JewelSpawner::spawn(engine()).JewelGribScript[x][y].get()) {
        EXPECT_EQ(j->jewel.JewelPower, 0) << "a special jewel at " << Cell(x, y);
      }
}

TEST_F(GameEnd, APendingDropNeitherReDealsNorUnblocksALostBoard) {
  Start(NoMoveBoard(), 1);
  std::array<std::array<int, kRows>, kColumns> before{};
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) before[x][y] = JewelSpawner::spawn(engine()).JewelGribScript[x][y]->jewel.JewelType;
  // The drop runs 0.5 s from now and its move check finds no move.
  gc().dropjewel();
  run_->RunUntil(2.55);
  LoseByTime();
  HoldsTheEnd(5.0, LOST);
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      const JewelObj* j = JewelSpawner::spawn(engine()).JewelGribScript[x][y].get();
      ASSERT_NE(j, nullptr);
      EXPECT_EQ(j->jewel.JewelType, before[x][y]) << "re-dealt at " << Cell(x, y);
    }
}

TEST_F(GameEnd, TheClassicMoveCheckDoesNotLoseDuringTheLevelUp) {
  Start(NoMoveBoard(), 0);
  gc().dropjewel();
  // The drop and its refill have run; the move check is waiting.
  run_->RunUntil(2.55);
  ASSERT_EQ(gc().GameState, PLAYING);
  timer().ClassicLvUp();
  // The next classic level loads 1 s after the level-up.
  HoldsTheEnd(3.5, WIN);
  EXPECT_FALSE(Shown(timer().LoseUI));
}

TEST_F(GameEnd, ALostGameNeitherMovesTheStarNorWins) {
  // Column 3 empty below the top: the star would fall to row 0 and win.
  TestBoard board;
  for (int y = 0; y < kRows - 1; ++y) board.Empty(3, y);
  Start(board, 1, "", 1.9);
  JewelSpawner::spawn(engine()).SpawnStar({3, 8});
  gc().isStar = true;
  ASSERT_TRUE(gc().JewelStar);
  gc().dropjewel();
  LoseByTime();
  HoldsTheEnd(5.0, LOST);
  ASSERT_TRUE(gc().JewelStar) << "the star was taken off the board as for a win";
  EXPECT_EQ(gc().JewelStar->jewel.JewelPosition.y, 8) << "the star moved after the loss";
  EXPECT_FALSE(Shown(timer().WinUI));
}

}  // namespace

namespace {

// ---- "no move left" is judged on a settled board -------------------------------

TEST_F(GameEnd, NoMoveIsDecidedOnlyOnceTheBoardHasSettled) {
  Start(NoMoveBoard(), 1);
  gc().dropjewel();
  // The refill's move check is due at about 3.0 s; just before, a jewel goes
  // and gravity is pending when the check would look.
  run_->RunUntil(2.92);
  JewelObj* j = JewelSpawner::spawn(engine()).JewelGribScript[3][4].get();
  ASSERT_NE(j, nullptr);
  j->Destroy();
  gc().dropjewel();
  SpawnController* drop = gc().drop.get();
  ASSERT_NE(drop, nullptr);
  bool noticed = false;
  while (engine().time().unscaledTime < 7.0) {
    run_->Frames(1);
    if (!noticed && Shown(timer().Nomove)) {
      noticed = true;
      EXPECT_TRUE(drop->BoardSettled()) << "the no-move notice came at " << engine().time().unscaledTime
                                        << " s, with the board still settling";
    }
  }
  EXPECT_TRUE(invariants::BoardIsConsistent(engine()));
}

}  // namespace
