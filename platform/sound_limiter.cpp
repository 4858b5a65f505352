#include "platform/sound_limiter.h"

#include <algorithm>
#include <cmath>

namespace plat {

SoundLimiter::SoundLimiter(float ceiling, float releaseSeconds, int rate)
    : ceiling_(std::max(1e-3f, ceiling)),
      release_(1.0f - std::exp(-1.0f / (std::max(1e-3f, releaseSeconds) * static_cast<float>(std::max(1, rate))))) {}

void SoundLimiter::Process(float* samples, size_t frames, int channels) {
  const size_t n = static_cast<size_t>(std::max(1, channels));
  for (size_t f = 0; f < frames; ++f) {
    float* frame = samples + f * n;
    float peak = 0;
    for (size_t c = 0; c < n; ++c) peak = std::max(peak, std::fabs(frame[c]));
    gain_ += (1.0f - gain_) * release_;
    // Instant attack: the gain never lets this frame pass the ceiling.
    if (peak * gain_ > ceiling_) gain_ = ceiling_ / peak;
    for (size_t c = 0; c < n; ++c) frame[c] = std::clamp(frame[c] * gain_, -ceiling_, ceiling_);
  }
}

}  // namespace plat
