// Sending the changed parts of a window's surface (what SDL's software
// renderer draws into) to the window system.
//
// SDL_UpdateWindowSurfaceRects ends every update with a round trip to the X
// server (XSync): the game sleeps until the server has copied the picture, a
// sleep and a wake-up each frame. On X11 this one sends the parts with
// XPutImage, which copies them into the request, so nothing is shared and
// nothing needs waiting for. Elsewhere, or when the surface's pixel layout is
// not the window's, it is SDL's update.
#pragma once

#include <SDL.h>

class WindowPresent {
 public:
  WindowPresent() = default;
  ~WindowPresent();
  WindowPresent(const WindowPresent&) = delete;
  WindowPresent& operator=(const WindowPresent&) = delete;

  void Attach(SDL_Window* window);
  // The rects are window pixels; false when nothing could be sent (the
  // caller then presents the whole picture).
  bool Send(const SDL_Rect* rects, int count);
  // True once a Send went the direct way (for tests).
  bool sentDirect() const { return sentDirect_; }

 private:
  bool Prepare(SDL_Surface* surface);
  void Forget();

  SDL_Window* window_ = nullptr;
  void* display_ = nullptr;  // X11 Display
  unsigned long xwindow_ = 0;
  void* gc_ = nullptr;       // X11 GC
  void* visual_ = nullptr;   // X11 Visual
  int depth_ = 0;
  void* image_ = nullptr;    // X11 XImage over the surface's pixels
  const void* imagePixels_ = nullptr;
  int imageW_ = 0, imageH_ = 0, imagePitch_ = 0;
  bool direct_ = false;      // the window's layout matches: XPutImage
  bool sentDirect_ = false;
};
