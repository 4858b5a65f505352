#include "backends/sdl/window_wait.h"

#include <SDL_syswm.h>

#ifdef FACET_X11_WAIT
#include <X11/Xlib.h>
#include <poll.h>
#endif

void WindowWait::Attach(SDL_Window* window) {
  display_ = nullptr;
  fd_ = -1;
#ifdef FACET_X11_WAIT
  if (!window) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return;
  display_ = info.info.x11.display;
  fd_ = ConnectionNumber(info.info.x11.display);
#else
  (void)window;
#endif
}

bool WindowWait::Wait(int ms) {
  if (ms <= 0) return false;
#ifdef FACET_X11_WAIT
  if (fd_ >= 0) {
    auto* display = static_cast<Display*>(display_);
    // Events Xlib read while answering a request (the present's sync), or
    // that SDL queued itself, are not on the connection any more.
    if (XEventsQueued(display, QueuedAlready) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return false;
    // No XFlush: Xlib's flush reads the connection too, four reads a frame,
    // and SDL flushes after the requests it makes (a present syncs).
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, ms) == 0;  // a signal ends it early too, which is what a quit wants
  }
#endif
  return SDL_WaitEventTimeout(nullptr, ms) == 0;
}
