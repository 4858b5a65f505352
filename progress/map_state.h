// What a play scene hands to the next map scene of its world.
#pragma once

struct MapState {
  // The level whose button the star marker moves on from when the map is
  // built; -1 for no move.
  static inline int StarPointMoveIndex = 0;
};
