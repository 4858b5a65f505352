// A peak limiter for the final mix: however many sounds overlap, no sample
// leaves [-ceiling, ceiling]. Below the ceiling the mix passes untouched; a
// peak above it lowers the gain at once (for all channels of a frame alike,
// so the stereo image holds), and the gain recovers smoothly afterwards.
// Runs on the audio thread; it allocates nothing and keeps only its gain.
#pragma once

#include <cstddef>

namespace plat {

class SoundLimiter {
 public:
  // ceiling: the largest magnitude let through; release: seconds for the
  // gain to recover most of the way (a time constant).
  explicit SoundLimiter(float ceiling = 0.89f, float releaseSeconds = 0.25f, int rate = 44100);

  // Limits `frames` interleaved frames of `channels` samples in place.
  void Process(float* samples, size_t frames, int channels);
  float gain() const { return gain_; }
  // Process would leave samples no louder than this as they are.
  bool PassesUpTo(float peak) const { return gain_ == 1.0f && peak <= ceiling_; }

 private:
  float ceiling_;
  float release_;  // per-frame step of the gain's recovery towards 1
  float gain_ = 1;
};

}  // namespace plat
