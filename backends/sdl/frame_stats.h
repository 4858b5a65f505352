// --frame-stats: once a second, one log line of how many frames were stepped,
// drawn whole, drawn in parts and how many pixels were drawn, with this
// thread's processor time in the backend's input poll, in the engine's step
// (between the poll and the render) and in the render, and the spread of
// the second's frames in this thread's processor time (median, 90th
// percentile, worst, and how many took over 8 ms). Off, it does nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/log.h"

class FrameStats {
 public:
  FrameStats(bool on, eng::Log& log) : on_(on), log_(log) {}

  void PollBegun();
  void PollDone();
  void RenderBegun();
  // A frame, drawn whole, in parts or not at all, and the pixels drawn.
  void Count(int full, int parts, int64_t pixels);

 private:
  bool on_;
  eng::Log& log_;
  uint64_t since_ = 0;
  int frames_ = 0, full_ = 0, parts_ = 0;
  int64_t inputNs_ = 0, engineNs_ = 0, renderNs_ = 0;
  int64_t pixels_ = 0;
  int64_t pollStart_ = 0, pollEnd_ = 0, renderStart_ = 0;
  std::vector<int64_t> frameNs_;  // each frame's poll to the next one's
};
