#include "backends/web/web_window.h"

#include <algorithm>
#include <string>

#include "backends/web/page.h"

bool WebWindow::OpenWindow() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error_ = std::string("SDL video: ") + SDL_GetError();
    return false;
  }
  videoInit_ = true;
  // Made at the stage's size, which the page's CSS overrides: SDL then takes
  // the canvas's size from the CSS, times the pixel ratio, now and on resizes.
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  window_ = SDL_CreateWindow("Facet", 0, 0, std::max(1, options_.width), std::max(1, options_.height), flags);
  if (!window_) {
    error_ = std::string("window: ") + SDL_GetError();
    return false;
  }
  // No vsync flag: requestAnimationFrame is the pace already.
  if (!options_.softwareRenderer) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) {
    if (!options_.softwareRenderer)
      log_.Line(std::string("video: no WebGL (") + SDL_GetError() + "); drawing in software");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_) {
    error_ = std::string("renderer: ") + SDL_GetError();
    return false;
  }
  LearnRenderer();
  vsync_ = true;
  return true;
}

bool WebWindow::Due() {
  const uint64_t now = SDL_GetPerformanceCounter();
  const uint64_t freq = SDL_GetPerformanceFrequency();
  plannedWait_ = 0;
  wokeForChange_ = false;
  if (!lastUnchanged_ || lastStep_ == 0) {
    lastStep_ = now;
    return true;
  }
  SDL_PumpEvents();
  const bool waiting =
      SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 || web::BackWaiting();
  const StillWait wait = NextStillWait();
  const double waited = static_cast<double>(now - lastStep_) / static_cast<double>(freq);
  // A display frame is about kFrameMs: step in the one that reaches the wait.
  const bool reached = waited * 1000 + kFrameMs / 2.0 >= wait.ms;
  if (!waiting && !reached) return false;
  plannedWait_ = waited;  // the time the game did not step is game time that passed
  wokeForChange_ = !waiting && wait.forChange;
  lastStep_ = now;
  return true;
}

void WebWindow::Poll(eng::InputState& input, bool /*hasFrame*/) {
  DrainEvents(input);
  if (web::TakeBack()) input.backPressed = true;
  SetScreenSize(input);
}

void WebWindow::HandleEvent(const SDL_Event& event, eng::InputState& input) {
  SdlWindow::HandleEvent(event, input);
  // A hidden tab is left, as a lost focus is on the desktop.
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_HIDDEN) input.focusLost = true;
}
