// What a play scene hands to the next map scene of its world, kept by the
// engine across scene loads.
#pragma once

#include "engine/engine.h"

struct MapState {
  // The level whose button the star marker moves on from when the map is
  // built; -1 for no move.
  int starPointMoveIndex = 0;
  // The home screen's continue button: the next map build opens the popup
  // of the world's highest open level. Taken by the map that reads it.
  bool continueLevel = false;

  static int& StarPointMoveIndex(eng::Engine& engine) { return engine.runRegistry().Get<MapState>().starPointMoveIndex; }
  static bool& ContinueLevel(eng::Engine& engine) { return engine.runRegistry().Get<MapState>().continueLevel; }
};
