// The one seedable source of randomness. A seed plus an input script replay a
// game exactly, so nothing in the game may draw from anywhere else.
#pragma once

#include <cstdint>

namespace eng {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  // Whole number uniform in [low, high); low when the range is empty.
  int Range(int low, int high);
  // Real number uniform in [0, 1], both ends included.
  float Value();
  uint64_t Next();

 private:
  uint64_t s_[4] = {};
};

}  // namespace eng
