// Making one turned raster of a jewel-sized picture (64 by 64 px, 10
// degrees), as the software renderer does for each new degree and size of the
// hint's wobble: /turn turns the upright raster (what the backend does),
// /svg rasterises the art turned (the former way, kept as the tests'
// reference). /upright is the upright raster the turn starts from, made once
// a size.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "backends/headless/runner.h"
#include "backends/sdl/svg_raster.h"
#include "backends/sdl/turn_raster.h"
#include "tests/sdl/turned_svg_reference.h"

namespace {

constexpr int kSide = 64, kDegrees = 10;

std::string JewelSvg() {
  std::ifstream in(DefaultAssetsDir() + "/art/jewel_0.svg");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

SDL_Surface* Upright(const std::string& svg) {
  SDL_Surface* s = RasteriseSvg(svg, kSide, kSide);
  if (!s || s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return argb;
}

void BM_TurnedJewel_Turn(benchmark::State& state) {
  SDL_Surface* up = Upright(JewelSvg());
  if (!up) return state.SkipWithError("no jewel");
  for (auto _ : state) {
    SDL_Surface* out = TurnRaster(up, kDegrees, false, false);
    benchmark::DoNotOptimize(out);
    SDL_FreeSurface(out);
  }
  SDL_FreeSurface(up);
}
BENCHMARK(BM_TurnedJewel_Turn)->Name("TurnedJewel/turn")->Unit(benchmark::kMicrosecond);

void BM_TurnedJewel_Svg(benchmark::State& state) {
  const std::string svg = JewelSvg();
  for (auto _ : state) {
    SDL_Surface* out = sdltest::RasteriseTurnedSvg(svg, kSide, kSide, kDegrees);
    if (!out) return state.SkipWithError("no jewel");
    SDL_FreeSurface(out);
  }
}
BENCHMARK(BM_TurnedJewel_Svg)->Name("TurnedJewel/svg")->Unit(benchmark::kMicrosecond);

void BM_TurnedJewel_Upright(benchmark::State& state) {
  const std::string svg = JewelSvg();
  for (auto _ : state) {
    SDL_Surface* out = Upright(svg);
    if (!out) return state.SkipWithError("no jewel");
    SDL_FreeSurface(out);
  }
}
BENCHMARK(BM_TurnedJewel_Upright)->Name("TurnedJewel/upright")->Unit(benchmark::kMicrosecond);

}  // namespace
