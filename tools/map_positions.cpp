// Makes the level map's 2000 button positions and writes them as C++
// constants (progress/map_positions.cpp). Run once; the output is checked in:
//
//   map-positions > progress/map_positions.cpp
//   map-positions --check progress/map_positions.cpp   (the build's test)
//   map-positions --search   (finds the seed again after a change of the walk)
//
// The path: fixed rows where the map's picture wants them, a side-to-side
// zigzag of about 0.75 units a step in between, made from a fixed seed, that
// never folds back on itself: no two buttons come closer than 0.6 units
// (levels 1 to 7 are fixed, and 3 and 5 stand 0.55 apart). Levels
// 8 to 291 are drawn once and repeat three times 95 units higher each (the
// picture's tiles repeat with them); the second thousand is the first raised
// by 331.174 at its start to 338 at its end, in small lifts.
#include <array>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
  double x, y;
  const char* xs = nullptr;  // exact text of a fixed row
  const char* ys = nullptr;
};

constexpr double kMinX = -1.954, kMaxX = 2.097;
constexpr int kLevels = 2000;

// A uniform [0, 1) draw that is the same on every standard library.
struct Draws {
  explicit Draws(uint32_t seed) : gen(seed) {}
  double Next() { return static_cast<double>(gen() >> 8) / 16777216.0; }
  std::mt19937 gen;
};

// Buttons are drawn within kButtonRadius of their place; no two may touch.
// The fixed rows of levels 1 to 7 put 3 and 5 only 0.55 apart, which sets
// the buttons' size; every other pair keeps kClear, a little more.
constexpr double kClear = 0.6;

double Dist(const Row& a, const Row& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Levels 1..7 are fixed and so are their copies 1001..1007; only their own
// pairs may come closer than kClear.
bool BothFixedStart(int i, int j) {
  const auto start = [](int l) { return (l >= 0 && l < 7) || (l >= 1000 && l < 1007); };
  return start(i) && start(j) && (i < 1000) == (j < 1000);
}

// Levels a+1..b (1-based) between two fixed rows. The x walk is a zigzag of
// passes from side to side, about five levels each, turning only at the
// sides, bent at the end to meet the fixed x. dy: mostly up, one in twelve
// slightly down, but never next to a turn (a fold there would put two
// buttons on top of each other); scaled so the rows meet. Returns false if
// the walk breaks a limit or comes closer than kClear to any button placed
// so far, or to `extra` (the caller tries the next seed).
bool Segment(std::vector<Row>& rows, int a, int b, uint32_t seed, double stepScale, const std::vector<Row>& extra) {
  Draws r(seed);
  const int n = b - a;
  const Row from = rows[static_cast<size_t>(a - 1)], to = rows[static_cast<size_t>(b - 1)];
  std::vector<double> xs(static_cast<size_t>(n) + 1);
  std::vector<bool> turn(static_cast<size_t>(n) + 1, false);
  xs[0] = from.x;
  const Row& before = rows[static_cast<size_t>(a - 2)];
  double dir = from.x > before.x ? 1 : -1;  // go on the way the path came
  double x = from.x;
  for (int i = 1; i <= n;) {
    double target = dir > 0 ? 1.45 + 0.62 * r.Next() : -1.35 - 0.57 * r.Next();
    if ((target - x) * dir < 0.9) {  // already at this side: turn
      dir = -dir;
      turn[static_cast<size_t>(i - 1)] = true;
      continue;
    }
    const int m = std::max(2, static_cast<int>(std::lround(std::fabs(target - x) / (0.66 * stepScale))));
    const double step = (target - x) / m;
    for (int k = 1; k <= m && i <= n; ++k, ++i) {
      x += step;
      xs[static_cast<size_t>(i)] = x + (k < m ? 0.06 * (r.Next() - 0.5) : 0);
    }
    if (i <= n) turn[static_cast<size_t>(i - 1)] = true;
    dir = -dir;
  }
  const double miss = to.x - xs[static_cast<size_t>(n)];
  if (std::fabs(miss) > 0.45) return false;
  std::vector<double> dy(static_cast<size_t>(n));
  double up = 0, down = 0;
  for (int i = 0; i < n; ++i) {
    const bool nearTurn = turn[static_cast<size_t>(i)] || turn[static_cast<size_t>(i + 1)];
    const bool falls = !nearTurn && r.Next() < 0.14;
    dy[static_cast<size_t>(i)] = falls ? -(0.03 + 0.1 * r.Next()) : 0.24 + 0.2 * r.Next() + (nearTurn ? 0.1 : 0);
    (falls ? down : up) += dy[static_cast<size_t>(i)];
  }
  const double k = (to.y - from.y - down) / up;
  if (k < 0.75 || k > 1.4) return false;
  double y = from.y;
  for (int i = 1; i <= n; ++i) {
    const size_t at = static_cast<size_t>(a + i - 1);  // 0-based row of level a+i
    const double bx = xs[static_cast<size_t>(i)] + miss * i / n;
    const double d0 = dy[static_cast<size_t>(i - 1)];
    y += d0 > 0 ? d0 * k : d0;
    if (bx < kMinX || bx > kMaxX) return false;
    const Row here = i == n ? to : Row{bx, y};
    const Row& prev = rows[at - 1];
    const double d = Dist(here, prev);
    if (d < kClear || d > 1.6) return false;
    for (size_t j = 0; j + 1 < at; ++j)
      if (!BothFixedStart(static_cast<int>(j), static_cast<int>(at)) && Dist(here, rows[j]) < kClear) return false;
    for (const Row& e : extra)
      if (Dist(here, e) < kClear) return false;
    if (i < n) rows[at] = here;
  }
  return true;
}

// Every pair of buttons at least kClear apart (the fixed start's own pairs
// aside) and every step within what the map's picture allows.
bool AllClear(const std::vector<Row>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      const double d = Dist(rows[i], rows[i - 1]);
      if (d < 0.46 || d > 2.01) return false;
    }
    for (size_t j = i + 1; j < rows.size(); ++j) {
      if (rows[j].y - rows[i].y > 40 || rows[i].y - rows[j].y > 40) continue;
      if (!BothFixedStart(static_cast<int>(i), static_cast<int>(j)) && Dist(rows[i], rows[j]) < kClear) return false;
    }
  }
  return true;
}

std::vector<Row> MakePath(uint32_t firstSeed, double stepScale) {
  std::vector<Row> rows(kLevels);
  auto fix = [&rows](int level, double x, double y, const char* xs, const char* ys) {
    rows[static_cast<size_t>(level - 1)] = {x, y, xs, ys};
  };
  fix(1, -0.004228723, -3.587, "-0.004228723", "-3.587");
  fix(2, 0.695, -3.232, "0.695", "-3.232");
  fix(3, -0.09021276, -3.03, "-0.09021276", "-3.03");
  fix(4, -0.925, -2.859967, "-0.925", "-2.859967");
  fix(5, -0.188883, -2.489, "-0.188883", "-2.489");
  fix(6, 0.6173936, -2.367, "0.6173936", "-2.367");
  fix(7, 1.342, -2, "1.342", "-2");
  fix(100, 0.892, 28.338, "0.892", "28.338");
  // 147 and 148 are 999 and 1000 less 852, and 1999 and 2000 less 1852.
  fix(147, -0.5757986, 40.6685, "-0.5757986", "40.6685");
  fix(148, 0.2264377, 41.29675, "0.2264377", "41.29675");
  fix(216, -1.479, 66.221, "-1.479", "66.221");  // 500 less 284
  fix(291, 1.342, 93, "1.342", "93");            // 7 raised by 95: the stretch joins itself
  const int anchors[][2] = {{7, 100}, {100, 147}, {148, 216}, {216, 291}};
  uint32_t seed = firstSeed;
  for (const auto& s : anchors) {
    // The stretch's end must also clear its own start, repeated 95 higher.
    std::vector<Row> extra;
    if (s[1] == 291)
      for (int level = 8; level <= 40; ++level) {
        const Row& r = rows[static_cast<size_t>(level - 1)];
        extra.push_back({r.x, r.y + 95});
      }
    std::vector<Row> trial = rows;
    int tries = 0;
    while (!Segment(trial, s[0], s[1], seed, stepScale, extra)) {
      ++seed;
      trial = rows;
      if (++tries > 200000) return {};
    }
    rows = trial;
    ++seed;
  }
  // Levels 292..1000 repeat 8..291 (the last copy stops at 148), 95 higher each time.
  for (int level = 292; level <= 1000; ++level) {
    const int copies = (level - 8) / 284;
    const Row& src = rows[static_cast<size_t>(level - 284 * copies - 1)];
    Row& dst = rows[static_cast<size_t>(level - 1)];
    dst = {src.x, src.y + 95.0 * copies};
  }
  fix(500, -1.479, 161.221, "-1.479", "161.221");
  fix(999, -0.5757986, 325.6685, "-0.5757986", "325.6685");
  fix(1000, 0.2264377, 326.29675, "0.2264377", "326.29675");
  // The second thousand: the first lifted by 331.174, rising in small lifts to 338.
  const std::pair<int, double> lifts[] = {{1, 331.174}, {101, 332.174}, {201, 333.174}, {301, 334.174},
                                          {401, 335.174}, {451, 336},   {651, 337},     {851, 338}};
  double lift = 0;
  for (int i = 1; i <= 1000; ++i) {
    for (const auto& [from, to] : lifts)
      if (from == i) lift = to;
    const Row& src = rows[static_cast<size_t>(i - 1)];
    rows[static_cast<size_t>(999 + i)] = {src.x, src.y + lift, src.xs, nullptr};
  }
  fix(1001, -0.004228723, 327.587, "-0.004228723", "327.587");
  fix(1500, -1.479, 497.221, "-1.479", "497.221");
  fix(1999, -0.5757986, 663.6685, "-0.5757986", "663.6685");
  fix(2000, 0.2264377, 664.29675, "0.2264377", "664.29675");
  return rows;
}

// Float literal text: the fixed rows as written, the rest to 7 digits.
// The whole path's figures near the middle of what the map asks for: mean
// step 0.745, 169 steps down, a side change every 5 levels.
bool CloseToTheMark(const std::vector<Row>& rows) {
  double sum = 0;
  int down = 0, sides = 0;
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    sum += std::hypot(rows[i + 1].x - rows[i].x, rows[i + 1].y - rows[i].y);
    down += rows[i + 1].y < rows[i].y;
    sides += (rows[i + 1].x > 0) != (rows[i].x > 0);
  }
  const double steps = static_cast<double>(rows.size() - 1);
  return std::fabs(sum / steps - 0.745) < 0.006 && std::abs(down - 169) <= 3 &&
         std::fabs(steps / sides - 5) < 0.3;
}

std::string Number(double v, const char* exact) {
  std::string s = exact ? exact : "";
  if (!exact) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    s = buf;
  }
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s + "f";
}

// The first seed, and step length about the mark, that `--search` found.
constexpr uint32_t kSeed = 3001;
constexpr double kStepScale = 0.98;

// Seeds in order, and for each a few step lengths about the mark, until a
// path keeps every pair clear and meets the figures.
void Search() {
  for (uint32_t seed = 1;; seed += 1000)
    for (int s = -6; s <= 6; ++s) {
      const std::vector<Row> rows = MakePath(seed, 1 + 0.02 * s);
      if (!rows.empty() && CloseToTheMark(rows) && AllClear(rows)) {
        std::cout << "seed " << seed << ", step scale " << 1 + 0.02 * s << "\n";
        return;
      }
    }
}

std::string Source() {
  std::vector<Row> rows = MakePath(kSeed, kStepScale);
  if (rows.empty() || !CloseToTheMark(rows) || !AllClear(rows)) {
    std::cerr << "seed " << kSeed << " no longer makes a clear path; run with --search\n";
    std::exit(3);
  }
  if (std::getenv("MAP_POSITIONS_FIGURES")) {  // the path's figures, to stderr
    double sum = 0, lo = 9, hi = 0, pair = 9;
    int down = 0, sides = 0;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
      const double d = Dist(rows[i], rows[i + 1]);
      sum += d, lo = std::min(lo, d), hi = std::max(hi, d);
      down += rows[i + 1].y < rows[i].y;
      sides += (rows[i + 1].x > 0) != (rows[i].x > 0);
    }
    for (size_t i = 0; i < rows.size(); ++i)
      for (size_t j = i + 1; j < rows.size(); ++j)
        if (!BothFixedStart(static_cast<int>(i), static_cast<int>(j))) pair = std::min(pair, Dist(rows[i], rows[j]));
    std::fprintf(stderr, "mean step %.4f (%.3f..%.3f), %d down, %.3f levels a side, closest pair %.4f\n",
                 sum / 1999, lo, hi, down, 1999.0 / sides, pair);
  }
  std::ostringstream out;
  out << "// Made by tools/map_positions.cpp; do not edit by hand.\n"
         "#include \"progress/map_positions.h\"\n\n"
         "namespace {\n\n"
         "constexpr std::array<eng::Vec2, kMapPositionCount> kPositions = {{\n";
  for (size_t i = 0; i < rows.size(); ++i)
    out << "    {" << Number(rows[i].x, rows[i].xs) << ", " << Number(rows[i].y, rows[i].ys) << "},  // "
        << i + 1 << "\n";
  out << "}};\n\n}  // namespace\n\n"
         "const std::array<eng::Vec2, kMapPositionCount>& MapPositionTable() { return kPositions; }\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--search") {
    Search();
    return 0;
  }
  const std::string text = Source();
  if (argc == 3 && std::string(argv[1]) == "--check") {
    std::ifstream in(argv[2], std::ios::binary);
    std::ostringstream have;
    have << in.rdbuf();
    if (have.str() == text) return 0;
    std::cerr << argv[2] << " is not what this tool makes; run it again and check the output in\n";
    return 1;
  }
  if (argc != 1) {
    std::cerr << "usage: map-positions [--check FILE]\n";
    return 2;
  }
  std::cout << text;
  return 0;
}
