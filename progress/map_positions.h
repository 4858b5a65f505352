// The level map's button positions: entry i is level i + 1's place, in map
// units relative to the buttons' parent. Both worlds use the same table. It
// is made once by tools/map_positions.cpp and compiled in; no file is read.
#pragma once

#include <array>
#include <cstddef>

#include "engine/math.h"

inline constexpr std::size_t kMapPositionCount = 2000;

const std::array<eng::Vec2, kMapPositionCount>& MapPositionTable();
