// What the player did since the previous frame, as the backend saw it.
// Positions are screen pixels of the game's viewport, origin top left.
#pragma once

#include "engine/math.h"

namespace eng {

struct InputState {
  bool pointerPressed = false;   // went down this frame
  bool pointerHeld = false;      // is down now
  bool pointerReleased = false;  // went up this frame
  Vec2 pointerPosition;
  bool backPressed = false;  // Escape or the phone's back key, this frame
  bool quit = false;         // the window was closed
  // Mouse-wheel notches this frame; positive when the wheel turned away from
  // the player, which shows content further up.
  float wheelSteps = 0;
  bool focusLost = false;  // the window lost input focus this frame
  bool minimized = false;  // the window is minimised (hidden) now
  int screenWidth = 480;
  int screenHeight = 800;
  // Pixels the world is drawn over, up and down, where a window taller than
  // the screen shows it on to its edges (0: the screen's own height).
  int worldHeight = 0;
};

}  // namespace eng
