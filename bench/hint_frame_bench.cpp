// The frame a player sees most while thinking: a still board with the hint
// wobbling two jewels, stepped and drawn by the SDL backend into a memory
// surface through the software renderer (what a phone without a usable GPU
// and the desktop fallback pay). /turned:1 rasterises turned pictures turned
// and copies them; /turned:0 lets the renderer turn them on every draw.
// /patch:1 runs as the app does, the frames in which only the hint moves
// patching last frame's list; /cold:1 evicts the caches before each frame
// (untimed), as the 16 ms between the game's frames do.
// /phone:1 draws at 1080x1920 instead of 480x800. Reported per frame;
// drawn frames are partial redraws of the two cells; "turnedKiB" is what the
// turned rasters hold at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "backends/headless/runner.h"
#include "backends/sdl/sdl_backend.h"
#include "bench/play_level.h"
#include "flow/timer.h"

namespace {

void BM_HintFrame(benchmark::State& state) {
  HeadlessRunner run(bench::PlayLevel(1, 1));
  if (!run.Boot()) {
    state.SkipWithError("no play scene");
    return;
  }
  run.RunUntil(5.5);  // the hint starts 5 s into play
  SdlBackend::Options so;
  so.assetsDir = run.engine().resources().root();
  so.offscreenSurface = true;
  so.fixedStep = 1.0 / 60;
  so.preRotate = state.range(0) != 0;
  if (state.range(3) != 0) {
    so.width = 1080;
    so.height = 1920;
  }
  SdlBackend sdl(so);
  if (!sdl.ok()) {
    state.SkipWithError(sdl.error().c_str());
    return;
  }
  // One whole loop of the clip first, so every raster it needs is made.
  auto holdClock = [&run] {  // keeps the game going, the time shown as it is
    if (Timer* t = Timer::timer.find(run.engine())) t->GameTime = 200;
  };
  for (int i = 0; i < 90; ++i) {
    holdClock();
    run.engine().Frame(sdl);
  }
  run.engine().SetPatchClipFrames(state.range(1) != 0);
  std::vector<uint64_t> buffer = bench::EvictionBuffer(state.range(2) != 0);
  const int partsBefore = sdl.partialRedraws();
  const int inPartBefore = sdl.measuredInPart();
  for (auto _ : state) {
    holdClock();
    if (!buffer.empty()) bench::EvictCaches(buffer);
    const auto start = std::chrono::steady_clock::now();
    run.engine().Frame(sdl);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["partial"] =
      benchmark::Counter(sdl.partialRedraws() - partsBefore, benchmark::Counter::kAvgIterations);
  state.counters["inPart"] =
      benchmark::Counter(sdl.measuredInPart() - inPartBefore, benchmark::Counter::kAvgIterations);
  state.counters["turnedKiB"] = static_cast<double>(sdl.cachedTurnedPixels()) * 4 / 1024;
}
BENCHMARK(BM_HintFrame)
    ->ArgNames({"turned", "patch", "cold", "phone"})
    ->Args({1, 0, 0, 0})
    ->Args({0, 0, 0, 0})
    ->Args({1, 1, 0, 0})
    ->Args({1, 0, 1, 0})
    ->Args({1, 1, 1, 0})
    ->Args({1, 1, 0, 1})
    ->Args({1, 1, 1, 1})
    ->UseManualTime()
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMicrosecond);

}  // namespace
