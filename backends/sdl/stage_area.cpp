#include "backends/sdl/stage_area.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace stage {

namespace {
constexpr int kShapeW = 480, kShapeH = 800;
constexpr int kTallestW = 9, kTallestH = 21;  // the tallest screen the world fills
}  // namespace

Viewport LetterboxViewport(int outputWidth, int outputHeight) {
  const int ow = std::max(1, outputWidth), oh = std::max(1, outputHeight);
  Viewport v;
  if (static_cast<int64_t>(ow) * kShapeH > static_cast<int64_t>(oh) * kShapeW) {  // wider: bars left and right
    v.h = oh;
    v.w = std::max(1, static_cast<int>(std::lround(static_cast<double>(oh) * kShapeW / kShapeH)));
  } else {  // taller: bars above and below
    v.w = ow;
    v.h = std::max(1, static_cast<int>(std::lround(static_cast<double>(ow) * kShapeH / kShapeW)));
  }
  v.x = (ow - v.w) / 2;
  v.y = (oh - v.h) / 2;
  return v;
}

DrawArea StageArea(int outputWidth, int outputHeight) {
  const Viewport play = LetterboxViewport(outputWidth, outputHeight);
  const int oh = std::max(1, outputHeight);
  // The play backgrounds are drawn to cover this shape; taller than that the
  // rest stays black.
  const int tallest = static_cast<int>(std::lround(static_cast<double>(play.w) * kTallestH / kTallestW));
  const int h = std::clamp(tallest, play.h, std::max(play.h, oh));
  const int y = std::max(0, (oh - h) / 2);
  return {play.x, y, play.w, h, play.y - y, play.h};
}

}  // namespace stage
