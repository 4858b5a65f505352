// The browser's window: SDL's canvas with its WebGL renderer, sized by the
// page's CSS at the device's pixel ratio, and paced by requestAnimationFrame.
//
// Contract:
// - The canvas (#canvas) fills what the page's CSS gives it; its pixels are
//   its CSS size times devicePixelRatio, so the picture is sharp; SDL follows
//   resizes and rotations (a whole redraw each time).
// - Nothing sleeps here: the browser calls once per display frame and Due
//   says whether the game steps in it. It does as the desktop's pace would
//   (full rate while the screen changes, then a step a second or at the next
//   change the engine knows of), and at once when an event is waiting.
// - Leaving the tab is losing focus (the game pauses) as well as being
//   minimised (the sound pauses); the browser stops calling meanwhile.
#pragma once

#include "backends/sdl/sdl_window.h"

class WebWindow final : public SdlWindow {
 public:
  WebWindow(Options options, eng::Log& log) : SdlWindow(std::move(options), log) {}

  // Whether the game should step in this animation frame.
  bool Due();
  void Poll(eng::InputState& input, bool hasFrame) override;
  void HandleEvent(const SDL_Event& event, eng::InputState& input) override;

 protected:
  bool OpenWindow() override;

 private:
  uint64_t lastStep_ = 0;
};
