// The trail of small stones that leads from each level button on a map to
// the next, so that the way on reads at a glance. Static scene art: the
// stones are placed once, from the buttons' position table.
#pragma once

#include <span>
#include <vector>

#include "engine/math.h"

namespace scenes {

struct TrailStone {
  eng::Vec2 at;
  int from = 0;  // the index of the button the stone leads away from; the next one is from + 1
};

// Stones along each straight step from button i to button i + 1, spread
// evenly over the gap between the two buttons' rims (`clear` from either
// centre) about `spacing` apart, and at least one per step, in the middle of
// the gap, however short it is. Stones keep `clear` from every button but the
// two they join when the path allows; the map's path does everywhere.
std::vector<TrailStone> TrailStones(std::span<const eng::Vec2> buttons, float clear, float spacing);

}  // namespace scenes
