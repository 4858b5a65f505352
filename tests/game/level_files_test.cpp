// The shipped level files: exact format, and the properties that keep every
// level winnable and playable.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The board size is written out here instead of coming from the game's headers, so these checks
// don't follow a change made there.
constexpr int kColumns = 7;
constexpr int kRows = 9;
using Grid = std::array<std::array<int, kRows>, kColumns>;  // [x][y], y = 0 at the bottom

// The codes a file may spell. 14 and 15 pass here, but PlayabilityProblems turns them down as
// plain cells with an overlay.
constexpr std::array<int, 16> kValidCodes{0, 1, 2, 3, 4, 14, 15, 20, 24, 25, 30, 34, 35, 40, 44, 45};

// A two-digit code is the type followed by the effect: 25 is type 2 with effect 5, 20 is type 2
// with none. Codes 0 to 4 are the type itself. Effect 4 is the lock.
int TypeOf(int code) { return code >= 11 ? code / 10 : code; }
int EffectOf(int code) { return code >= 11 ? code % 10 : 0; }

std::string AssetsDir() {
  // A variable that is set but empty counts as unset; otherwise the paths would start at the file
  // system's root.
  if (const char* env = std::getenv("FACET_ASSETS"); env != nullptr && *env != '\0') return env;
  return FACET_SOURCE_DIR "/assets";
}

std::optional<std::string> ReadFile(const std::string& path) {
  // Binary mode keeps carriage returns in the text on platforms that would translate them, so
  // ParseExact can refuse them.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Keeps empty pieces, so n separators give n + 1 pieces and a double tab shows up as one piece too
// many. The pieces are views into `text`, whose characters must outlive them.
std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(sep);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Stricter than the game's reader on purpose: shipped files are written one way only.
std::optional<Grid> ParseExact(std::string_view text, std::string& why) {
  // The empty test comes first because back() on an empty view is undefined.
  if (text.empty() || text.back() != '\n') {
    why = "does not end with a line feed";
    return std::nullopt;
  }
  // Takes off one line feed, or Split would report an empty tenth line. A blank line at the end
  // still counts as a line and is refused.
  text.remove_suffix(1);
  const std::vector<std::string_view> lines = Split(text, '\n');
  if (lines.size() != kRows) {
    why = std::to_string(lines.size()) + " lines instead of 9";
    return std::nullopt;
  }
  Grid grid{};
  for (int line = 0; line < kRows; ++line) {
    const std::vector<std::string_view> pieces = Split(lines[line], '\t');
    if (pieces.size() != kColumns) {
      why = "line " + std::to_string(line + 1) + " has " + std::to_string(pieces.size()) + " pieces";
      return std::nullopt;
    }
    for (int x = 0; x < kColumns; ++x) {
      const std::string_view piece = pieces[x];
      // The limit of two digits also keeps stoi from throwing. In a line ending in a carriage
      // return the last piece is "1\r", which fails the digit test.
      const bool digits = !piece.empty() && piece.size() <= 2 &&
                          std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
      const int code = digits ? std::stoi(std::string(piece)) : -1;
      // "01" reads as 1, a valid code, so the leading zero needs a test of its own.
      if (!digits || std::find(kValidCodes.begin(), kValidCodes.end(), code) == kValidCodes.end() ||
          (piece.size() == 2 && piece[0] == '0')) {
        why = "line " + std::to_string(line + 1) + " column " + std::to_string(x) + ": \"" + std::string(piece) +
              "\" is not a valid code";
        return std::nullopt;
      }
      grid[x][kRows - 1 - line] = code;
    }
  }
  return grid;
}

// The bounds are tested before the grid is read, so callers may ask about neighbours beyond the
// edge.
bool Exists(const Grid& g, int x, int y) { return x >= 0 && x < kColumns && y >= 0 && y < kRows && g[x][y] != 0; }
bool Unlocked(const Grid& g, int x, int y) { return Exists(g, x, y) && EffectOf(g[x][y]) != 4; }

// Cells in a straight run from (x, y) one way, over unlocked cells only.
int Reach(const Grid& g, int x, int y, int dx, int dy) {
  // The starting cell is neither counted nor tested. The run ends at a gap, a lock or the board's
  // edge.
  int n = 0;
  while (Unlocked(g, x + (n + 1) * dx, y + (n + 1) * dy)) ++n;
  return n;
}

// A line of three through (x, y) made of unlocked jewels besides its own:
// across, or down; `underStar` allows down only with the two cells below.
bool LineCanClear(const Grid& g, int x, int y, bool underStar) {
  // The + 1 is the cell itself: one unlocked cell on either side makes 1 + 1 + 1 = 3. Whether (x,
  // y) is itself locked isn't tested here, so a caller that cares tests it first.
  if (Reach(g, x, y, -1, 0) + Reach(g, x, y, 1, 0) + 1 >= 3) return true;
  // Cells above don't count under the star, so a column line needs (x, y - 1) and (x, y - 2).
  if (underStar) return Reach(g, x, y, 0, -1) >= 2;
  return Reach(g, x, y, 0, -1) + Reach(g, x, y, 0, 1) + 1 >= 3;
}

// What only luck could finish: a lock no line of three breaks (one next to
// it must take a line), a cell under a column the star can land in that no
// line of three clears, and boards the deal leaves largely empty (it leaves
// the cells below a column's highest lock empty).
std::vector<std::string> LuckProblems(const Grid& g) {
  std::vector<std::string> problems;
  // `top` becomes the highest row with a cell anywhere on the board and stays -1 on a board
  // without cells.
  int cells = 0, empty = 0, top = -1;
  for (int x = 0; x < kColumns; ++x) {
    int highestLock = -1, column = 0;
    for (int y = 0; y < kRows; ++y) {
      if (!Exists(g, x, y)) continue;
      ++cells;
      top = std::max(top, y);
      if (EffectOf(g[x][y]) != 4) continue;
      highestLock = y;
      // The neighbour must be unlocked and have a line of its own. The lock can't help to form
      // that line, because Reach stops at it.
      const bool breakable = (Unlocked(g, x - 1, y) && LineCanClear(g, x - 1, y, false)) ||
                             (Unlocked(g, x + 1, y) && LineCanClear(g, x + 1, y, false)) ||
                             (Unlocked(g, x, y - 1) && LineCanClear(g, x, y - 1, false)) ||
                             (Unlocked(g, x, y + 1) && LineCanClear(g, x, y + 1, false));
      if (!breakable) problems.push_back("lock at (" + std::to_string(x) + "," + std::to_string(y) + ") no line breaks");
    }
    // Counts the existing cells below the highest lock, lower locks included. Without a lock the
    // bound is -1 and the count stays 0. A lock at (4, 5) on a full column gives 5, over the limit
    // of 3.
    for (int y = 0; y < highestLock; ++y) column += Exists(g, x, y);
    if (column > 3) problems.push_back("column " + std::to_string(x) + " starts with " + std::to_string(column) + " empty");
    empty += column;
  }
  // More than a fifth, in whole numbers: on 63 cells 12 empty ones pass (60) and 13 don't (65).
  if (empty * 5 > cells) problems.push_back(std::to_string(empty) + " of " + std::to_string(cells) + " cells start empty");
  // The columns looked at are those reaching the board's highest row; a shorter column is skipped.
  // The test of `top` keeps a board without cells from being read at row -1.
  for (int x = 0; top >= 0 && x < kColumns; ++x) {
    if (!Exists(g, x, top)) continue;
    for (int y = 0; y < top; ++y)
      if (Exists(g, x, y) && !LineCanClear(g, x, y, true))
        problems.push_back("the star can stick above (" + std::to_string(x) + "," + std::to_string(y) + ")");
  }
  return problems;
}

// Every problem that would make a level unwinnable or unplayable, one text each.
std::vector<std::string> PlayabilityProblems(const Grid& g) {
  std::vector<std::string> problems;
  int cells = 0, layered = 0, overlaid = 0;
  for (int x = 0; x < kColumns; ++x) {
    for (int y = 0; y < kRows; ++y) {
      const int code = g[x][y];
      if (code == 0) continue;
      ++cells;
      // An overlay on a plain cell counts as layered too, since 14 and 15 are above 1.
      if (code > 1) ++layered;
      if (EffectOf(code) != 0) ++overlaid;
      const std::string at = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
      // Counted as still to wear down, yet a plain cell never changes type.
      if (TypeOf(code) == 1 && EffectOf(code) != 0) problems.push_back("plain cell with an overlay at " + at);
      // This run goes over every existing cell, locked ones included, unlike Reach. It asks
      // whether the outline leaves room for a line at all.
      int left = x, right = x, down = y, up = y;
      while (left > 0 && g[left - 1][y] != 0) --left;
      while (right < kColumns - 1 && g[right + 1][y] != 0) ++right;
      while (down > 0 && g[x][down - 1] != 0) --down;
      while (up < kRows - 1 && g[x][up + 1] != 0) ++up;
      // One direction with room is enough; the cell is reported when both runs are shorter than
      // three.
      if (right - left + 1 < 3 && up - down + 1 < 3) problems.push_back("no line of three can pass " + at);
    }
  }
  for (int x = 0; x < kColumns; ++x) {
    for (int y = kRows - 1; y >= 0; --y) {
      if (g[x][y] == 0) continue;
      if (EffectOf(g[x][y]) == 4) problems.push_back("column " + std::to_string(x) + " is locked at its top");
      // Ends the scan at the column's highest cell, so a lock further down isn't reported here.
      break;
    }
  }
  if (layered < 2) problems.push_back(std::to_string(layered) + " layered cells");
  // More than three tenths, in whole numbers: on 63 cells the limit is 189, so 18 overlaid cells
  // pass (180) and 19 don't (190).
  if (overlaid * 10 > cells * 3) {
    problems.push_back(std::to_string(overlaid) + " of " + std::to_string(cells) + " cells iced or locked");
  }
  for (std::string& p : LuckProblems(g)) problems.push_back(std::move(p));
  return problems;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string s;
  for (const std::string& p : parts) s += p + "; ";
  return s;
}

constexpr int kLevelsPerWorld = 2000;
constexpr int kMaxShapeUses = 20;

// The same board and its mirror image give the same key.
std::string KeyOf(const Grid& g) {
  // The comma keeps different boards apart: without it 2, 0, 20 and 20, 2, 0 would both read
  // "2020". Mirroring a board swaps `a` and `b`, so the smaller of the two is the same for both.
  std::string a, b;
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      a += std::to_string(g[x][y]) + ',';
      b += std::to_string(g[kColumns - 1 - x][y]) + ',';
    }
  return std::min(a, b);
}

// The outline only, the same for its mirror image.
std::string ShapeOf(const Grid& g) {
  Grid outline{};
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) outline[x][y] = g[x][y] != 0;
  return KeyOf(outline);
}

// A missing or malformed file is recorded as a failure and gives a grid of zeros, so the caller
// can go on without testing for it.
Grid Loaded(const std::string& name) {
  const std::optional<std::string> text = ReadFile(AssetsDir() + "/" + name + ".txt");
  EXPECT_TRUE(text.has_value()) << name << ".txt is missing under " << AssetsDir();
  std::string why;
  const std::optional<Grid> grid = text ? ParseExact(*text, why) : std::nullopt;
  EXPECT_TRUE(grid.has_value()) << name << ": " << why;
  return grid.value_or(Grid{});
}

}  // namespace

// One test over all files: a failure names every bad file, and 4000 files
// cost one process, not 4000.
TEST(ShippedLevelFiles, AreExactFormatPlayableAndAllDifferent) {
  for (const char* folder : {"Maps/", "Maps1/"}) {
    // Both maps start afresh for each folder, so a board may appear once in each without being
    // reported.
    std::map<std::string, int> seen, shapes;
    for (int n = 1; n <= kLevelsPerWorld; ++n) {
      const std::string name = folder + std::to_string(n);
      const std::optional<std::string> text = ReadFile(AssetsDir() + "/" + name + ".txt");
      if (!text) {
        // Records the failure and moves on, so one bad file doesn't hide the ones after it.
        ADD_FAILURE() << name << ".txt is missing under " << AssetsDir();
        continue;
      }
      std::string why;
      const std::optional<Grid> grid = ParseExact(*text, why);
      if (!grid) {
        ADD_FAILURE() << name << ": " << why;
        continue;
      }
      const std::vector<std::string> problems = PlayabilityProblems(*grid);
      EXPECT_TRUE(problems.empty()) << name << ": " << Join(problems);
      // emplace leaves an existing entry alone, so `it` points to the first level with this board
      // and the message can name it.
      const auto [it, fresh] = seen.emplace(KeyOf(*grid), n);
      EXPECT_TRUE(fresh) << name << " is the board of level " << it->second << " or its mirror image";
      ++shapes[ShapeOf(*grid)];
    }
    for (const auto& [shape, uses] : shapes) EXPECT_LE(uses, kMaxShapeUses) << folder << ": a shape used " << uses << " times";
  }
}

TEST(ClassicLevelFile, IsAFullBoardOfPlainCells) {
  // This board has no layered cells, which PlayabilityProblems would report, so it gets a check of
  // its own.
  const Grid grid = Loaded("Maps/classic");
  for (int x = 0; x < kColumns; ++x) {
    for (int y = 0; y < kRows; ++y) EXPECT_EQ(grid[x][y], 1) << "(" << x << "," << y << ")";
  }
}

TEST(LevelFileChecks, FormatCheckRejectsWhatTheShippedFilesMustNotContain) {
  const std::string row = "1\t1\t1\t1\t1\t1\t1\n";
  std::string full;
  for (int i = 0; i < kRows; ++i) full += row;
  std::string why;
  // The unchanged text must pass first, or the refusals below would prove nothing about the change
  // each case makes.
  ASSERT_TRUE(ParseExact(full, why).has_value()) << why;

  // Puts `first` in place of the first line and keeps the other eight, so `first` must bring its
  // own line feed.
  auto withFirstRow = [&](const std::string& first) { return first + full.substr(row.size()); };
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"no final line feed", full.substr(0, full.size() - 1)},
      {"eight lines", full.substr(row.size())},
      {"ten lines", full + row},
      {"blank line at the end", full + "\n"},
      {"carriage returns", withFirstRow("1\t1\t1\t1\t1\t1\t1\r\n")},
      {"trailing tab", withFirstRow("1\t1\t1\t1\t1\t1\t1\t\n")},
      {"double tab", withFirstRow("1\t1\t\t1\t1\t1\t1\n")},
      {"space separated", withFirstRow("1 1\t1\t1\t1\t1\t1\n")},
      {"six codes", withFirstRow("1\t1\t1\t1\t1\t1\n")},
      {"code 10", withFirstRow("1\t10\t1\t1\t1\t1\t1\n")},
      {"code 5", withFirstRow("1\t5\t1\t1\t1\t1\t1\n")},
      {"code 26", withFirstRow("1\t26\t1\t1\t1\t1\t1\n")},
      {"signed code", withFirstRow("1\t+1\t1\t1\t1\t1\t1\n")},
      {"leading zero", withFirstRow("1\t01\t1\t1\t1\t1\t1\n")},
  };
  for (const Case& c : cases) EXPECT_FALSE(ParseExact(c.text, why).has_value()) << c.name;
}

TEST(LevelFileChecks, PlayabilityCheckFindsEachKindOfBrokenBoard) {
  Grid good{};
  for (auto& column : good) column.fill(1);
  // Two layered cells are the fewest allowed, so taking one away is enough for the first case.
  good[3][4] = 2;
  good[3][3] = 25;
  ASSERT_TRUE(PlayabilityProblems(good).empty()) << Join(PlayabilityProblems(good));

  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*spoil)(Grid&);
    const char* problem;
  };
  const Case cases[] = {
      {"one layered cell", [](Grid& g) { g[3][3] = 1; }, "1 layered cells"},
      {"plain iced cell", [](Grid& g) { g[0][0] = 15; }, "plain cell with an overlay at (0,0)"},
      {"plain locked cell", [](Grid& g) { g[1][1] = 14; }, "plain cell with an overlay at (1,1)"},
      {"lock on a column's top", [](Grid& g) { g[2][8] = 24; }, "column 2 is locked at its top"},
      {"lock on the top of a shorter column",
       [](Grid& g) {
         // The column now ends at row 7, so the lock is found only if the scan looks for the
         // highest cell and not for row 8.
         g[5][8] = 0;
         g[5][7] = 34;
       },
       "column 5 is locked at its top"},
      {"cell cut off from every line",
       [](Grid& g) {
         // Row 1 is empty, so (3, 2) has no neighbour and both of its runs are 1, while the cells
         // of row 0 still have a line across.
         for (auto& column : g) column.fill(0);
         for (int x = 0; x < 7; ++x) g[x][0] = 2;
         g[3][2] = 1;
       },
       "no line of three can pass (3,2)"},
      {"lock whose neighbours take no line",
       [](Grid& g) {
         // A column of three on its own: a lock in its middle has only its own column.
         for (int y = 0; y < 9; ++y) g[1][y] = 0;
         // With column 1 gone, column 0 is three cells standing alone. The lock's neighbours (0,
         // 0) and (0, 2) are unlocked, but each has a run of just 1.
         for (int y = 3; y < 9; ++y) g[0][y] = 0;
         g[0][1] = 24;
       },
       "lock at (0,1) no line breaks"},
      {"lock high over a deep column",
       [](Grid& g) { g[4][5] = 24; },
       "column 4 starts with 5 empty"},
      {"locks that empty a fifth of the board",
       [](Grid& g) {
         // Three cells lie under each of the five locks, within the limit for a column, but
         // together 15 * 5 = 75 is over 63.
         for (int x : {0, 1, 5, 6}) g[x][3] = 24;
         g[2][3] = 24;
       },
       "15 of 63 cells start empty"},
      {"star over a cell no line clears",
       [](Grid& g) {
         // (2, 0) loses both side neighbours and has nothing below it. The cells above would make
         // a line, but not under the star.
         for (int x : {0, 1, 3, 5, 6}) g[x][0] = 0;
         g[3][1] = 0;
       },
       "the star can stick above (2,0)"},
      {"too much ice",
       [](Grid& g) {
         // Ice doesn't stop a line, so it is the share that is broken: 21 * 10 = 210 is over 63 *
         // 3 = 189.
         for (int x = 0; x < 7; ++x) g[x][1] = g[x][2] = g[x][3] = 25;
       },
       "21 of 63 cells iced or locked"},
  };
  for (const Case& c : cases) {
    // Every case spoils its own copy, so the changes don't add up.
    Grid g = good;
    c.spoil(g);
    // Looks for the wanted text among all the problems, since one change can cause several: the
    // lock at (2, 8) also leaves 8 cells below it empty.
    EXPECT_NE(Join(PlayabilityProblems(g)).find(c.problem), std::string::npos)
        << c.name << ": " << Join(PlayabilityProblems(g));
  }
}
