// Sleeping until the window system has something for the game, or a timeout.
//
// SDL's own wait pumps its queue several times per wake, and on X11 each pump
// reads the connection a few times: about twenty reads a frame at 60 frames
// a second. On X11 this one checks what Xlib and SDL already hold (no system
// call) and then polls the connection once; elsewhere it is SDL's wait.
// Wait only sleeps: the caller pumps and drains SDL's queue afterwards.
#pragma once

#include <SDL.h>

class WindowWait {
 public:
  // The window whose display connection is polled; null (or a window not on
  // X11) keeps SDL's wait.
  void Attach(SDL_Window* window);
  // Returns early when an event is waiting or arrives; true when the time
  // ran out with nothing come. ms <= 0 does not wait.
  bool Wait(int ms);
  bool polling() const { return fd_ >= 0; }

 private:
  void* display_ = nullptr;  // the X11 Display, when polling
  int fd_ = -1;
};
