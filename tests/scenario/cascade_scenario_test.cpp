// Cascades through the headless runner: a scripted swap whose clear drops
// jewels into a second line, the refill that follows, a pause in mid-fall,
// and the replay of the same run.
#include <gtest/gtest.h>

#include "level_folder.h"
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../game/invariants.h"
#include "backends/headless/game_hooks.h"
#include "backends/headless/runner.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "engine/engine.h"
#include "match/game_controller.h"
#include "scenes/play_layout.h"

namespace {

namespace fs = std::filesystem;
using invariants::TestBoard;

// Column 0 reads 0 2 0 0 2 2 0 2 4 from the bottom. Swapping (0,1) down onto
// (0,0) clears rows 1-3; the two 2s above fall onto the moved 2 in row 0 and
// make a second line when they land.
TestBoard CascadeBoard() { return TestBoard().Jewel(0, 5, "2"); }

using scenario::LevelFolder;

// The world point of a cell, as script coordinates.
std::string World(int x, int y) {
  return std::to_string(layout::kBoardOrigin.x + static_cast<float>(x)) + " " +
         std::to_string(layout::kBoardOrigin.y + static_cast<float>(y));
}

// Press on (0,1), drag onto (0,0) a frame later, lift after that.
std::string SwapScript(double at) {
  return std::to_string(at) + " pressw " + World(0, 1) + "\n" + std::to_string(at + 0.02) + " movew " + World(0, 0) +
         "\n" + std::to_string(at + 0.04) + " releasew " + World(0, 0) + "\n";
}

class Cascade : public ::testing::Test {
 protected:
  Cascade() : folder_(CascadeBoard().LevelText()) {}

  std::unique_ptr<HeadlessRunner> Start(uint64_t seed, const std::string& script) {
    HeadlessRunner::Options o;
    o.assetsDir = folder_.path();
    o.seed = seed;
    o.mode = 1;
    o.level = 1;
    UseGameHooks(o);
    auto run = std::make_unique<HeadlessRunner>(o);
    EXPECT_TRUE(run->Boot());
    run->SetJewelLayout(CascadeBoard().JewelText());
    std::string error;
    EXPECT_TRUE(run->LoadScript(script, error)) << error;
    return run;
  }

  LevelFolder folder_;
};

TEST_F(Cascade, LandingJewelsClearTheirOwnLineAndTheBoardRefills) {
  auto run = Start(3, SwapScript(2.5));
  run->RunUntil(2.4);
  ASSERT_EQ(run->jewelLayoutState(), HeadlessRunner::LayoutState::Applied) << run->jewelLayoutError();
  ASSERT_EQ(GameController::action(run->engine()).GameState, PLAYING);
  const eng::Ref<JewelObj> mover = JewelSpawner::spawn(run->engine()).JewelGribScript[0][1];
  const eng::Ref<JewelObj> upper = JewelSpawner::spawn(run->engine()).JewelGribScript[0][4];
  const eng::Ref<JewelObj> top = JewelSpawner::spawn(run->engine()).JewelGribScript[0][5];
  ASSERT_TRUE(mover && upper && top);

  auto moverAtBottom = [&] { return mover && JewelSpawner::spawn(run->engine()).JewelGribScript[0][0] == mover; };
  bool consistent = true;
  auto play = [&](double until) {
    while (consistent && run->engine().time().unscaledTime < until) {
      run->Frames(1);
      const ::testing::AssertionResult ok = invariants::BoardIsConsistent(run->engine());
      if (!ok) {
        ADD_FAILURE() << "at " << run->engine().time().unscaledTime << " s: " << ok.message();
        consistent = false;
      }
    }
  };
  play(2.6);
  EXPECT_TRUE(moverAtBottom()) << "the swap stood and the first line went";
  EXPECT_FALSE(upper->isMove);
  play(3.35);
  EXPECT_TRUE(upper->isMove && top->isMove) << "the column is settling";
  EXPECT_TRUE(moverAtBottom()) << "nothing is cleared before the jewels land";
  play(8.5);
  EXPECT_FALSE(mover) << "the landing jewels cleared the second line, with the moved jewel";
  EXPECT_FALSE(upper);
  EXPECT_FALSE(top);
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      const JewelObj* j = JewelSpawner::spawn(run->engine()).JewelGribScript[x][y].get();
      ASSERT_NE(j, nullptr) << "every cell refilled: (" << x << ", " << y << ")";
      EXPECT_EQ(j->entity().localPosition, eng::Vec3(static_cast<float>(x), static_cast<float>(y), 0))
          << "settled: (" << x << ", " << y << ")";
      EXPECT_FALSE(j->isMove);
    }
}

TEST_F(Cascade, APauseInMidFallHoldsEveryJewelWhereItIs) {
  // Column 0 settles about 0.7 s after the swap (the removals push the drop
  // back); pause a moment later, while it falls.
  auto run = Start(3, SwapScript(2.5) + "3.3 back\n5.3 back\n");
  run->RunUntil(3.34);
  ASSERT_EQ(GameController::action(run->engine()).GameState, PAUSE);
  std::vector<eng::Ref<JewelObj>> falling;
  std::vector<float> heights;
  for (int y = 0; y < kRows; ++y)
    if (JewelObj* j = JewelSpawner::spawn(run->engine()).JewelGribScript[0][y].get(); j && j->isMove) {
      falling.push_back(j);
      heights.push_back(j->entity().localPosition.y);
    }
  ASSERT_FALSE(falling.empty()) << "the refill is under way";
  run->RunUntil(5.2);
  for (size_t i = 0; i < falling.size(); ++i) {
    ASSERT_TRUE(falling[i]);
    EXPECT_EQ(falling[i]->entity().localPosition.y, heights[i]) << "jewel " << i;
  }
  run->RunUntil(8);
  EXPECT_EQ(GameController::action(run->engine()).GameState, PLAYING);
  for (size_t i = 0; i < falling.size(); ++i)
    if (const JewelObj* j = falling[i].get()) {
      EXPECT_EQ(j->entity().localPosition.y, j->jewel.JewelPosition.y) << "landed after the resume, jewel " << i;
    }
  EXPECT_TRUE(invariants::BoardIsConsistent(run->engine()));
}

TEST_F(Cascade, TheSameSeedAndScriptReplayTheSameGame) {
  const std::string script = SwapScript(2.5) + "4.2 pressw " + World(3, 4) + "\n4.24 releasew " + World(3, 4) + "\n";
  std::string first, second;
  {
    auto run = Start(8, script);
    run->RunUntil(7);
    first = run->Dump();
  }
  {
    auto run = Start(8, script);
    run->RunUntil(7);
    second = run->Dump();
  }
  EXPECT_EQ(first, second);
  {
    // Keeping the draw lists (a window would) changes nothing the game does.
    auto run = Start(8, script);
    run->backend().KeepDrawLists(true);
    run->RunUntil(7);
    EXPECT_EQ(run->Dump(), first);
    EXPECT_GT(run->backend().changedFrames(), 0);
  }
  {
    auto run = Start(9, script);
    run->RunUntil(7);
    EXPECT_NE(run->Dump(), first) << "another seed refills differently";
  }
}

}  // namespace
