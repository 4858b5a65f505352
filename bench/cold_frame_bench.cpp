// The engine's share of a drawn frame while the hint wobbles on a still
// board, as the game pays it: its frames come 16 ms apart, with other
// processes and the window server running between, so the entities,
// components and last frame's draw list are out of the caches when it
// starts. /cold:1 reads and writes a 64 MiB buffer (twice the last-level
// cache) before each frame, untimed, to push them out; /cold:0 is the same frame in a hot loop. The
// backend wants the draw list and does nothing with it, so the figure is
// the engine's alone: behaviours, tasks, clips, the draw list and its
// comparison with the last one. /patch:1 runs it as the app does, with the
// frames in which only the hint moves patching last frame's list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "backends/headless/runner.h"
#include "bench/play_level.h"
#include "engine/backend.h"
#include "flow/timer.h"

namespace {

class DiscardingBackend final : public eng::Backend {
 public:
  void PollInput(eng::InputState& input) override {
    input.screenWidth = 1080;
    input.screenHeight = 1920;
  }
  double FrameDelta() override { return 1.0 / 60; }
  void Render(const eng::DrawList& list, bool changed) override {
    benchmark::DoNotOptimize(&list);
    changed_ += changed ? 1 : 0;
  }
  int changed() const { return changed_; }

 private:
  int changed_ = 0;
};

void BM_HintFrameEngine(benchmark::State& state) {
  const bool cold = state.range(0) != 0;
  HeadlessRunner run(bench::PlayLevel(1, 1));
  if (!run.Boot()) {
    state.SkipWithError("no play scene");
    return;
  }
  run.RunUntil(6.5);  // the hint plays from about 5 s into play
  // The clock is held at 200 s from outside, before each frame: the time
  // shown stays as it is, as a patched frame may assume.
  auto holdClock = [&run] {
    if (Timer* t = Timer::timer.find(run.engine())) t->GameTime = 200;
  };
  DiscardingBackend backend;
  for (int i = 0; i < 10; ++i) {  // settle the reused buffers and the time shown
    holdClock();
    run.engine().Frame(backend);
  }
  // As the app runs it: frames in which only the hint moves patch last
  // frame's list.
  run.engine().SetPatchClipFrames(state.range(1) != 0);
  std::vector<uint64_t> buffer = bench::EvictionBuffer(cold);
  const int changedBefore = backend.changed();
  for (auto _ : state) {
    holdClock();
    if (cold) bench::EvictCaches(buffer);
    const auto start = std::chrono::steady_clock::now();
    run.engine().Frame(backend);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["changed"] =
      benchmark::Counter(backend.changed() - changedBefore, benchmark::Counter::kAvgIterations);
  state.counters["patched"] =
      benchmark::Counter(static_cast<double>(run.engine().patchedFrames()), benchmark::Counter::kAvgIterations);
}
// Other builds share the machine's memory: the least of the repetitions is
// the steadiest figure to compare.
BENCHMARK(BM_HintFrameEngine)
    ->ArgNames({"cold", "patch"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseManualTime()
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMicrosecond);

}  // namespace
