// When the dealing rounds give up: a board that can hold a move gets one
// built into its deal; a board that cannot tells the player, and classic
// play on it ends.
#include <gtest/gtest.h>

#include "level_folder.h"
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../game/board_texts.h"
#include "backends/headless/game_hooks.h"
#include "backends/headless/runner.h"
#include "core/game_enums.h"
#include "engine/engine.h"
#include "flow/spawn_controller.h"
#include "flow/supporter.h"
#include "flow/timer.h"
#include "match/game_controller.h"

namespace {

namespace fs = std::filesystem;

using scenario::LevelFolder;

// A board of holes but for the given plain cells.
std::string Cells(const std::vector<std::pair<int, int>>& cells) {
  std::vector<std::tuple<int, int, int>> codes;
  for (const auto& [x, y] : cells) codes.emplace_back(x, y, 1);
  return boardtext::Level(codes, 0);
}

std::unique_ptr<HeadlessRunner> Boot(const LevelFolder& folder, int mode, uint64_t seed) {
  HeadlessRunner::Options o;
  o.assetsDir = folder.path();
  o.mode = mode;
  o.level = 1;
  o.seed = seed;
  o.logEcho = false;
  UseGameHooks(o);
  auto run = std::make_unique<HeadlessRunner>(o);
  if (!run->Boot()) return nullptr;
  return run;
}

bool Shown(const eng::EntityRef& e) { return e && e->activeSelf(); }

}  // namespace

TEST(DealLimit, AFourCellColumnIsDealtAMoveOnEverySeed) {
  const LevelFolder folder(Cells({{4, 2}, {4, 3}, {4, 4}, {4, 5}}));
  for (const int mode : {1, 10})
    for (uint64_t seed = 1; seed <= 100; ++seed) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " seed " + std::to_string(seed));
      auto run = Boot(folder, mode, seed);
      ASSERT_TRUE(run);
      run->RunUntil(2.5);
      Supporter& sp = Supporter::sp(run->engine());
      EXPECT_TRUE(sp.isNoMoreMove()) << "the deal left the column without a move";
      EXPECT_FALSE(sp.isDealExhausted);
      EXPECT_FALSE(Shown(Timer::timer(run->engine()).Nomove));
      EXPECT_EQ(GameController::action(run->engine()).GameState, PLAYING);
    }
}

TEST(DealLimit, ABoardThatCannotHoldAMoveSaysSoAndEndsClassicPlay) {
  // A 2x2 block: no swap on it can ever line three up.
  const LevelFolder folder(Cells({{3, 3}, {4, 3}, {3, 4}, {4, 4}}));
  {
    SCOPED_TRACE("level game");
    auto run = Boot(folder, 1, 3);
    ASSERT_TRUE(run);
    run->RunUntil(3.0);
    const Timer& t = Timer::timer(run->engine());
    EXPECT_TRUE(Shown(t.Nomove)) << "the player is never told the board has no move";
    EXPECT_EQ(GameController::action(run->engine()).GameState, PLAYING) << "a level game runs out its clock";
    const float left = t.GameTime;
    run->RunUntil(4.0);
    EXPECT_LT(t.GameTime, left) << "the clock runs on";
    EXPECT_TRUE(Shown(t.Nomove));
  }
  {
    SCOPED_TRACE("classic play");
    auto run = Boot(folder, 0, 3);
    ASSERT_TRUE(run);
    run->RunUntil(4.0);
    EXPECT_EQ(GameController::action(run->engine()).GameState, LOST) << "classic play on a dead board never ends";
  }
}
