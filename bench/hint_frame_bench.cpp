// The frame a player sees most while thinking: a still board with the hint
// wobbling two jewels, stepped and drawn by the SDL backend into a memory
// surface through the software renderer (what a phone without a usable GPU
// and the desktop fallback pay). /turned:1 rasterises turned pictures turned
// and copies them; /turned:0 lets the renderer turn them on every draw.
// Reported per frame; drawn frames are partial redraws of the two cells.
#include <benchmark/benchmark.h>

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
  SdlBackend sdl(so);
  if (!sdl.ok()) {
    state.SkipWithError(sdl.error().c_str());
    return;
  }
  // One whole loop of the clip first, so every raster it needs is made.
  for (int i = 0; i < 90; ++i) run.engine().Frame(sdl);
  const int partsBefore = sdl.partialRedraws();
  for (auto _ : state) {
    if (Timer* t = Timer::timer.find(run.engine())) t->GameTime = 200;  // keep the game going
    run.engine().Frame(sdl);
  }
  state.counters["partial"] =
      benchmark::Counter(sdl.partialRedraws() - partsBefore, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HintFrame)->ArgName("turned")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
