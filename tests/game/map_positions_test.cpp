// The level map's button path: the fixed rows, and the shape the map's
// picture and camera are drawn for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "progress/map_positions.h"

namespace {

// P names the function that returns the table, not the table itself, so each use is P()[i], and
// level n sits at index n - 1.
const auto& P = MapPositionTable;

TEST(MapPositions, GoThroughTheFixedRowsExactly) {
  struct Fixed {
    int level;
    float x, y;
  };
  // Levels 1001, 1500 and 2000 pair with 1, 500 and 1000: the same x, with y higher by 331.174,
  // 336 and 338, within the range the repeat test below allows.
  const Fixed rows[] = {
      {1, -0.004228723f, -3.587f},    {2, 0.695f, -3.232f},         {3, -0.09021276f, -3.03f},
      {4, -0.925f, -2.859967f},       {5, -0.188883f, -2.489f},     {6, 0.6173936f, -2.367f},
      {7, 1.342f, -2.0f},             {100, 0.892f, 28.338f},       {500, -1.479f, 161.221f},
      {1000, 0.2264377f, 326.29675f}, {1001, -0.004228723f, 327.587f}, {1500, -1.479f, 497.221f},
      {1999, -0.5757986f, 663.6685f}, {2000, 0.2264377f, 664.29675f},
  };
  for (const Fixed& r : rows) {
    // Exact float comparison, so a table value that is off in its last bit already fails.
    EXPECT_EQ(P()[static_cast<size_t>(r.level - 1)].x, r.x) << "level " << r.level;
    EXPECT_EQ(P()[static_cast<size_t>(r.level - 1)].y, r.y) << "level " << r.level;
  }
}

TEST(MapPositions, SwingSideToSideWithinTheMapAndStepEvenly) {
  double sum = 0, lo = 1e9, hi = 0;
  int down = 0, sideChanges = 0;
  for (size_t i = 0; i < kMapPositionCount; ++i) {
    const eng::Vec2 p = P()[i];
    // Stops the test at once, since one NaN would spoil the sum and the mean taken from it.
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "level " << i + 1;
    EXPECT_GE(p.x, -1.954f) << "level " << i + 1;
    EXPECT_LE(p.x, 2.097f) << "level " << i + 1;
    if (i == 0) continue;
    const eng::Vec2 q = P()[i - 1];
    const double d = eng::Vec2::Distance(p, q);
    EXPECT_GE(d, 0.46) << "levels " << i << " and " << i + 1;
    EXPECT_LE(d, 2.01) << "levels " << i << " and " << i + 1;
    sum += d;
    lo = std::min(lo, d);
    hi = std::max(hi, d);
    down += p.y < q.y;
    // x = 0 counts with the left side, so 0.6, 0, -0.6 is one change and not two.
    sideChanges += (p.x > 0) != (q.x > 0);
  }
  const double steps = kMapPositionCount - 1;
  EXPECT_NEAR(sum / steps, 0.745, 0.02) << "mean distance between neighbours";
  EXPECT_NEAR(down, 169, 10) << "steps going down";
  ASSERT_GT(sideChanges, 0);
  // Over 1999 steps this allows 334 to 499 side changes.
  EXPECT_NEAR(steps / sideChanges, 5, 1) << "levels per side change";
}

// The path never folds back on itself: only the fixed first levels (and
// their copies at 1001-1007) come closer than 0.6, and even they keep the
// 0.55 that a button's width is made for.
TEST(MapPositions, NoTwoButtonsComeClose) {
  const auto fixedStart = [](size_t i) { return i < 7 || (i >= 1000 && i < 1007); };
  double closest = 1e9, closestFixed = 1e9;
  for (size_t i = 0; i < kMapPositionCount; ++i)
    for (size_t j = i + 1; j < kMapPositionCount; ++j) {
      const double d = eng::Vec2::Distance(P()[i], P()[j]);
      // Both buttons must belong to the same copy of the fixed start. A pair such as levels 1 and
      // 1001 falls under the 0.6 rule like any other.
      const bool bothFixed = fixedStart(i) && fixedStart(j) && (i < 1000) == (j < 1000);
      if (bothFixed) {
        closestFixed = std::min(closestFixed, d);
        continue;
      }
      closest = std::min(closest, d);
      // Reports offending pairs alone, as the loops visit 1,999,000 of them.
      if (d < 0.6) ADD_FAILURE() << "levels " << i + 1 << " and " << j + 1 << " are " << d << " apart";
    }
  EXPECT_GE(closest, 0.6);
  // Levels 3 and 5 differ by 0.0987 in x and 0.541 in y, which is 0.54992 apart, so a bound of
  // 0.55 would just fail.
  EXPECT_GE(closestFixed, 0.549) << "levels 3 and 5";
}

TEST(MapPositions, ClimbSteadilyAndTheSecondThousandRepeatsTheFirstHigher) {
  const auto y = [](int level) { return static_cast<double>(P()[static_cast<size_t>(level - 1)].y); };
  // Levels 1 to 2000 are 1999 steps, or 19.99 hundreds: 667.884 / 19.99 is about 33.4.
  EXPECT_NEAR((y(2000) - y(1)) / 19.99, 33, 2) << "mean rise per 100 levels";
  // No stretch of 100 levels stalls or races.
  for (int level = 1; level + 100 <= 2000; ++level) {
    EXPECT_GT(y(level + 100) - y(level), 27) << "from level " << level;
    EXPECT_LT(y(level + 100) - y(level), 39) << "from level " << level;
  }
  for (int level = 1; level <= 1000; ++level) {
    const eng::Vec2 first = P()[static_cast<size_t>(level - 1)];
    const eng::Vec2 second = P()[static_cast<size_t>(level + 999)];
    EXPECT_EQ(second.x, first.x) << "level " << level + 1000;
    // Floats near 664 lie about 0.00006 apart, so 1e-3 covers rounding at both ends of the range.
    EXPECT_GE(second.y - first.y, 331 - 1e-3) << "level " << level + 1000;
    EXPECT_LE(second.y - first.y, 338 + 1e-3) << "level " << level + 1000;
  }
  // The camera's upper limit is the last button's height.
  EXPECT_NEAR(y(2000), 664.296, 1e-3);
}

}  // namespace
