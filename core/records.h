// The small records shared by every subsystem.
#pragma once

#include <string>

#include "engine/math.h"

// One cell of the board.
struct Cell {
  int CellType = 0;      // 1 plain, 2-4 layered
  eng::Vec2 CellPosition;  // whole numbers
  int CellEffect = 0;    // a CellOverlay
};

// The overlay of a cell (Cell::CellEffect); a level file gives it as the
// ones digit of a two-digit code (25: layered twice, iced).
enum CellOverlay : int {
  kNoOverlay = 0,
  kLockOverlay = 4,
  kIceOverlay = 5,
};

// A locked jewel neither matches nor falls, and nothing falls through it.
inline bool IsLocked(const Cell& c) { return c.CellEffect == kLockOverlay; }
// Free of any overlay: its jewel can join a line.
inline bool IsFree(const Cell& c) { return c.CellEffect == kNoOverlay; }

// One jewel on the board.
struct Jewel {
  int JewelType = 0;  // colours 0-6, 8 magic, 99 star
  eng::Vec2 JewelPosition;
  int JewelPower = 0;  // 0 or a Power value
};

// Progress record of one level.
struct Player {
  int Level = 0;
  std::string Name;
  bool Locked = false;
  int Stars = 0;
  int HightScore = 0;
  int Background = 0;

  // "True,3,81200,2," - the four stored fields, each ending with a comma.
  std::string ToSaveString() const;
  bool operator==(const Player&) const = default;
};
