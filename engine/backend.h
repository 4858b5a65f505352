// The narrow interface between the engine's frame function and a backend
// (the headless runner, the SDL window).
#pragma once

#include "engine/draw_list.h"
#include "engine/input.h"

namespace eng {

class Backend {
 public:
  virtual ~Backend() = default;
  // Gathers input since the previous frame.
  virtual void PollInput(InputState& input) = 0;
  // Seconds since the previous frame; a fixed 1/60 in the headless runner.
  virtual double FrameDelta() = 0;
  // Shows the frame; `changed` is false when it equals the previous one.
  virtual void Render(const DrawList& list, bool changed) = 0;
  // False when nothing will draw or read this frame's list (a headless run):
  // the engine then builds none and calls Render with the last list it built
  // and `changed` false.
  virtual bool WantsDrawList() const { return true; }
  // The lists are wanted only so that the engine checks its patched frames
  // (nothing draws or keeps them): a frame in which no clip was sampled, which
  // no patch can follow, then builds none.
  virtual bool DrawListsOnlyForChecks() const { return false; }
};

}  // namespace eng
