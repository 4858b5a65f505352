// Level files and jewel layouts written in tests, in the formats of
// docs/levels.md and docs/jewel-layout.md.
#pragma once

#include <array>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/grid.h"

namespace boardtext {

// A level file from rows of codes separated by spaces, top row first.
inline std::string LevelText(const std::array<const char*, kRows>& rows) {
  std::string out;
  for (const char* row : rows) {
    std::string line(row);
    for (char& c : line)
      if (c == ' ') c = '\t';
    out += line + "\n";
  }
  return out;
}

// A level file of `fill` everywhere except the given (x, y, code).
inline std::string Level(const std::vector<std::tuple<int, int, int>>& codes = {}, int fill = 1) {
  Grid<int> map{};
  for (auto& col : map) col.fill(fill);
  for (const auto& [x, y, code] : codes) map[x][y] = code;
  std::string text;
  for (int y = kRows - 1; y >= 0; --y)
    for (int x = 0; x < kColumns; ++x) text += std::to_string(map[x][y]) + (x + 1 < kColumns ? "\t" : "\n");
  return text;
}

// Jewel tokens at board cells, ((x, y), token).
using Tokens = std::vector<std::pair<std::pair<int, int>, const char*>>;

// A jewel layout of gaps with the given tokens.
inline std::string Sparse(const Tokens& jewels) {
  Grid<std::string> t{};
  for (auto& column : t) column.fill(".");
  for (const auto& [pos, token] : jewels) t[pos.first][pos.second] = token;
  std::string out;
  for (int y = kRows - 1; y >= 0; --y)
    for (int x = 0; x < kColumns; ++x) out += t[x][y] + (x + 1 < kColumns ? " " : "\n");
  return out;
}

// A jewel layout on a filler of colours 2-5 that holds no line and makes
// none when one of its jewels is swapped; tests write colours 0 and 1 and
// the specials on it.
class Layout {
 public:
  Layout() {
    for (int x = 0; x < kColumns; ++x)
      for (int y = 0; y < kRows; ++y) tokens_[x][y] = std::to_string((x + 2 * y) % 4 + 2);
  }
  Layout& Set(int x, int y, std::string token) {
    tokens_[x][y] = std::move(token);
    return *this;
  }
  std::string Text() const {
    std::string text;
    for (int y = kRows - 1; y >= 0; --y)
      for (int x = 0; x < kColumns; ++x) text += tokens_[x][y] + (x + 1 < kColumns ? " " : "\n");
    return text;
  }

 private:
  Grid<std::string> tokens_;
};

}  // namespace boardtext
