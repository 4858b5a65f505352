/*
 * Sends changed rectangles of a window's surface to the screen, with XPutImage where the X11
 * visual allows it and SDL's update otherwise. Attach settles once per window whether the direct
 * way is open; Send then fetches the current surface and has Prepare wrap its pixels in an XImage,
 * which is kept while the surface stays the same. A surface Prepare refuses takes SDL's way for
 * that call.
 */
#include "backends/sdl/window_present.h"

#include <SDL_syswm.h>

#include <algorithm>

#ifdef FACET_X11_WAIT
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

WindowPresent::~WindowPresent() { Forget(); }

// Frees through display_, so the X connection must still be open when a window is replaced or this
// object destroyed.
void WindowPresent::Forget() {
#ifdef FACET_X11_WAIT
  if (image_) {
    auto* image = static_cast<XImage*>(image_);
    image->data = nullptr;  // SDL's pixels, not ours to free
    XDestroyImage(image);
  }
  if (gc_) XFreeGC(static_cast<Display*>(display_), static_cast<GC>(gc_));
#endif
  image_ = nullptr;
  gc_ = nullptr;
  imagePixels_ = nullptr;
  direct_ = false;
}

void WindowPresent::Attach(SDL_Window* window) {
  // Clears direct_ first, so each early return below leaves Send on SDL's update.
  Forget();
  window_ = window;
#ifdef FACET_X11_WAIT
  if (!window) return;
  SDL_SysWMinfo info;
  // SDL reads this version to know the struct's layout, so it must be filled in before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return;
  auto* display = info.info.x11.display;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes) || !attributes.visual) return;
  // Only 24-bit colour in 32-bit pixels, which is what SDL's surface then
  // has (the surface's masks are checked against the visual's too); a
  // direct colour visual takes the same pixels as SDL sends.
  const int kind = attributes.visual->c_class;
  if (attributes.depth != 24 || (kind != TrueColor && kind != DirectColor)) return;
  display_ = display;
  xwindow_ = info.info.x11.window;
  visual_ = attributes.visual;
  depth_ = attributes.depth;
  gc_ = XCreateGC(display, xwindow_, 0, nullptr);
  direct_ = gc_ != nullptr;
#endif
}

bool WindowPresent::Prepare(SDL_Surface* surface) {
#ifdef FACET_X11_WAIT
  // Size and pitch count too: a new surface may reuse the old address.
  if (surface->pixels == imagePixels_ && surface->w == imageW_ && surface->h == imageH_ &&
      surface->pitch == imagePitch_ && image_)
    return true;
  if (image_) {
    auto* old = static_cast<XImage*>(image_);
    old->data = nullptr;
    XDestroyImage(old);
    image_ = nullptr;
  }
  const auto* visual = static_cast<Visual*>(visual_);
  const SDL_PixelFormat* f = surface->format;
  // XPutImage converts no colours, so the masks must match exactly. On refusal image_ is already
  // null, which keeps the reuse test above from passing.
  if (f->BytesPerPixel != 4 || f->Rmask != visual->red_mask || f->Gmask != visual->green_mask ||
      f->Bmask != visual->blue_mask)
    return false;
  XImage* image = XCreateImage(static_cast<Display*>(display_), static_cast<Visual*>(visual_),
                               static_cast<unsigned>(depth_), ZPixmap, 0, static_cast<char*>(surface->pixels),
                               static_cast<unsigned>(surface->w), static_cast<unsigned>(surface->h), 32,
                               surface->pitch);
  if (!image) return false;
  image_ = image;
  imagePixels_ = surface->pixels;
  imageW_ = surface->w;
  imageH_ = surface->h;
  imagePitch_ = surface->pitch;
  return true;
#else
  (void)surface;
  return false;
#endif
}

bool WindowPresent::Send(const SDL_Rect* rects, int count) {
  if (!window_) return false;
#ifdef FACET_X11_WAIT
  if (direct_) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface && Prepare(surface)) {
      auto* display = static_cast<Display*>(display_);
      auto* image = static_cast<XImage*>(image_);
      for (int i = 0; i < count; ++i) {
        const SDL_Rect r = rects[i];
        // Clips to the image: x = -5 with w = 20 gives x 0 and width 15. A rect wholly outside
        // gives zero or less, which the unsigned casts would turn huge.
        const int x = std::max(0, r.x), y = std::max(0, r.y);
        const int w = std::min(r.x + r.w, imageW_) - x, h = std::min(r.y + r.h, imageH_) - y;
        if (w > 0 && h > 0)
          XPutImage(display, xwindow_, static_cast<GC>(gc_), image, x, y, x, y, static_cast<unsigned>(w),
                    static_cast<unsigned>(h));
      }
      XFlush(display);
      sentDirect_ = true;
      return true;
    }
  }
#endif
  return SDL_UpdateWindowSurfaceRects(window_, rects, count) == 0;
}
