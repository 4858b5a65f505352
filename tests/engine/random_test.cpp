// The seedable random source.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/engine.h"
#include "engine/random.h"

namespace {

// Checks that equal seeds give equal sequences, that integer ranges leave out their high end, and
// that float values spread evenly from zero to one. Draw collects raw outputs so that whole
// sequences compare as vectors. It takes the generator by reference, so a second call on the same
// one continues where the first stopped.
std::vector<uint64_t> Draw(eng::Random& r, int n) {
  std::vector<uint64_t> out;
  for (int i = 0; i < n; ++i) out.push_back(r.Next());
  return out;
}

TEST(Random, SameSeedSameSequence) {
  eng::Random a(42), b(42), c(43);
  const auto seqA = Draw(a, 200);
  EXPECT_EQ(seqA, Draw(b, 200));
  EXPECT_NE(seqA, Draw(c, 200));

  // Reseeding replays from the start, and the engine's source is the same generator.
  a.Seed(42);
  EXPECT_EQ(Draw(a, 200), seqA);
  eng::Engine engine(nullptr, 42);
  EXPECT_EQ(Draw(engine.random(), 200), seqA);

  eng::Random x(7), y(7);
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(x.Range(-10, 10), y.Range(-10, 10));
    ASSERT_EQ(x.Value(), y.Value());
  }
}

TEST(Random, RangeNeverReturnsHighAndCoversTheWholeRange) {
  struct Case {
    int low, high;
  };
  eng::Random r(3);
  for (const Case c : {Case{0, 1}, Case{0, 2}, Case{-3, 4}, Case{5, 12}, Case{-7, -2}}) {
    std::map<int, int> seen;
    for (int i = 0; i < 4000; ++i) {
      const int v = r.Range(c.low, c.high);
      ASSERT_GE(v, c.low) << c.low << ".." << c.high;
      ASSERT_LT(v, c.high) << c.low << ".." << c.high;
      ++seen[v];
    }
    // The asserts above keep v inside [low, high), so this many distinct keys means no value was
    // missed: {-3, 4} needs all 7.
    EXPECT_EQ(static_cast<int>(seen.size()), c.high - c.low) << c.low << ".." << c.high;
    // The floor is half an even share, in integer division: {5, 12} has 7 values, 4000 / 7 / 2 =
    // 285.
    for (const auto& [value, count] : seen)
      EXPECT_GT(count, 4000 / (c.high - c.low) / 2) << "value " << value << " is far too rare";
  }
  // Empty ranges give the low end; the widest range stays in bounds.
  EXPECT_EQ(r.Range(5, 5), 5);
  EXPECT_EQ(r.Range(5, 2), 5);
  // The span from INT_MIN to INT_MAX is 2^32 - 1, which does not fit in an int.
  bool negative = false, positive = false;
  for (int i = 0; i < 200; ++i) {
    const int v = r.Range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
    negative |= v < 0;
    positive |= v > 0;
  }
  EXPECT_TRUE(negative && positive);
}

TEST(Random, ValueStaysWithinZeroAndOneAndSpreadsOverIt) {
  eng::Random r(11);
  float lo = 1, hi = 0;
  double sum = 0;
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    const float v = r.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    sum += v;
  }
  // About 100 of the 100000 draws should fall this low.
  EXPECT_LT(lo, 0.001f);
  EXPECT_GT(hi, 0.999f);
  EXPECT_NEAR(sum / n, 0.5, 0.01);
}

}  // namespace
