// The jewel powers and the game states, held as ints in the records.
#pragma once

enum Power : int {
  BOOM = 1,
  ROW_LIGHTING = 2,
  COLLUMN_LIGHTING = 3,
  TIME = 4,
  MAGIC = 8,
};

enum GameState : int {
  PLAYING = 0,
  PAUSE = 1,
  WIN = 2,
  LOST = 3,
};

// Jewel types with a meaning of their own.
constexpr int kMagicType = 8;
constexpr int kStarType = 99;
