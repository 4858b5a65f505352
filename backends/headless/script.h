// Input scripts for the headless runner: one timed command per line.
//
//   # comment            blank lines and everything after '#' are ignored
//   0.5 press 240 400    pointer down at a screen pixel (origin top left)
//   0.6 move 250 400     pointer moves (held or not)
//   0.7 release 250 400  pointer up
//   1 pressw 0 -1.5      the same three in world units, converted with the
//   1 movew 0.5 -1.5     main camera at the moment the event is applied
//   1 releasew 0.5 -1.5
//   2 back               the back key
//   3 tap 3 4            press on board cell (3,4), release a frame later
//   4 swap 3 4 3 5       press on (3,4), drag to (3,5) on the next frame,
//                        release on the frame after
//   5 click Canvas/Home/ClassicButton
//                        press at the named entity's screen point, release
//                        there a frame later
//   6 drag 240 600 240 200 0.5
//                        press, move across the frames of 0.5 s (default
//                        0.25), release at the end point
//   7 wheel -2           mouse-wheel notches for one frame
//   7 message UnlockToGetScreenshot DataLoader
//                        sends a message to the named entity's behaviours
//                        (an operation no control of the game is bound to)
//   8 focus-lost         the window loses focus for one frame
//   8 minimize           the window is minimised (and loses focus)
//   9 restore            the window is back
//
// Times are seconds since boot; an event is applied to the first frame whose
// start time (frame index / 60) has reached it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace eng {
class Engine;
}

struct ScriptEvent {
  enum class Kind : uint8_t { Press, Move, Release, Back, Tap, Swap, Click, Drag, Wheel, FocusLost, Minimize, Restore, Message };
  // Where the coordinates of a pointer event live.
  enum class Space : uint8_t { Screen, World, Board };

  double time = 0;  // seconds since boot
  Kind kind = Kind::Press;
  Space space = Space::Screen;
  eng::Vec2 at;  // Screen: pixels; World: units; Board: cell (whole numbers)
  eng::Vec2 to;  // Swap: the second cell; Drag: the end point (pixels)
  std::string path;      // Click, Message: the entity's name path (engine/name_path.h)
  std::string message;   // Message: its name
  double duration = 0;   // Drag: seconds from press to release
  float wheelSteps = 0;  // Wheel
  int line = 0;  // script line, for messages; 0 when queued from code
};

// Board cells are kept as floats: a script's cells are whole numbers up to
// this size, which a float holds exactly.
constexpr int kMaxBoardCell = 1 << 24;

// A drag without a duration lasts a quarter of a second: a brisk swipe.
constexpr double kDefaultDragSeconds = 0.25;

// The world point of a board cell's centre, or none when there is no board
// (yet) or no such cell. The game provides the real conversion
// (backends/headless/game_hooks.h); a run without one has no board commands.
using BoardToWorld = std::function<std::optional<eng::Vec2>(eng::Engine&, int bx, int by)>;

// Parses a whole script and appends its events to `out` in script order. On
// the first bad line returns false with `error` naming the line number and
// the problem, and leaves `out` untouched. Without `boardCells` (a run with
// no board conversion) the board commands are refused.
bool ParseScript(std::string_view text, std::vector<ScriptEvent>& out, std::string& error, bool boardCells = true);

// The command word of a kind and space as scripts write it ("pressw", "tap").
std::string_view CommandName(ScriptEvent::Kind kind, ScriptEvent::Space space);
