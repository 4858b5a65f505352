// A pause can land on any frame; races live on single frames. Each case
// pauses on one frame of a timeline (by the back key and by focus loss) and
// checks that the game goes on as if the pause had come wholly before or
// wholly after that frame.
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

namespace {

namespace fs = std::filesystem;
using invariants::TestBoard;

constexpr double kFrame = 1.0 / 60.0;
const char* const kPauses[] = {"back", "focus-lost"};

// A moment before frame k starts: the event lands on frame k.
std::string At(int frame) { return std::to_string((frame - 0.25) * kFrame); }

using scenario::LevelFolder;

// Each sweep plays one timeline a hundred times over; the draw-list check
// (a list built every frame), where the build has it, sees it in every
// kCheckedEvery-th case.
constexpr int kCheckedEvery = 8;
bool Checked(int frame) { return HeadlessRunner::Options{}.checkDrawLists && frame % kCheckedEvery == 0; }

std::unique_ptr<HeadlessRunner> Boot(const std::string& assets, const std::string& jewels, const std::string& script,
                                     bool checkDrawLists = HeadlessRunner::Options{}.checkDrawLists) {
  HeadlessRunner::Options o;
  o.checkDrawLists = checkDrawLists;
  o.assetsDir = assets;
  o.mode = 1;
  o.level = 1;
  o.logEcho = false;
  UseGameHooks(o);
  auto run = std::make_unique<HeadlessRunner>(o);
  EXPECT_TRUE(run->Boot());
  if (!jewels.empty()) run->SetJewelLayout(jewels);
  std::string error;
  EXPECT_TRUE(run->LoadScript(script, error)) << error;
  return run;
}

// ---- a drop's timeline ----------------------------------------------------------

// The swap at frame 150 clears column 0's rows 1-3 with no cascade after
// it (a cascade's own refill would hide a missed one); the removals push
// the drop to about frame 203, and the refill lands some 60 frames later.
constexpr int kSwapFrame = 150;
constexpr int kLastSweptFrame = 270;

class PauseDuringADrop : public ::testing::TestWithParam<int> {};

TEST_P(PauseDuringADrop, EveryCellIsRefilledAfterTheResume) {
  const TestBoard board;
  const LevelFolder folder(board.LevelText());
  const int frame = GetParam();
  for (const char* pause : kPauses) {
    SCOPED_TRACE(std::string(pause) + " on frame " + std::to_string(frame));
    const std::string script =
        At(kSwapFrame) + " swap 0 1 0 0\n" + At(frame) + " " + pause + "\n" + At(frame + 30) + " back\n";
    auto run = Boot(folder.path(), board.JewelText(), script, Checked(frame));
    run->RunUntil((frame + 0.5) * kFrame);
    ASSERT_EQ(GameController::action(run->engine()).GameState, PAUSE);
    run->RunUntil(10);
    ASSERT_EQ(GameController::action(run->engine()).GameState, PLAYING);
    ASSERT_TRUE(invariants::BoardIsConsistent(run->engine()));
    for (int x = 0; x < kColumns; ++x)
      for (int y = 0; y < kRows; ++y) {
        const JewelObj* j = JewelSpawner::spawn(run->engine()).JewelGribScript[x][y].get();
        ASSERT_NE(j, nullptr) << "empty after the resume: (" << x << ", " << y << ")";
        EXPECT_EQ(j->entity().localPosition, eng::Vec3(static_cast<float>(x), static_cast<float>(y), 0));
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, PauseDuringADrop, ::testing::Range(kSwapFrame + 1, kLastSweptFrame + 1));

// Pauses once, in the frame the drop countdown fires: updating after every
// behaviour of the scene, it lands between the fall and the refill, as a
// pause from any later behaviour or input handler would.
class PauseWhenTheDropFires : public eng::BehaviourOf<PauseWhenTheDropFires> {
 public:
  int pausedOnFrame = -1;
  void Update() override {
    const SpawnController* drop = GameController::action(engine()).drop.get();
    const bool armed = drop && drop->enabled;
    if (wasArmed_ && !armed && pausedOnFrame < 0) {
      Timer::timer(engine()).Pause();  // the pause button
      pausedOnFrame = engine().time().frameCount;
    }
    wasArmed_ = armed;
  }

 private:
  bool wasArmed_ = false;
};

TEST(PauseOnTheDropsFrame, TheRefillStillFollowsTheFallAndNoCellStaysEmpty) {
  const TestBoard board;
  const LevelFolder folder(board.LevelText());
  auto run = Boot(folder.path(), board.JewelText(), At(kSwapFrame) + " swap 0 1 0 0\n");
  run->RunUntil(2.0);
  auto* probe = run->engine().Create("PauseWhenTheDropFires")->Add<PauseWhenTheDropFires>();
  run->RunUntil(kLastSweptFrame * kFrame);
  ASSERT_GE(probe->pausedOnFrame, 0) << "the drop never fired";
  ASSERT_EQ(GameController::action(run->engine()).GameState, PAUSE);
  run->Frames(30);
  Timer::timer(run->engine()).Resume();
  run->RunUntil(10);
  ASSERT_EQ(GameController::action(run->engine()).GameState, PLAYING);
  ASSERT_TRUE(invariants::BoardIsConsistent(run->engine()));
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      EXPECT_NE(JewelSpawner::spawn(run->engine()).JewelGribScript[x][y].get(), nullptr)
          << "empty after the resume: (" << x << ", " << y << ")";
}

// ---- the opening ----------------------------------------------------------------

constexpr int kOpeningFrames = 90;  // 1.5 s

class PauseDuringTheOpening : public ::testing::TestWithParam<int> {};

TEST_P(PauseDuringTheOpening, TheBoardStaysBlockedUntilPlayBegins) {
  const int frame = GetParam();
  for (const char* pause : kPauses) {
    SCOPED_TRACE(std::string(pause) + " on frame " + std::to_string(frame));
    // Paused and resumed at once, the worst case.
    auto run = Boot("", "", At(frame) + " " + pause + "\n" + At(frame + 1) + " back\n", Checked(frame));
    GameController* gc = nullptr;
    for (int k = 0; k <= kOpeningFrames + 5; ++k) {
      run->Frames(1);
      gc = &GameController::action(run->engine());
      if (!gc->isOpening) break;
      ASSERT_TRUE(gc->NoSelect && gc->NoSelect->activeSelf()) << "the board took touches in the opening, frame " << k;
    }
    ASSERT_FALSE(gc->isOpening) << "the opening never ended";
    EXPECT_EQ(gc->GameState, PLAYING);
    EXPECT_FALSE(gc->NoSelect->activeSelf()) << "play began with the board blocked";
    const Timer& t = Timer::timer(run->engine());
    ASSERT_TRUE(t.update);
    EXPECT_TRUE(t.update->enabled) << "the clock runs from the start of play";
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, PauseDuringTheOpening, ::testing::Range(1, kOpeningFrames));

}  // namespace
