// Frame and move-finder costs through the headless runner. A frame must stay
// far inside the 16.7 ms of a 60 Hz display on a phone; these numbers are the
// desktop baseline to compare a change against. Frames are measured twice:
// with their draw list (/draw: what a window pays before drawing) and
// without (/headless: what a verifier pays), so neither figure hides the
// other. A whole 250 s level headless should take under 100 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "backends/headless/runner.h"
#include "bench/play_level.h"
#include "board/player_info.h"
#include "engine/log.h"
#include "flow/supporter.h"
#include "flow/timer.h"
#include "match/game_controller.h"

namespace {

// Building the play scene and dealing the board, up to the first frame.
void BM_BootPlayScene(benchmark::State& state) {
  for (auto _ : state) {
    HeadlessRunner run(bench::PlayLevel(1, 9));
    benchmark::DoNotOptimize(run.Boot());
    run.Frames(1);
  }
}
BENCHMARK(BM_BootPlayScene)->Unit(benchmark::kMillisecond);

enum Path : int { kHeadless = 0, kDraw = 1 };

// A settled board while the clock runs: the common frame.
void BM_QuietFrame(benchmark::State& state) {
  HeadlessRunner run(bench::PlayLevel(static_cast<int>(state.range(0)), 9));
  run.backend().KeepDrawLists(state.range(1) == kDraw);
  run.Boot();
  run.RunUntil(3);
  for (auto _ : state) {
    if (Timer* t = Timer::timer.find(run.engine())) t->GameTime = 200;  // keep the game going
    run.Frames(1);
  }
}
BENCHMARK(BM_QuietFrame)
    ->ArgNames({"mode", "draw"})
    ->ArgsProduct({{1, 10, 0}, {kHeadless, kDraw}})
    ->Unit(benchmark::kMicrosecond);

// Frames of real play: a move every 1.2 s, lines, falls, refills, cascades
// and powers. Reported per frame. The game is started again every
// kPlayFrames frames (not timed): this level's play stalls after about a
// minute, the finder's move refused again and again, and frames of a still
// board would hide what a played one costs.
constexpr int kPlayFrames = 2400;

std::unique_ptr<HeadlessRunner> StartPlaying(bool draw) {
  auto run = std::make_unique<HeadlessRunner>(bench::PlayLevel(1, 9));
  run->backend().KeepDrawLists(draw);
  run->Boot();
  run->RunUntil(2.5);
  return run;
}

void BM_PlayingFrame(benchmark::State& state) {
  const bool draw = state.range(0) == kDraw;
  std::unique_ptr<HeadlessRunner> run = StartPlaying(draw);
  int frame = 0, moves = 0, games = 1;
  int64_t score = 0;
  for (auto _ : state) {
    if (frame == kPlayFrames) {
      state.PauseTiming();
      score += PLayerInfo::Info(run->engine()).Score;
      run = StartPlaying(draw);
      frame = 0;
      ++games;
      state.ResumeTiming();
    }
    if (Timer* t = Timer::timer.find(run->engine())) t->GameTime = 200;
    if (++frame % 72 == 0 && GameController::action(run->engine()).GameState == PLAYING)
      moves += QueueFinderMove(*run) ? 1 : 0;
    run->Frames(1);
  }
  score += PLayerInfo::Info(run->engine()).Score;
  state.counters["moves"] = moves;
  // Points per game: a figure that drops says the frames stopped playing.
  state.counters["score"] = static_cast<double>(score) / games;
}
BENCHMARK(BM_PlayingFrame)->ArgName("draw")->Arg(kHeadless)->Arg(kDraw)->Unit(benchmark::kMicrosecond);

// A whole 250 s level headless, boot included: left alone (the clock runs
// out and the lose screen waits) or played with a move every 1.2 s while
// the clock is kept going.
void BM_Level250s(benchmark::State& state) {
  const bool playing = state.range(0) == 1;
  for (auto _ : state) {
    HeadlessRunner run(bench::PlayLevel(1, 1));
    run.Boot();
    int moves = 0;
    for (int frame = 0; frame < 250 * 60; ++frame) {
      const GameController* gc = GameController::action.find(run.engine());
      if (playing && frame % 72 == 0 && gc && gc->GameState == PLAYING) {
        if (Timer* t = Timer::timer.find(run.engine())) t->GameTime = 200;
        moves += QueueFinderMove(run) ? 1 : 0;
      }
      run.Frames(1);
    }
    state.counters["moves"] = moves;
  }
}
BENCHMARK(BM_Level250s)->ArgName("playing")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The full search for a move on a dealt board.
void BM_MoveFinder(benchmark::State& state) {
  HeadlessRunner run(bench::PlayLevel(0, 1));
  run.Boot();
  run.RunUntil(3);
  Supporter* sp = Supporter::sp.find(run.engine());
  if (!sp) {
    state.SkipWithError("no move finder in the scene");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(sp->isNoMoreMove());
}
BENCHMARK(BM_MoveFinder);

}  // namespace
