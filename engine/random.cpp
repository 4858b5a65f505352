/*
 * Generates repeatable random numbers: the seed is stretched into four state words, and whole and
 * real draws alike take their bits from one step function that moves that shared state on.
 */
#include "engine/random.h"

namespace eng {
namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
  for (auto& s : s_) s = SplitMix(seed);
}

uint64_t Random::Next() {  // xoshiro256**
  const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

int Random::Range(int low, int high) {
  if (high <= low) return low;
  // Widened first, since high - low can overflow an int.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low);
  // Rejection keeps every value equally likely.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t v;
  // For span 10 the top 6 of the 2^64 values are drawn again.
  do v = Next();
  while (v >= limit);
  return static_cast<int>(static_cast<int64_t>(low) + static_cast<int64_t>(v % span));
}

float Random::Value() {
  // A float holds 24 bits exactly, so the largest draw gives exactly 1.
  constexpr uint64_t kMax = (1ull << 24) - 1;
  return static_cast<float>(Next() >> 40) / static_cast<float>(kMax);
}

}  // namespace eng
