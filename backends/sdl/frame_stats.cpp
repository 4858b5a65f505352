/*
 * Splits each frame's processor time at three marks, to be called in the order PollBegun,
 * PollDone, RenderBegun; the next PollBegun ends the drawing share. Count sums frames and pixels
 * and, about once a second, logs the totals and starts them again.
 */
#include "backends/sdl/frame_stats.h"

#include <SDL.h>

#include <algorithm>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

// This thread's processor time.
int64_t ThreadNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  // Widened before multiplying, as a 32-bit tv_sec would overflow.
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

std::string Ms(int64_t ns) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(ns) / 1e6);
  return buf;
}

}  // namespace

void FrameStats::PollBegun() {
  if (!on_) return;
  const int64_t previous = pollStart_;
  pollStart_ = ThreadNs();
  // Zero marks mean nothing came before, so the first poll adds nothing.
  if (renderStart_ != 0) renderNs_ += pollStart_ - renderStart_;
  if (previous != 0) frameNs_.push_back(pollStart_ - previous);
}

void FrameStats::PollDone() {
  if (on_) pollEnd_ = ThreadNs();
}

void FrameStats::RenderBegun() {
  if (!on_) return;
  renderStart_ = ThreadNs();
  inputNs_ += pollEnd_ - pollStart_;
  engineNs_ += renderStart_ - pollEnd_;
}

void FrameStats::Count(int full, int parts, int64_t pixels) {
  if (!on_) return;
  const uint64_t now = SDL_GetPerformanceCounter();
  if (since_ == 0) since_ = now;
  ++frames_;
  full_ += full;
  parts_ += parts;
  pixels_ += pixels;
  // Wall time, checked only here: without frames the line waits.
  if (now - since_ < SDL_GetPerformanceFrequency()) return;
  std::string spread;
  if (!frameNs_.empty()) {
    std::sort(frameNs_.begin(), frameNs_.end());
    // Nearest lower rank: of 60 sorted frames, 50 gives index 59 * 50 / 100 = 29, 90 gives 53.
    const auto at = [&](size_t percent) { return frameNs_[(frameNs_.size() - 1) * percent / 100]; };
    const auto over = frameNs_.end() - std::upper_bound(frameNs_.begin(), frameNs_.end(), int64_t{8'000'000});
    spread = "; frame ms: median " + Ms(at(50)) + ", 90% " + Ms(at(90)) + ", worst " + Ms(frameNs_.back()) +
             ", over 8 ms " + std::to_string(over);
  }
  log_.Line("frames: " + std::to_string(frames_) + " stepped, " + std::to_string(full_) + " drawn whole, " +
            std::to_string(parts_) + " in parts, " + std::to_string(pixels_ / 1000) + "k pixels; " +
            "processor ms: input " + Ms(inputNs_) + ", engine " + Ms(engineNs_) + ", drawing " + Ms(renderNs_) + spread);
  // The three marks stay, so the unfinished frame counts towards the next line.
  frameNs_.clear();
  since_ = now;
  frames_ = full_ = parts_ = 0;
  inputNs_ = engineNs_ = renderNs_ = pixels_ = 0;
}
