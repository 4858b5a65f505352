// The engine clock, sampled once per frame. Game code reads it; only the
// frame function advances it.
//
// deltaTime and time are scaled: at timeScale 0 they stand still.
// smoothDeltaTime is the smoothed unscaled frame time times the time scale, so
// it is exactly 0 while paused and 1/60 in fixed-step runs.
#pragma once

#include <cstdint>

namespace eng {

struct Time {
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float smoothDeltaTime = 0;
  float timeScale = 1;
  double time = 0;          // scaled seconds since the engine started
  double unscaledTime = 0;  // real seconds since the engine started
  uint64_t frameCount = 0;

  void Advance(double rawDelta) {
    unscaledDeltaTime = static_cast<float>(rawDelta);
    smoothed_ = frameCount == 0 ? unscaledDeltaTime : smoothed_ * 0.8f + unscaledDeltaTime * 0.2f;
    deltaTime = unscaledDeltaTime * timeScale;
    smoothDeltaTime = smoothed_ * timeScale;
    time += static_cast<double>(rawDelta) * timeScale;
    unscaledTime += rawDelta;
    ++frameCount;
  }

 private:
  float smoothed_ = 0;
};

}  // namespace eng
