#include "tools/level_gen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace levels {
namespace {

constexpr int kCentre = kColumns / 2;  // the mirror axis
constexpr int kIce = 5;
constexpr int kLock = 4;
constexpr int kMinCellsPrimary = 30;
constexpr int kMinCellsSecondary = 26;
constexpr int kMinColumnCells = 3;

// The generator's own source: the game's random source belongs to the
// engine, and std distributions differ between library versions.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  // SplitMix64, which takes zero as well as another seed. Int makes no draw when its range is
  // empty, so such a call leaves the stream where it was.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // [lo, hi)
  int Int(int lo, int hi) { return hi <= lo ? lo : lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo)); }
  double Real() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  bool Chance(double p) { return Real() < p; }

 private:
  uint64_t state_;
};

// A two-digit code holds the type in its tens and the overlay in its units: 35 is type 3 with ice,
// and 20 is type 2 with none, which reads the same as 2.
int TypeOf(int code) { return code >= 11 ? code / 10 : code; }
int EffectOf(int code) { return code >= 11 ? code % 10 : 0; }
int Mirror(int x) { return kColumns - 1 - x; }

void Set(Board& b, int x, int y, int code) {
  b[x][y] = code;
  b[Mirror(x)][y] = code;
}

int CellCount(const Board& b) {
  int n = 0;
  for (const auto& column : b)
    for (int code : column) n += code != 0;
  return n;
}

// Counts the unbroken run of filled cells through (x, y) along its row and its column. The cell
// itself counts as one without a test, so callers skip empty cells first.
bool OnLine(const Board& g, int x, int y) {
  int left = x, right = x, down = y, up = y;
  while (left > 0 && g[left - 1][y] != 0) --left;
  while (right < kColumns - 1 && g[right + 1][y] != 0) ++right;
  while (down > 0 && g[x][down - 1] != 0) --down;
  while (up < kRows - 1 && g[x][up + 1] != 0) ++up;
  return right - left + 1 >= 3 || up - down + 1 >= 3;
}

bool Open(const Board& g, int x, int y) { return OnBoard(x, y) && g[x][y] != 0 && EffectOf(g[x][y]) != kLock; }

// Whether a line of three can clear the jewel on (x, y) without any other
// locked jewel in it: across, or down (with `belowOnly`, only with the two
// cells under it, as when the star sits right above).
bool Clearable(const Board& g, int x, int y, bool belowOnly) {
  int left = x, right = x;
  while (Open(g, left - 1, y)) --left;
  while (Open(g, right + 1, y)) ++right;
  if (right - left + 1 >= 3) return true;
  if (belowOnly) return Open(g, x, y - 1) && Open(g, x, y - 2);
  int down = y, up = y;
  while (Open(g, x, down - 1)) --down;
  while (Open(g, x, up + 1)) ++up;
  return up - down + 1 >= 3;
}

// The highest row that has a cell: the star lands there.
int StarRow(const Board& g) {
  for (int y = kRows - 1; y >= 0; --y)
    for (int x = 0; x < kColumns; ++x)
      if (g[x][y] != 0) return y;
  return -1;
}

// Columns the star can land in that a hole breaks: the star has to cross it.
int BrokenStarColumns(const Board& g) {
  const int top = StarRow(g);
  int n = 0;
  for (int x = 0; top >= 0 && x < kColumns; ++x) {
    if (g[x][top] == 0) continue;
    int y = top;
    while (y > 0 && g[x][y - 1] != 0) --y;
    for (int below = y - 1; below >= 0; --below)
      if (g[x][below] != 0) {
        ++n;
        break;
      }
  }
  return n;
}

// Cells under a column the star can land in that no line of three can clear.
std::vector<std::pair<int, int>> StarStuck(const Board& g) {
  std::vector<std::pair<int, int>> stuck;
  const int top = StarRow(g);
  for (int x = 0; top >= 0 && x < kColumns; ++x) {
    if (g[x][top] == 0) continue;
    for (int y = top - 1; y >= 0; --y)
      if (g[x][y] != 0 && !Clearable(g, x, y, true)) stuck.emplace_back(x, y);
  }
  return stuck;
}

// A lock breaks when a jewel next to it is cleared: one neighbour must take a line.
bool LockBreakable(const Board& g, int x, int y) {
  constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (const auto& s : kSteps)
    if (Open(g, x + s[0], y + s[1]) && Clearable(g, x + s[0], y + s[1], false)) return true;
  return false;
}

int EmptyInColumn(const Board& g, int x) {
  int lock = -1;
  for (int y = 0; y < kRows; ++y)
    if (g[x][y] != 0 && EffectOf(g[x][y]) == kLock) lock = y;
  int n = 0;
  for (int y = 0; y < lock; ++y) n += g[x][y] != 0;
  return n;
}

constexpr int kMaxEmptyInColumn = 3;
constexpr int kEmptyShareDivisor = 5;  // at most a fifth of the cells start empty

// Outline rules of a shape before anything is laid on it: every cell on a
// line of three, every used column at least three cells deep (a shallow
// column can take the star and leave it nowhere to sink), every cell under
// the star's row clearable, enough cells.
bool ShapeOk(const Board& b, int minCells) {
  if (CellCount(b) < minCells) return false;
  for (int x = 0; x < kColumns; ++x) {
    int inColumn = 0;
    for (int y = 0; y < kRows; ++y) {
      if (b[x][y] == 0) continue;
      ++inColumn;
      if (!OnLine(b, x, y)) return false;
    }
    if (inColumn != 0 && inColumn < kMinColumnCells) return false;
  }
  return StarStuck(b).empty();
}

using Cut = std::vector<std::pair<int, int>>;  // left-half positions, mirrored on apply

Cut CornerCut(bool top, int size) {
  Cut c;
  for (int i = 0; i < size; ++i)
    for (int j = 0; i + j < size; ++j) c.emplace_back(i, top ? kRows - 1 - j : j);
  return c;
}

Cut SideNotch(int from, int len, int depth) {
  Cut c;
  for (int y = from; y < from + len && y < kRows; ++y)
    for (int x = 0; x < depth; ++x) c.emplace_back(x, y);
  return c;
}

Cut CentreGap(int from, int len) {
  Cut c;
  for (int y = from; y < from + len && y < kRows; ++y) c.emplace_back(kCentre, y);
  return c;
}

// Rows run from 2 to 6, so even the optional second cell stays at or below 7 and the holes never
// open the top or bottom edge.
Cut InnerHoles(Rng& rng) {
  Cut c;
  const int x = rng.Int(1, 3);
  const int y = rng.Int(2, kRows - 2);
  c.emplace_back(x, y);
  if (rng.Chance(0.5)) c.emplace_back(x, y + 1);
  return c;
}

Cut Taper(bool top, int rows) {
  Cut c;
  for (int k = 0; k < rows; ++k) c.emplace_back(0, top ? kRows - 1 - k : k);
  return c;
}

// The secondary world's own shapes: regions cut apart by empty lanes.
Cut SplitColumn(Rng& rng) {
  // From 0 to 9 the gap removes the whole axis column. From 1 to 9 it would leave one cell there,
  // too shallow for ShapeOk, and TryCut then keeps the board uncut.
  const int from = rng.Chance(0.5) ? 0 : rng.Int(0, 3);
  const int to = rng.Chance(0.5) ? kRows : rng.Int(kRows - 3, kRows + 1);
  return CentreGap(from, to - from);
}

Cut SplitRow(int y) {
  Cut c;
  for (int x = 0; x <= kCentre; ++x) c.emplace_back(x, y);
  return c;
}

// A moat around a 3 by 3 middle island.
Cut Moat() {
  // Column 1 and its mirror 5, with rows 2 and 6, enclose columns 2 to 4. Two corners are listed
  // twice, which is harmless as clearing a cell again changes nothing.
  Cut c;
  for (int y = 2; y <= 6; ++y) c.emplace_back(1, y);
  for (int x = 1; x <= kCentre; ++x) {
    c.emplace_back(x, 2);
    c.emplace_back(x, 6);
  }
  return c;
}

Cut Hourglass(Rng& rng) {
  Cut c;
  const int mid = rng.Int(3, 6);
  for (int y = mid - 1; y <= mid + 1; ++y) c.emplace_back(0, y);
  c.emplace_back(1, mid);
  return c;
}

// ---- further shape families: outlines, not just bites out of a full board.

// Four corners off at once, top and bottom sizes apart.
Cut Diamond(Rng& rng) {
  Cut c = CornerCut(true, rng.Int(1, 4));
  const Cut bottom = CornerCut(false, rng.Int(1, 3));
  c.insert(c.end(), bottom.begin(), bottom.end());
  return c;
}

// A ragged top edge: each column (and its mirror) loses its own few top cells.
Cut Skyline(Rng& rng) {
  Cut c;
  for (int x = 0; x <= kCentre; ++x) {
    const int h = rng.Int(0, 4);
    for (int k = 0; k < h; ++k) c.emplace_back(x, kRows - 1 - k);
  }
  return c;
}

// A ragged bottom edge.
Cut Ground(Rng& rng) {
  Cut c;
  for (int x = 0; x <= kCentre; ++x) {
    const int h = rng.Int(0, 3);
    for (int k = 0; k < h; ++k) c.emplace_back(x, k);
  }
  return c;
}

// A window: an upright hole inside the board.
Cut Window(Rng& rng) {
  Cut c;
  const int x = rng.Int(1, kCentre + 1), len = rng.Int(2, 4), y = rng.Int(2, kRows - 1 - len);
  for (int k = 0; k < len; ++k) c.emplace_back(x, y + k);
  return c;
}

// An arch: a doorway cut up from the bottom middle.
Cut Arch(Rng& rng) {
  Cut c;
  const int from = rng.Chance(0.5) ? kCentre : kCentre - 1, h = rng.Int(1, 4);
  for (int x = from; x <= kCentre; ++x)
    for (int y = 0; y < h; ++y) c.emplace_back(x, y);
  return c;
}

// Steps down the sides from the top.
Cut Steps(Rng& rng) {
  Cut c;
  const int depth = rng.Int(2, 4);
  const bool top = rng.Chance(0.6);
  for (int k = 0; k < depth; ++k)
    for (int x = 0; x < depth - k; ++x) c.emplace_back(x, top ? kRows - 1 - k : k);
  return c;
}

// A plus: rectangles off all four corners.
Cut Plus(Rng& rng) {
  Cut c;
  const int w = rng.Int(1, 3), h = rng.Int(2, 4);
  for (int x = 0; x < w; ++x)
    for (int k = 0; k < h; ++k) c.emplace_back(x, k), c.emplace_back(x, kRows - 1 - k);
  return c;
}

// A waist: both sides pinched in the middle rows.
Cut Waist(Rng& rng) {
  Cut c;
  const int len = rng.Int(2, 4), from = rng.Int(2, kRows - 1 - len), depth = rng.Int(1, 3);
  for (int y = from; y < from + len; ++y)
    for (int x = 0; x < depth; ++x) c.emplace_back(x, y);
  return c;
}

// Pillars of holes in the second columns.
Cut Slots(Rng& rng) {
  Cut c;
  const int x = rng.Int(1, 3), from = rng.Int(1, 4), to = rng.Int(from + 2, kRows - 1);
  for (int y = from; y < to; ++y) c.emplace_back(x, y);
  return c;
}

// Islands of the second kind: side towers standing apart from the middle.
Cut Towers(Rng& rng) {
  Cut c;
  const int x = rng.Int(1, 3), from = rng.Chance(0.5) ? 0 : rng.Int(1, 3);
  for (int y = from; y < kRows; ++y) c.emplace_back(x, y);
  return c;
}

// A middle island under a lane that runs across.
Cut Shelf(Rng& rng) {
  Cut c = SplitRow(rng.Int(2, 7));
  const Cut side = SideNotch(0, kRows, 1);
  if (rng.Chance(0.5)) c.insert(c.end(), side.begin(), side.end());
  return c;
}

// Cuts are tried on a copy, so a refused one leaves b as it was. Positions off the board or right
// of the axis are passed over, as the mirror write covers that side.
bool TryCut(Board& b, const Cut& cut, int minCells) {
  Board trial = b;
  for (auto [x, y] : cut)
    if (x >= 0 && x <= kCentre && y >= 0 && y < kRows) Set(trial, x, y, 0);
  if (!ShapeOk(trial, minCells)) return false;
  b = trial;
  return true;
}

int Regions(const Board& b) {
  Board seen{};
  int regions = 0;
  for (int x0 = 0; x0 < kColumns; ++x0)
    for (int y0 = 0; y0 < kRows; ++y0) {
      if (b[x0][y0] == 0 || seen[x0][y0]) continue;
      ++regions;
      std::vector<std::pair<int, int>> stack{{x0, y0}};
      seen[x0][y0] = 1;
      while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = x + dx, ny = y + dy;
          if (OnBoard(nx, ny) && b[nx][ny] != 0 && !seen[nx][ny]) seen[nx][ny] = 1, stack.emplace_back(nx, ny);
        }
      }
    }
  return regions;
}

Cut IslandCut(Rng& rng) {
  switch (rng.Int(0, 6)) {
    case 0: return SplitColumn(rng);
    case 1: return SplitRow(rng.Int(3, 6));
    case 2: return Moat();
    case 3: return Towers(rng);
    case 4: return Shelf(rng);
    default: {
      Cut both = CentreGap(0, kRows);
      const Cut row = SplitRow(rng.Int(3, 6));
      both.insert(both.end(), row.begin(), row.end());
      return both;
    }
  }
}

Cut HoleCut(World world, Rng& rng) {
  const int kinds = world == World::Primary ? 16 : 18;
  switch (rng.Int(0, kinds)) {
    case 0: return CornerCut(true, rng.Int(1, 3));
    case 1: return CornerCut(false, rng.Int(1, 3));
    case 2: return SideNotch(rng.Int(1, kRows - 2), rng.Int(1, 4), 1);
    case 3: return CentreGap(rng.Int(1, kRows - 2), rng.Int(1, 4));
    case 4: return InnerHoles(rng);
    case 5: return Taper(rng.Chance(0.5), rng.Int(2, 4));
    case 6: return SideNotch(rng.Int(2, kRows - 3), 1, 2);
    case 7: return Diamond(rng);
    case 8: return Skyline(rng);
    case 9: return Ground(rng);
    case 10: return Window(rng);
    case 11: return Arch(rng);
    case 12: return Steps(rng);
    case 13: return Plus(rng);
    case 14: return Waist(rng);
    case 15: return Slots(rng);
    case 16: return Hourglass(rng);
    default: return CornerCut(rng.Chance(0.5), 3);
  }
}

Board Shape(const Recipe& r, World world, Rng& rng) {
  Board b{};
  for (auto& column : b) column.fill(1);
  const int minCells = world == World::Primary ? kMinCellsPrimary : kMinCellsSecondary;
  if (r.islands) {
    // A cut that leaves one region is no island: try a few.
    for (int tries = 0; tries < 8 && Regions(b) < 2; ++tries) {
      Board trial = b;
      if (TryCut(trial, IslandCut(rng), minCells) && Regions(trial) >= 2) b = trial;
    }
  }
  if (!r.holes) return b;
  const int cuts = 1 + rng.Int(0, 2 + static_cast<int>(r.difficulty * 2));
  for (int i = 0; i < cuts || (CellCount(b) == kColumns * kRows && i < cuts + 6); ++i) {
    Board trial = b;
    // Extra bites must not join islands into one, nor split a board that
    // should stay whole, nor (islands aside) make the star cross a hole:
    // a greedy player seldom clears the way over one.
    if (TryCut(trial, HoleCut(world, rng), minCells) && (Regions(trial) >= 2) == r.islands &&
        (r.islands || BrokenStarColumns(trial) == 0))
      b = trial;
  }
  return b;
}

// Layer patterns over the left half and the axis; each entry stands for
// itself and its mirror image. Their order is the order cells are taken in.
Cut Pattern(int kind, Rng& rng) {
  Cut c;
  // Rows 3 to 5, so the X, which reaches three rows either way, stays on the board.
  const int yc = rng.Int(3, 6);
  switch (kind) {
    case 0: {  // ring
      const int x0 = rng.Int(0, 3), y0 = rng.Int(1, 4), y1 = rng.Int(y0 + 2, kRows - 1);
      for (int x = x0; x <= kCentre; ++x) c.emplace_back(x, y0), c.emplace_back(x, y1);
      for (int y = y0 + 1; y < y1; ++y) c.emplace_back(x0, y);
      break;
    }
    case 1:  // cross
      // Alternates below and above yc, wrapping round the edge, so each row comes once: yc 3 gives
      // 3, 2, 4, 1, 5, 0, 6, 8, 7.
      for (int k = 0; k < kRows; ++k) c.emplace_back(kCentre, (yc + (k % 2 == 0 ? k / 2 : -(k + 1) / 2) + kRows) % kRows);
      for (int x = kCentre - 1; x >= 0; --x) c.emplace_back(x, yc);
      break;
    case 2:  // X
      for (int k = 0; k <= kCentre; ++k) {
        c.emplace_back(kCentre - k, yc + k);
        c.emplace_back(kCentre - k, yc - k);
      }
      break;
    case 3: {  // bands
      const int a = rng.Int(0, 4), b = rng.Int(a + 2, kRows);
      for (int x = kCentre; x >= 0; --x) c.emplace_back(x, a), c.emplace_back(x, b);
      break;
    }
    case 4: {  // pillars
      const int x = rng.Int(0, 3);
      for (int y = 1; y < kRows - 1; ++y) c.emplace_back(x, y);
      break;
    }
    case 5:  // block
      for (int y = yc - 1; y <= yc + 1; ++y)
        for (int x = kCentre; x >= kCentre - 1; --x) c.emplace_back(x, y);
      break;
    // Mirror(x) is 6 - x, which keeps x odd or even, so the checker runs on unbroken across the
    // axis.
    case 6:  // checker
      for (int y = 1; y < kRows - 1; ++y)
        for (int x = kCentre; x >= 0; --x)
          if ((x + y) % 2 == 1) c.emplace_back(x, y);
      break;
    case 7: {  // pyramid
      const int base = rng.Int(0, 3);
      for (int k = 0; k < 4; ++k)
        for (int x = kCentre; x >= k; --x) c.emplace_back(x, base + k);
      break;
    }
    default:  // corners
      c = {{0, 0}, {1, 0}, {0, 1}, {0, kRows - 1}, {1, kRows - 1}, {0, kRows - 2}, {1, 1}, {1, kRows - 2}};
      break;
  }
  return c;
}
// Must match the cases in Pattern: kinds 0 to 7, and the default as kind 8.
constexpr int kPatterns = 9;

int DepthFor(const Recipe& r, Rng& rng) {
  if (r.skipTwo) return rng.Chance(0.5) ? 3 : 1;
  int depth = 1;
  if (r.maxLayers >= 2 && rng.Chance(std::min(0.8, 0.25 + 0.6 * r.difficulty))) depth = 2;
  // Three layers once taught stay a common sight, not a rare one.
  if (r.maxLayers >= 3 && depth == 2 && rng.Chance(std::min(0.7, 0.35 + 0.5 * r.difficulty))) depth = 3;
  return depth;
}

bool HasCellAbove(const Board& b, int x, int y) {
  for (int above = y + 1; above < kRows; ++above)
    if (b[x][above] != 0) return true;
  return false;
}

// World sits at bit 48 and level at bit 24, so for seeds below 2^24 the three stay in separate
// bits and no two combinations share a stream.
uint64_t Mix(World world, int level, uint32_t seed) {
  Rng r((static_cast<uint64_t>(world == World::Primary ? 1 : 2) << 48) ^ (static_cast<uint64_t>(level) << 24) ^ seed);
  return r.Next();
}

}  // namespace

int ModeOf(World world) { return world == World::Primary ? 1 : 10; }
std::string_view FolderOf(World world) { return world == World::Primary ? "Maps" : "Maps1"; }
double ClockOf(World world) { return world == World::Primary ? 250 : 300; }

double DifficultyShift(uint32_t seed) {
  // The remainder is made signed before the subtraction, since an unsigned one would wrap. Seed 0
  // gives -0.32, 4 gives 0, 8 gives 0.32 and 13 is 0 again.
  return (static_cast<int>(seed % kShifts) - static_cast<int>(kShifts / 2)) * kShiftStep;
}

std::string_view ElementName(Element e) {
  constexpr std::array<std::string_view, kElements> kNames{"star", "holes", "two layers", "ice", "three layers", "locks",
                                                            "islands"};
  return kNames[static_cast<std::size_t>(e)];
}

namespace {

// Where each element comes in, in Element order. The odd levels of the first
// ten take one element each, a level apart, so each is easier than both
// neighbours; later ones open a run of ten, after its hard tenth level.
constexpr std::array<int, kElements> kIntroPrimary{1, 3, 5, 7, 11, 21, 31};
constexpr std::array<int, kElements> kIntroSecondary{1, 3, 5, 7, 17, 14, 11};

const std::array<int, kElements>& Intros(World w) { return w == World::Primary ? kIntroPrimary : kIntroSecondary; }

// How often an element recurs once taught (the star: always).
constexpr std::array<double, kElements> kRecurPrimary{1, 0.97, 1, 0.7, 0.6, 0.6, 0.25};
constexpr std::array<double, kElements> kRecurSecondary{1, 0.97, 1, 0.8, 0.7, 0.7, 0.4};

// The curve, in shares of the clock: a floor (the first level of a run of
// ten) that rises with the level number, a saw over each ten, and an intro
// level under its run's floor. The floors start where the easiest boards a
// greedy player meets lie (a few layered cells still take a while: the star
// must sink), and the secondary world's lie above the primary's.
constexpr double kSawStep = 0.05;   // each level of a run over the one before
constexpr double kPeakPrimary = 2.1;  // the tenth level against the floor
constexpr double kPeakSecondary = 1.8;
constexpr double kIntroShare = 0.8;  // an intro level against the floor
constexpr double kAfterIntro = 1.2;  // the level after an intro against the floor

double Lerp(double a, double b, double t) { return a + (b - a) * std::clamp(t, 0.0, 1.0); }

double Floor(World w, int level) {
  if (w == World::Primary) {
    if (level <= 100) return Lerp(0.16, 0.22, (level - 11) / 89.0);
    if (level <= 200) return Lerp(0.22, 0.23, (level - 100) / 100.0);
    return Lerp(0.23, 0.26, (level - 200) / 1800.0);
  }
  // The secondary world ramps over its first twenty levels.
  if (level <= 20) return Lerp(0.15, 0.25, (level - 1) / 19.0);
  return level <= 100 ? Lerp(0.25, 0.27, (level - 20) / 80.0) : Lerp(0.27, 0.31, (level - 100) / 1900.0);
}

// Difficulty (the recipe's scale) from hardness, per world: measured with the
// greedy player, whose time grows with the layered cells.
double DifficultyOf(World w, double hardness) { return w == World::Primary ? 3.4 * hardness - 0.55 : 1.7 * hardness - 0.45; }

bool Recurs(World w, Element e, int level, Rng& rng) {
  if (level <= IntroLevel(w, e)) return false;
  const auto& recur = w == World::Primary ? kRecurPrimary : kRecurSecondary;
  return rng.Chance(recur[static_cast<std::size_t>(e)]);
}

}  // namespace

int IntroLevel(World world, Element e) { return Intros(world)[static_cast<std::size_t>(e)]; }

std::optional<Element> IntroducedAt(World world, int level) {
  for (int i = 0; i < kElements; ++i)
    if (Intros(world)[static_cast<std::size_t>(i)] == level) return static_cast<Element>(i);
  return std::nullopt;
}

double TargetHardness(World world, int level) {
  const double floor = Floor(world, level);
  if (IntroducedAt(world, level)) return kIntroShare * floor;
  const int k = (level - 1) % kSawLength;
  if (IsPeak(level)) return floor * (world == World::Primary ? kPeakPrimary : kPeakSecondary);
  if (IntroducedAt(world, level - 1)) return floor * std::max(kAfterIntro, 1 + kSawStep * k);
  return floor * (1 + kSawStep * k);
}

double TargetTime(World world, int level) { return TargetHardness(world, level) * ClockOf(world); }

Recipe RecipeFor(World world, int level, uint32_t seed) {
  Recipe r;
  const double d = DifficultyOf(world, TargetHardness(world, level)) + DifficultyShift(seed);
  r.difficulty = std::clamp(d, 0.0, 1.4);
  const bool primary = world == World::Primary;

  // Which taught elements this board shows: its own draw, so a seed decides.
  Rng pick((static_cast<uint64_t>(level) << 20) ^ (seed / kShifts) ^ (primary ? 0x51ull : 0xA7ull) << 40);
  const std::optional<Element> intro = IntroducedAt(world, level);
  auto has = [&](Element e) { return intro ? *intro == e : Recurs(world, e, level, pick); };
  r.holes = has(Element::Holes);
  r.islands = has(Element::Islands);
  const bool two = has(Element::Layers2), three = has(Element::Layers3);
  r.maxLayers = three ? 3 : two ? 2 : 1;
  const bool ice = has(Element::Ice), locks = has(Element::Locks);
  r.layered = static_cast<int>(std::lround((primary ? 3 : 4) + r.difficulty * (primary ? 22 : 20)));
  r.ice = ice ? std::max(2, static_cast<int>(std::lround(r.difficulty * 7))) : 0;
  r.locks = locks ? std::max(2, static_cast<int>(std::lround(r.difficulty * (primary ? 4 : 5)))) : 0;
  r.skipTwo = three && !two;
  if (intro) {
    // Alone and light: the one new thing, little of it.
    r.introduce = true;
    r.layered = std::min(r.layered, 8);
    r.ice = std::min(r.ice, 2);
    r.locks = std::min(r.locks, 2);
  }
  return r;
}

std::optional<Board> GenerateFrom(const Recipe& recipe, World world, uint64_t stream, std::string& error) {
  if (recipe.layered < 2) {
    error = "a level needs at least 2 layered cells, the recipe asks for " + std::to_string(recipe.layered);
    return std::nullopt;
  }
  if (recipe.maxLayers < 1 || recipe.maxLayers > 3) {
    error = "layers per cell run from 1 to 3, not " + std::to_string(recipe.maxLayers);
    return std::nullopt;
  }
  Rng rng(stream);
  Board b = Shape(recipe, world, rng);
  const int cells = CellCount(b);

  // Layered cells from one or two patterns, symmetric pairs at a time.
  std::vector<std::pair<int, int>> chosen;
  int layered = 0;
  Board taken{};
  for (int round = 0; round < 4 && layered < recipe.layered; ++round) {
    for (auto [x, y] : Pattern(rng.Int(0, kPatterns), rng)) {
      if (layered >= recipe.layered) break;
      if (x < 0 || x > kCentre || y < 0 || y >= kRows || b[x][y] == 0 || taken[x][y]) continue;
      taken[x][y] = 1;
      chosen.emplace_back(x, y);
      layered += x == kCentre ? 1 : 2;
    }
  }
  if (layered < 2) {
    error = "the shape (" + std::to_string(cells) + " cells) leaves no room for layered cells";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    // An intro of deeper layers shows them for sure on its first pair.
    const int depth = recipe.introduce && i == 0 ? recipe.maxLayers : DepthFor(recipe, rng);
    Set(b, chosen[i].first, chosen[i].second, 1 + depth);
  }

  // Ice and locks over layered cells, never more than 30% of the cells.
  int budget = cells * 3 / 10;
  auto overlay = [&](int wanted, int effect) {
    std::vector<std::pair<int, int>> pool = chosen;
    for (std::size_t i = pool.size(); i > 1; --i) std::swap(pool[i - 1], pool[rng.Int(0, static_cast<int>(i))]);
    for (auto [x, y] : pool) {
      const int cost = x == kCentre ? 1 : 2;
      if (wanted <= 0 || budget < cost) break;
      if (EffectOf(b[x][y]) != 0) continue;
      // A lock on a column's top cell would stop that column's refill for good.
      if (effect == kLock && !HasCellAbove(b, x, y)) continue;
      const int was = b[x][y];
      Set(b, x, y, TypeOf(was) * 10 + effect);
      // A lock must not leave a board only luck can finish, nor empty columns at the deal.
      if (effect == kLock && !Problems(b).empty()) {
        Set(b, x, y, was);
        continue;
      }
      wanted -= cost;
      budget -= cost;
    }
  };
  overlay(recipe.ice, kIce);
  overlay(recipe.locks, kLock);
  if (recipe.introduce) {
    const BoardCounts c = Count(b);
    if ((recipe.ice > 0 && c.ice == 0) || (recipe.locks > 0 && c.locks == 0) || (recipe.islands && Regions(b) < 2)) {
      error = "the board does not show what its level introduces";
      return std::nullopt;
    }
  }

  if (const std::vector<std::string> p = Problems(b); !p.empty()) {
    error = "generated board breaks a level rule: " + p.front();
    return std::nullopt;
  }
  return b;
}

std::optional<Board> Generate(World world, int level, uint32_t seed, std::string& error) {
  if (level <= kHandMadeLevels || level > kLevelsPerWorld) {
    error = "level " + std::to_string(level) + " is not generated: generated levels run from " +
            std::to_string(kHandMadeLevels + 1) + " to " + std::to_string(kLevelsPerWorld);
    return std::nullopt;
  }
  return GenerateFrom(RecipeFor(world, level, seed), world, Mix(world, level, seed), error);
}

std::vector<std::string> Problems(const Board& g) {
  std::vector<std::string> problems;
  int cells = 0, layered = 0, overlaid = 0;
  for (int x = 0; x < kColumns; ++x) {
    for (int y = 0; y < kRows; ++y) {
      const int code = g[x][y];
      if (code == 0) continue;
      ++cells;
      if (code > 1) ++layered;
      if (EffectOf(code) != 0) ++overlaid;
      // Not `"(" + std::to_string(x)`: g++ 12's false -Wrestrict there (GCC bug 105329).
      std::string at(1, '(');
      at += std::to_string(x);
      at += ',';
      at += std::to_string(y);
      at += ')';
      if (TypeOf(code) == 1 && EffectOf(code) != 0) problems.push_back("plain cell with an overlay at " + at);
      if (!OnLine(g, x, y)) problems.push_back("no line of three can pass " + at);
    }
  }
  for (int x = 0; x < kColumns; ++x) {
    for (int y = kRows - 1; y >= 0; --y) {
      if (g[x][y] == 0) continue;
      if (EffectOf(g[x][y]) == kLock) problems.push_back("column " + std::to_string(x) + " is locked at its top");
      break;
    }
  }
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (g[x][y] != 0 && EffectOf(g[x][y]) == kLock && !LockBreakable(g, x, y))
        problems.push_back("no line of three can break the lock at (" + std::to_string(x) + "," + std::to_string(y) + ")");
  for (auto [x, y] : StarStuck(g))
    problems.push_back("no line of three can clear (" + std::to_string(x) + "," + std::to_string(y) + ") under the star");
  int empty = 0;
  for (int x = 0; x < kColumns; ++x) {
    const int n = EmptyInColumn(g, x);
    empty += n;
    if (n > kMaxEmptyInColumn)
      problems.push_back("column " + std::to_string(x) + " starts with " + std::to_string(n) + " empty cells");
  }
  if (empty * kEmptyShareDivisor > cells)
    problems.push_back(std::to_string(empty) + " of " + std::to_string(cells) + " cells start empty");
  if (layered < 2) problems.push_back(std::to_string(layered) + " layered cells");
  if (overlaid * 10 > cells * 3)
    problems.push_back(std::to_string(overlaid) + " of " + std::to_string(cells) + " cells iced or locked");
  return problems;
}

std::string FormatLevel(const Board& b) {
  std::string s;
  for (int y = kRows - 1; y >= 0; --y) {
    for (int x = 0; x < kColumns; ++x) {
      s += std::to_string(b[x][y]);
      s += x + 1 < kColumns ? '\t' : '\n';
    }
  }
  return s;
}

std::optional<Board> ParseLevel(std::string_view text, std::string& error) {
  static constexpr std::array<int, 16> kValid{0, 1, 2, 3, 4, 14, 15, 20, 24, 25, 30, 34, 35, 40, 44, 45};
  Board b{};
  std::size_t at = 0;
  for (int line = 0; line < kRows; ++line) {
    for (int x = 0; x < kColumns; ++x) {
      int code = 0, digits = 0;
      // Three digits at most keeps code from overflowing; a fourth digit then fails the separator
      // test below.
      while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
        code = code * 10 + (text[at++] - '0');
        ++digits;
      }
      const char want = x + 1 < kColumns ? '\t' : '\n';
      if (digits == 0 || at >= text.size() || text[at] != want ||
          std::find(kValid.begin(), kValid.end(), code) == kValid.end()) {
        error = "line " + std::to_string(line + 1) + ", code " + std::to_string(x + 1) + " is malformed";
        return std::nullopt;
      }
      ++at;
      b[x][kRows - 1 - line] = code;
    }
  }
  if (at != text.size()) {
    error = "text after the ninth line";
    return std::nullopt;
  }
  return b;
}

std::string CanonicalKey(const Board& b) {
  Board m{};
  for (int x = 0; x < kColumns; ++x) m[x] = b[Mirror(x)];
  return std::min(FormatLevel(b), FormatLevel(m));
}

int EmptyAtStart(const Board& b) {
  int n = 0;
  for (int x = 0; x < kColumns; ++x) n += EmptyInColumn(b, x);
  return n;
}

std::string ShapeKey(const Board& b) {
  Board outline{};
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) outline[x][y] = b[x][y] != 0;
  return CanonicalKey(outline);
}

std::array<bool, kElements> ElementsOf(const Board& b) {
  std::array<bool, kElements> e{};
  const BoardCounts c = Count(b);
  auto set = [&](Element el, bool v) { e[static_cast<std::size_t>(el)] = v; };
  set(Element::Star, true);
  set(Element::Holes, c.cells < kColumns * kRows);
  set(Element::Ice, c.ice > 0);
  set(Element::Locks, c.locks > 0);
  set(Element::Islands, Regions(b) > 1);
  for (const auto& column : b)
    for (int code : column) {
      if (TypeOf(code) == 3) set(Element::Layers2, true);
      if (TypeOf(code) == 4) set(Element::Layers3, true);
    }
  return e;
}

BoardCounts Count(const Board& b) {
  BoardCounts c;
  for (const auto& column : b)
    for (int code : column) {
      if (code == 0) continue;
      ++c.cells;
      // The type is one more than the layers, so code 35 adds 1 to layered and 2 to layers.
      if (TypeOf(code) >= 2) ++c.layered, c.layers += TypeOf(code) - 1;
      if (EffectOf(code) == kIce) ++c.ice;
      if (EffectOf(code) == kLock) ++c.locks;
    }
  return c;
}

}  // namespace levels
