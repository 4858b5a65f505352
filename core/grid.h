// A board grid: 7 columns by 9 rows, indexed [x][y], x from the left and y
// from the bottom.
#pragma once

#include <array>

constexpr int kColumns = 7;
constexpr int kRows = 9;

template <class T>
using Grid = std::array<std::array<T, kRows>, kColumns>;

constexpr bool OnBoard(int x, int y) { return x >= 0 && x < kColumns && y >= 0 && y < kRows; }
