#include "platform/sound_limiter.h"

#include <algorithm>
#include <cmath>

namespace plat {

SoundLimiter::SoundLimiter(float ceiling, float releaseSeconds, int rate)
    : ceiling_(std::max(1e-3f, ceiling)),
      release_(1.0f - std::exp(-1.0f / (std::max(1e-3f, releaseSeconds) * static_cast<float>(std::max(1, rate))))) {}

void SoundLimiter::Process(float* samples, size_t frames, int channels) {
  const size_t n = static_cast<size_t>(std::max(1, channels));
  // The usual block: gain at rest and nothing near the ceiling, so it passes
  // as it is. One tight pass finds that out.
  if (gain_ == 1.0f) {
    float peak = 0;
    for (size_t i = 0; i < frames * n; ++i) peak = std::max(peak, std::fabs(samples[i]));
    if (peak <= ceiling_) return;
  }
  for (size_t f = 0; f < frames; ++f) {
    float* frame = samples + f * n;
    float peak = 0;
    for (size_t c = 0; c < n; ++c) peak = std::max(peak, std::fabs(frame[c]));
    gain_ += (1.0f - gain_) * release_;
    // Instant attack: the gain never lets this frame pass the ceiling.
    if (peak * gain_ > ceiling_) gain_ = ceiling_ / peak;
    for (size_t c = 0; c < n; ++c) frame[c] = std::clamp(frame[c] * gain_, -ceiling_, ceiling_);
  }
  // Recovered beyond hearing: at rest again.
  if (1.0f - gain_ < 1e-6f) gain_ = 1.0f;
}

}  // namespace plat
