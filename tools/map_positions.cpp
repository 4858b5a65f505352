// Makes the level map's 2000 button positions and writes them as C++
// constants (progress/map_positions.cpp). Run once; the output is checked in:
//
//   map-positions > progress/map_positions.cpp
//   map-positions --check progress/map_positions.cpp   (the build's test)
//
// The path: fixed rows where the map's picture wants them, a side-to-side
// zigzag of about 0.75 units a step in between, made from a fixed seed. Levels
// 8 to 291 are drawn once and repeat three times 95 units higher each (the
// picture's tiles repeat with them); the second thousand is the first raised
// by 331.174 at its start to 338 at its end, in small lifts.
#include <array>
#include <cmath>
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

// Levels a+1..b (1-based) between two fixed rows. dy: mostly up, one in
// twelve slightly down, scaled so the rows meet; x: a zigzag that turns at the
// sides and now and then midway, bent to end on the fixed x. Returns false if
// the bent walk breaks a limit (the caller tries the next seed).
bool Segment(std::vector<Row>& rows, int a, int b, uint32_t seed) {
  Draws r(seed);
  const int n = b - a;
  std::vector<double> dy(static_cast<size_t>(n)), dx(static_cast<size_t>(n));
  double up = 0, down = 0;
  for (int i = 0; i < n; ++i) {
    const bool falls = r.Next() < 0.087;
    dy[static_cast<size_t>(i)] = falls ? -(0.03 + 0.1 * r.Next()) : 0.22 + 0.24 * r.Next();
    (falls ? down : up) += dy[static_cast<size_t>(i)];
  }
  const double rise = rows[static_cast<size_t>(b - 1)].y - rows[static_cast<size_t>(a - 1)].y;
  const double k = (rise - down) / up;
  if (k < 0.7 || k > 1.5) return false;
  double x = rows[static_cast<size_t>(a - 1)].x;
  double dir = x > 0.8 ? -1 : x < -0.8 ? 1 : (r.Next() < 0.5 ? -1 : 1);
  std::vector<double> xs(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double step = 0.48 + 0.34 * r.Next();
    if (x + dir * step > kMaxX - 0.1 || x + dir * step < kMinX + 0.1 || r.Next() < 0.06) dir = -dir;
    x += dir * step;
    xs[static_cast<size_t>(i)] = x;
  }
  const double miss = rows[static_cast<size_t>(b - 1)].x - xs[static_cast<size_t>(n - 1)];
  if (std::fabs(miss) > 0.35) return false;
  double prevX = rows[static_cast<size_t>(a - 1)].x, prevY = rows[static_cast<size_t>(a - 1)].y;
  for (int i = 0; i < n; ++i) {
    const size_t at = static_cast<size_t>(a + i);  // 0-based row of level a+1+i
    const double bent = xs[static_cast<size_t>(i)] + miss * (i + 1) / n;
    const double y = prevY + (dy[static_cast<size_t>(i)] > 0 ? dy[static_cast<size_t>(i)] * k : dy[static_cast<size_t>(i)]);
    if (bent < kMinX || bent > kMaxX) return false;
    const double d = std::hypot(bent - prevX, y - prevY);
    if (d < 0.5 || d > 1.6) return false;
    if (i + 1 < n) rows[at] = {bent, y};
    prevX = bent;
    prevY = y;
  }
  return true;
}

std::vector<Row> MakePath(uint32_t firstSeed) {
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
    std::vector<Row> trial = rows;
    while (!Segment(trial, s[0], s[1], seed)) ++seed;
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

std::string Source() {
  uint32_t seed = 1;
  std::vector<Row> rows = MakePath(seed);
  while (!CloseToTheMark(rows)) rows = MakePath(seed += 1000);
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
