/*
 * Builds a level board: a solid grid is cut into a shape, layered cells are laid on it in
 * patterns, and ice and locks go on some of those. The steps draw from one seeded stream passed by
 * reference, so adding, dropping or moving a draw changes the boards existing seeds give. They
 * work on the left half and the axis, and Set copies each write to the mirror cell. A cut that
 * breaks the outline rules is dropped; a finished board that Problems objects to becomes an error.
 * FormatLevel and ParseLevel carry the same codes as text.
 */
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

// Outline rules of a shape before anything is laid on it: every cell on a
// line of three, every used column at least three cells deep (a shallow
// column can take the star and leave it nowhere to sink), enough cells.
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
  return true;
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

Board Shape(const Recipe& r, World world, Rng& rng) {
  Board b{};
  for (auto& column : b) column.fill(1);
  const int minCells = world == World::Primary ? kMinCellsPrimary : kMinCellsSecondary;
  if (r.islands) {
    switch (rng.Int(0, 4)) {
      case 0: TryCut(b, SplitColumn(rng), minCells); break;
      case 1: TryCut(b, SplitRow(rng.Int(3, 6)), minCells); break;
      case 2: TryCut(b, Moat(), minCells); break;
      default: {
        Cut both = CentreGap(0, kRows);
        const Cut row = SplitRow(4);
        both.insert(both.end(), row.begin(), row.end());
        TryCut(b, both, minCells);
      }
    }
  }
  if (!r.holes) return b;
  // Difficulty 0 gives 1 or 2 tries, 0.5 gives up to 3 and 1.0 up to 4. A refused cut still uses
  // up its try.
  const int cuts = 1 + rng.Int(0, 2 + static_cast<int>(r.difficulty * 2));
  for (int i = 0; i < cuts; ++i) {
    Cut cut;
    const int kind = world == World::Primary ? rng.Int(0, 7) : rng.Int(0, 9);
    switch (kind) {
      case 0: cut = CornerCut(true, rng.Int(1, 3)); break;
      case 1: cut = CornerCut(false, rng.Int(1, 3)); break;
      case 2: cut = SideNotch(rng.Int(1, kRows - 2), rng.Int(1, 4), 1); break;
      case 3: cut = CentreGap(rng.Int(1, kRows - 2), rng.Int(1, 4)); break;
      case 4: cut = InnerHoles(rng); break;
      case 5: cut = Taper(rng.Chance(0.5), rng.Int(2, 4)); break;
      case 6: cut = SideNotch(rng.Int(2, kRows - 3), 1, 2); break;
      case 7: cut = Hourglass(rng); break;
      default: cut = CornerCut(rng.Chance(0.5), 3); break;
    }
    TryCut(b, cut, minCells);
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
  int depth = 1;
  if (r.maxLayers >= 2 && rng.Chance(std::min(0.8, 0.25 + 0.6 * r.difficulty))) depth = 2;
  if (r.maxLayers >= 3 && depth == 2 && rng.Chance(std::min(0.6, 0.1 + 0.5 * r.difficulty))) depth = 3;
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

namespace {
double Progress(int level) { return (level - 1) / static_cast<double>(kLevelsPerWorld - 1); }
// Each run of ten climbs to a hard tenth level; the next run opens easy.
double Saw(int level) { return ((level - 1) % 10) / 9.0; }
}  // namespace

double TargetTime(World world, int level) {
  const double t = Progress(level), saw = Saw(level);
  // Primary level 10 aims at about 36 s and level 11 at about 14 s. Level 2000 reaches 14 + 45 +
  // 22 = 81 s, or 175 s in the secondary world, both inside the clock.
  return world == World::Primary ? 14 + 45 * t + 22 * saw : 30 + 100 * t + 45 * saw;
}

Recipe RecipeFor(World world, int level, uint32_t seed) {
  Recipe r;
  // Primary level 57 with seed 4: 0.05 + 0.015 + 0.167 + 0 is about 0.23, which gives 9 layered
  // cells and 2 iced ones below. The easiest shifts take early levels under zero, hence the clamp.
  const double d = 0.05 + 0.55 * Progress(level) + 0.25 * Saw(level) + DifficultyShift(seed);
  r.difficulty = std::clamp(d, 0.0, 1.3);

  // New elements arrive one at a time; the first levels with each use little of it.
  const bool primary = world == World::Primary;
  r.holes = primary ? level > 20 : true;
  r.islands = !primary && level > 10 && level % 3 != 0;
  r.maxLayers = primary ? (level <= 30 ? 1 : level <= 60 ? 2 : 3) : (level <= 20 ? 2 : 3);
  const bool ice = primary ? level > 45 : true;
  const bool locks = primary ? level > 80 : level > 30;
  r.layered = static_cast<int>(std::lround((primary ? 3 : 4) + r.difficulty * (primary ? 26 : 22)));
  r.ice = ice ? static_cast<int>(std::lround(r.difficulty * 8)) : 0;
  r.locks = locks ? static_cast<int>(std::lround(r.difficulty * (primary ? 5 : 6))) : 0;
  if (primary && level > 45 && level <= 60) r.ice = std::min(r.ice, 2);
  if (primary && level > 80 && level <= 100) r.locks = std::min(r.locks, 2);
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
  // Four patterns at most. If they supply fewer cells than wanted, the board goes on with what it
  // has, as long as that is two or more.
  for (int round = 0; round < 4 && layered < recipe.layered; ++round) {
    for (auto [x, y] : Pattern(rng.Int(0, kPatterns), rng)) {
      if (layered >= recipe.layered) break;
      if (x < 0 || x > kCentre || y < 0 || y >= kRows || b[x][y] == 0 || taken[x][y]) continue;
      taken[x][y] = 1;
      chosen.emplace_back(x, y);
      // An off-axis position stands for two cells, so the total can pass the wanted number by one:
      // 3 wanted gives 4 after two pairs.
      layered += x == kCentre ? 1 : 2;
    }
  }
  if (layered < 2) {
    error = "the shape (" + std::to_string(cells) + " cells) leaves no room for layered cells";
    return std::nullopt;
  }
  for (auto [x, y] : chosen) Set(b, x, y, 1 + DepthFor(recipe, rng));

  // Ice and locks over layered cells, never more than 30% of the cells.
  int budget = cells * 3 / 10;
  // Shuffles a copy of the layered positions and overlays them until wanted or the budget runs
  // out. The budget is shared, so locks get what ice leaves, and it is rounded down: 47 cells
  // allow 14, which Problems accepts as 140 is not above 141.
  auto overlay = [&](int wanted, int effect) {
    std::vector<std::pair<int, int>> pool = chosen;
    for (std::size_t i = pool.size(); i > 1; --i) std::swap(pool[i - 1], pool[rng.Int(0, static_cast<int>(i))]);
    for (auto [x, y] : pool) {
      const int cost = x == kCentre ? 1 : 2;
      if (wanted <= 0 || budget < cost) break;
      if (EffectOf(b[x][y]) != 0) continue;
      // A lock on a column's top cell would stop that column's refill for good.
      if (effect == kLock && !HasCellAbove(b, x, y)) continue;
      // The type moves to the tens: 3 with ice becomes 35. The lock test on the left holds for the
      // mirror cell too, as both columns have the same outline.
      Set(b, x, y, TypeOf(b[x][y]) * 10 + effect);
      wanted -= cost;
      budget -= cost;
    }
  };
  overlay(recipe.ice, kIce);
  overlay(recipe.locks, kLock);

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

// Asks for no mirror symmetry, minimum size or column depth, so a board passing here need not pass
// ShapeOk.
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
      const std::string at = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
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
  if (layered < 2) problems.push_back(std::to_string(layered) + " layered cells");
  // Compared in whole numbers so that exactly 30% passes: 3 of 10 is accepted, 4 of 10 is not.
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
