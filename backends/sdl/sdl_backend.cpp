#include "backends/sdl/sdl_backend.h"

#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>

#include "backends/sdl/blend.h"
#include "backends/sdl/svg_raster.h"
#include "backends/sdl/turn_raster.h"
#include "engine/log.h"
#include "engine/resources.h"

namespace {

constexpr int kShapeW = 480, kShapeH = 800;
constexpr int kTallestW = 9, kTallestH = 21;  // the tallest screen the world fills
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// DejaVu Sans: capital height as a fraction of the em.
constexpr float kCapHeight = 0.729f;
constexpr int kSizeStep = 4;         // animated sizes are rasterised in steps of this many pixels
constexpr int kMaxPictureSide = 4096;  // a runaway scale must not allocate gigabytes
constexpr int kMaxFontPixels = 512;
constexpr int kGlowSide = 128;
constexpr SDL_Color kOutlineColor{16, 12, 28, 255};
constexpr double kPi = 3.14159265358979323846;

Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Tint and alpha for the next copy; the blend mode stays as it is.
void ApplyColor(SDL_Texture* t, const eng::Color& c) {
  SDL_SetTextureColorMod(t, Channel(c.r), Channel(c.g), Channel(c.b));
  SDL_SetTextureAlphaMod(t, Channel(c.a));
}

// The same for a picture. An opaque picture drawn at full alpha is
// copied, not blended: the software renderer then moves whole rows instead
// of mixing every pixel (the background is a screenful of them).
template <class Image>
void ApplyColor(const Image& img, const eng::Color& c, bool rgb = true) {
  SDL_Texture* t = img.texture.get();
  if (rgb) SDL_SetTextureColorMod(t, Channel(c.r), Channel(c.g), Channel(c.b));
  const Uint8 alpha = Channel(c.a);
  SDL_SetTextureAlphaMod(t, alpha);
  SDL_SetTextureBlendMode(t, img.opaque && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

std::string ReadFile(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  ok = static_cast<bool>(in);
  if (!ok) return {};
  // In one read into memory of the right size (the font is 700 kB: copying
  // it through a growing stream cost milliseconds before the first frame).
  const std::streamoff size = in.tellg();
  std::string data;
  if (size > 0) {
    data.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(data.data(), size);
    data.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
  }
  return data;
}

// The picture's extent in SVG user units: the viewBox, else width and height
// from the origin.
bool SvgSize(const std::string& svg, float& x, float& y, float& w, float& h) {
  SvgBox box;
  if (!ReadSvgBox(svg, box)) return false;
  x = box.x;
  y = box.y;
  w = box.w;
  h = box.h;
  return true;
}

// The loader gives RGBA bytes; the window and the test surfaces are ARGB
// words. Converted once, every copy takes SDL's blender for matching layouts
// instead of taking each pixel apart. Takes the surface over; a failed
// conversion keeps it as it is.
SDL_Surface* ToArgb(SDL_Surface* surf) {
  if (!surf || surf->format->format == SDL_PIXELFORMAT_ARGB8888) return surf;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) return surf;
  SDL_FreeSurface(surf);
  return argb;
}

// Each pixel's colour replaced by its lightness, a little dimmed; alpha kept.
void Desaturate(SDL_Surface* surf) {
  if (surf->format->BytesPerPixel != 4 || SDL_LockSurface(surf) != 0) return;
  const SDL_PixelFormat* f = surf->format;
  for (int y = 0; y < surf->h; ++y) {
    auto* row = static_cast<uint8_t*>(surf->pixels) + y * surf->pitch;
    for (int x = 0; x < surf->w; ++x) {
      Uint32* px = reinterpret_cast<Uint32*>(row + x * f->BytesPerPixel);
      Uint8 r = 0, g = 0, b = 0, a = 0;
      SDL_GetRGBA(*px, f, &r, &g, &b, &a);
      const auto l = static_cast<Uint8>(std::lround((0.299 * r + 0.587 * g + 0.114 * b) * 0.85));
      *px = SDL_MapRGBA(f, l, l, l, a);
    }
  }
  SDL_UnlockSurface(surf);
}

eng::Color Greyed(const eng::Color& c) {
  const float l = (0.299f * c.r + 0.587f * c.g + 0.114f * c.b) * 0.85f;
  return {l, l, l, c.a};
}

// True when every pixel has full alpha.
bool IsOpaque(SDL_Surface* surf) {
  if (!surf->format->Amask) return true;
  if (surf->format->BytesPerPixel != 4 || SDL_LockSurface(surf) != 0) return false;
  bool opaque = true;
  const uint32_t amask = surf->format->Amask;
  for (int y = 0; y < surf->h && opaque; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surf->pixels) + y * surf->pitch);
    for (int x = 0; x < surf->w; ++x)
      if ((row[x] & amask) != amask) {
        opaque = false;
        break;
      }
  }
  SDL_UnlockSurface(surf);
  return opaque;
}

// The bounds of the pixels that are not fully transparent (all of them
// without alpha); empty when none is.
PixelBox InkedBounds(SDL_Surface* surf) {
  if (!surf->format->Amask) return {0, 0, surf->w, surf->h};
  if (surf->format->BytesPerPixel != 4 || SDL_LockSurface(surf) != 0) return {0, 0, surf->w, surf->h};
  PixelBox b{surf->w, surf->h, 0, 0};
  const uint32_t amask = surf->format->Amask;
  for (int y = 0; y < surf->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surf->pixels) + y * surf->pitch);
    for (int x = 0; x < surf->w; ++x)
      if (row[x] & amask) {
        b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x + 1);
        b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y + 1);
      }
  }
  SDL_UnlockSurface(surf);
  return b.empty() ? PixelBox{} : b;
}

// A side of `px` pixels rounded down to a whole step (to one pixel when it
// is smaller than a step), within the cap.
int StepDown(float px) {
  const int whole = std::max(1, static_cast<int>(std::floor(px + 0.01f)));
  const int stepped = whole >= kSizeStep ? whole / kSizeStep * kSizeStep : whole;
  return std::min(stepped, kMaxPictureSide);
}

// The GL_RENDERER of an OpenGL renderer that runs on the processor (Mesa's
// llvmpipe and softpipe), else empty.
std::string RasterisingGL(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string_view(info.name).rfind("opengl", 0) != 0) return {};
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  if (!name) return {};
  const std::string text(reinterpret_cast<const char*>(name));
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer"})
    if (text.find(soft) != std::string::npos) return text;
  return {};
}

// SDL opens the X input method under the user's locale, and Xlib then parses
// that locale's whole Compose table (about 40 ms for en_US.UTF-8) for text
// input the game never takes. The locale is set to "C" for that one call
// only; the environment is put back before anything else runs or is started.
bool InitVideoWithoutComposeTables() {
  const char* old = std::getenv("LC_ALL");
  const std::string saved = old ? old : "";
  setenv("LC_ALL", "C", 1);
  const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (old) setenv("LC_ALL", saved.c_str(), 1);
  else unsetenv("LC_ALL");
  return ok;
}

// OpenGL is worth trying only with a graphics processor: without one Mesa
// rasterises on the processor, and loading it just to find that out leaves
// its driver and threads in the process after we fall back. A GPU that Mesa
// or a vendor driver can use shows as a DRM render node.
bool MayHaveGpu() {
  if (const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE"); soft && *soft && std::string_view(soft) != "0")
    return false;
  for (int node = 128; node < 136; ++node)
    if (access(("/dev/dri/renderD" + std::to_string(node)).c_str(), R_OK | W_OK) == 0) return true;
  return false;
}

int WrappedAlign(eng::TextAlign a) {
  switch (a) {
    case eng::TextAlign::Left:
      return TTF_WRAPPED_ALIGN_LEFT;
    case eng::TextAlign::Right:
      return TTF_WRAPPED_ALIGN_RIGHT;
    case eng::TextAlign::Center:
      break;
  }
  return TTF_WRAPPED_ALIGN_CENTER;
}

SDL_RendererFlip Flip(bool x, bool y) {
  return static_cast<SDL_RendererFlip>((x ? SDL_FLIP_HORIZONTAL : 0) | (y ? SDL_FLIP_VERTICAL : 0));
}

}  // namespace

void SdlBackend::TextureDeleter::operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
void SdlBackend::FontDeleter::operator()(TTF_Font* f) const { TTF_CloseFont(f); }

SdlBackend::SdlBackend(Options options)
    : options_(std::move(options)),
      pictures_(std::max<size_t>(1, options_.textureCacheLimit)),
      turned_(std::max<size_t>(1, options_.turnedCacheLimit), options_.turnedCachePixels),
      sliced_(std::max<size_t>(1, options_.textureCacheLimit)),
      texts_(std::max<size_t>(1, options_.textCacheLimit)) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // Touches arrive as fingers; a mouse must not turn into a second finger.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // When drawing in software, hand the window system only the changed parts
  // of the picture; the texture route would upload the whole of it each time.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  const int w = std::max(1, options_.width), h = std::max(1, options_.height);

  if (options_.offscreenSurface) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
      error_ = std::string("SDL events: ") + SDL_GetError();
      return;
    }
    eventsInit_ = true;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    keepsPicture_ = true;
    preRotate_ = options_.preRotate;
    if (!renderer_) {
      error_ = std::string("software renderer: ") + SDL_GetError();
      return;
    }
    OpenFont();
  } else if (!options_.deferWindow && !OpenWindow()) {
    return;
  }
  lastCounter_ = lastPresent_ = SDL_GetPerformanceCounter();
}

void SdlBackend::OpenFont() {
  if (!ttfInit_ && TTF_Init() == 0) {
    ttfInit_ = true;
    bool found = false;
    fontData_ = ReadFile(kBoldFont, found);
    if (!found) fontData_ = ReadFile(kRegularFont, found);
  }
}

bool SdlBackend::OpenWindow() {
  if (window_ || surface_) return error_.empty();
  // The font too waits for the window: a look ahead before it needs none.
  OpenFont();
  if (!InitVideoWithoutComposeTables()) {
    error_ = std::string("SDL video: ") + SDL_GetError();
    return false;
  }
  videoInit_ = true;
  const int w = std::max(1, options_.width), h = std::max(1, options_.height);
  // Asking for OpenGL up front spares SDL making the window a second time
  // for the renderer.
  const bool tryGl = !options_.softwareRenderer && MayHaveGpu();
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (tryGl ? SDL_WINDOW_OPENGL : 0) |
                       (options_.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  window_ = SDL_CreateWindow("Facet", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window_) {
    error_ = std::string("window: ") + SDL_GetError();
    return false;
  }
  if (tryGl) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) {
      log_.Line(std::string("video: using the software renderer (no accelerated one: ") + SDL_GetError() + ")");
    } else if (const std::string gl = RasterisingGL(renderer_); !gl.empty()) {
      // OpenGL emulated on the processor redraws the whole window every
      // frame; our own software path redraws only what changed.
      // Information, not a fault: the game runs as well this way.
      log_.Line("video: using the software renderer, which redraws only what changes (OpenGL here runs on the "
                "processor: " + gl + ")");
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
  }
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error_ = std::string("renderer: ") + SDL_GetError();
    return false;
  }
  wait_.Attach(window_);
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    // The software renderer draws into the window's own surface, which
    // keeps the last picture; it reports vsync but does not wait for it.
    keepsPicture_ = std::string_view(info.name) == "software";
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && !keepsPicture_;
  }
  // A GPU turns a texture as it copies it, for nothing; the software
  // renderer builds a turned copy each time.
  preRotate_ = options_.preRotate && keepsPicture_;
  return true;
}

void SdlBackend::LookAhead(const eng::DrawList& list) {
  if (rasterers_.empty()) PrepareMissing(list, drawArea());
}

SdlBackend::~SdlBackend() {
  ForgetTextures();
  faces_.clear();
  if (ttfInit_) TTF_Quit();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (surface_) SDL_FreeSurface(surface_);
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (eventsInit_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void SdlBackend::ForgetTextures() {
  pictures_.Clear();
  sliced_.Clear();
  turned_.Clear();
  texts_.Clear();
  glow_.reset();
}

// ---- viewport and input -----------------------------------------------------

SdlBackend::Viewport SdlBackend::LetterboxViewport(int outputWidth, int outputHeight) {
  const int ow = std::max(1, outputWidth), oh = std::max(1, outputHeight);
  Viewport v;
  if (static_cast<int64_t>(ow) * kShapeH > static_cast<int64_t>(oh) * kShapeW) {  // wider: bars left and right
    v.h = oh;
    v.w = std::max(1, static_cast<int>(std::lround(static_cast<double>(oh) * kShapeW / kShapeH)));
  } else {  // taller: bars above and below
    v.w = ow;
    v.h = std::max(1, static_cast<int>(std::lround(static_cast<double>(ow) * kShapeH / kShapeW)));
  }
  v.x = (ow - v.w) / 2;
  v.y = (oh - v.h) / 2;
  return v;
}

SdlBackend::Viewport SdlBackend::viewport() const {
  int w = options_.width, h = options_.height;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
  return LetterboxViewport(w, h);
}

SdlBackend::DrawArea SdlBackend::StageArea(int outputWidth, int outputHeight) {
  const Viewport play = LetterboxViewport(outputWidth, outputHeight);
  const int oh = std::max(1, outputHeight);
  // The play backgrounds are drawn to cover this shape; taller than that the
  // rest stays black.
  const int tallest = static_cast<int>(std::lround(static_cast<double>(play.w) * kTallestH / kTallestW));
  const int h = std::clamp(tallest, play.h, std::max(play.h, oh));
  const int y = std::max(0, (oh - h) / 2);
  return {play.x, y, play.w, h, play.y - y, play.h};
}

SdlBackend::DrawArea SdlBackend::drawArea() const {
  int w = options_.width, h = options_.height;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
  return StageArea(w, h);
}

eng::Vec2 SdlBackend::MouseToViewport(int x, int y) const {
  float sx = 1, sy = 1;
  if (window_ && renderer_) {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (ww > 0 && wh > 0) {
      sx = static_cast<float>(ow) / static_cast<float>(ww);
      sy = static_cast<float>(oh) / static_cast<float>(wh);
    }
  }
  const Viewport v = viewport();
  return {static_cast<float>(x) * sx - static_cast<float>(v.x), static_cast<float>(y) * sy - static_cast<float>(v.y)};
}

eng::Vec2 SdlBackend::FingerToViewport(float x, float y) const {
  int ow = options_.width, oh = options_.height;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  const Viewport v = viewport();
  return {x * static_cast<float>(ow) - static_cast<float>(v.x), y * static_cast<float>(oh) - static_cast<float>(v.y)};
}

void SdlBackend::HandleEvent(const SDL_Event& e, eng::InputState& input) {
  switch (e.type) {
    case SDL_QUIT:
      input.quit = true;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          input.quit = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          input.focusLost = true;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          input.minimized = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
          input.minimized = false;
          redrawNeeded_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          redrawNeeded_ = true;
          break;
        default:
          break;
      }
      break;
    // A phone sends the app to the background instead of minimising it.
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      input.focusLost = true;
      input.minimized = true;
      break;
    case SDL_RENDER_DEVICE_RESET:  // every texture is gone
      ForgetTextures();
      redrawNeeded_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
      redrawNeeded_ = true;
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      input.minimized = false;
      redrawNeeded_ = true;
      break;
    case SDL_KEYDOWN:
      if (!e.key.repeat &&
          (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK))
        input.backPressed = true;
      break;
    // SDL repeats every touch as a mouse event from SDL_TOUCH_MOUSEID; the
    // finger events already tell, so those copies are dropped.
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (owner_ != PointerOwner::None) break;
      owner_ = PointerOwner::Mouse;
      input.pointerPressed = input.pointerHeld = true;
      input.pointerPosition = MouseToViewport(e.button.x, e.button.y);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || owner_ == PointerOwner::Finger) break;
      input.pointerPosition = MouseToViewport(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (owner_ != PointerOwner::Mouse) break;
      owner_ = PointerOwner::None;
      input.pointerReleased = true;
      input.pointerHeld = false;
      input.pointerPosition = MouseToViewport(e.button.x, e.button.y);
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // SDL's y is positive away from the player, unless the system flips it.
      const float steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
      input.wheelSteps += steps;
      break;
    }
    case SDL_FINGERDOWN:
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || owner_ != PointerOwner::None) break;
      owner_ = PointerOwner::Finger;
      finger_ = e.tfinger.fingerId;
      input.pointerPressed = input.pointerHeld = true;
      input.pointerPosition = FingerToViewport(e.tfinger.x, e.tfinger.y);
      break;
    case SDL_FINGERMOTION:
      if (owner_ != PointerOwner::Finger || e.tfinger.fingerId != finger_) break;
      input.pointerPosition = FingerToViewport(e.tfinger.x, e.tfinger.y);
      break;
    case SDL_FINGERUP:
      if (owner_ != PointerOwner::Finger || e.tfinger.fingerId != finger_) break;
      owner_ = PointerOwner::None;
      input.pointerReleased = true;
      input.pointerHeld = false;
      input.pointerPosition = FingerToViewport(e.tfinger.x, e.tfinger.y);
      break;
    default:
      break;
  }
  if (audio_ && input.minimized != audioPaused_) {
    audioPaused_ = input.minimized;
    audio_->SetPaused(audioPaused_);
  }
}

namespace {
// Frames at the full rate after the last change: a change often brings
// another a frame later (a task that answers it).
constexpr int kStillFrames = 2;
// Then a step a second, or sooner for a change the engine knows of (a
// clip's next key, a timed task, a countdown's Engine::WakeWithin; with the
// game clock stopped, none): the step is the net for a behaviour that did
// not say.
constexpr int kRestStepMs = 1000;
constexpr int kFrameMs = 1000 / 60;
// The longest frame time the game sees beyond a sleep we chose: a stall
// (a dragged window, a debugger) must not throw everything far ahead.
constexpr double kMaxLateSeconds = 0.1;

// This thread's processor time, for --frame-stats.
int64_t ThreadNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}
}  // namespace

void SdlBackend::PollInput(eng::InputState& input) {
  if (options_.frameStats) {
    pollStart_ = ThreadNs();
    if (renderStart_ != 0) stats_.renderNs += pollStart_ - renderStart_;
  }
  PollEvents(input);
  if (options_.frameStats) pollEnd_ = ThreadNs();
}

void SdlBackend::DrainEvents(eng::InputState& input) {
  // One pump, then SDL's queue: SDL_PollEvent would pump again for each.
  SDL_PumpEvents();
  lastPump_ = SDL_GetPerformanceCounter();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) HandleEvent(e, input);
}

void SdlBackend::PollEvents(eng::InputState& input) {
  bool quiet = false;  // this call slept and nothing came
  plannedWait_ = 0;
  wokeForChange_ = false;
  // An unchanged screen sleeps until something happens or the next step is
  // due: while no clip moves, after two frames a step a second, never past
  // the next change the engine knows of. The scaled clock absorbs the longer
  // steps and input still wakes at once. A renderer without vsync is held
  // to about 60 frames.
  if (!surface_) {
    const uint64_t freq = SDL_GetPerformanceFrequency();
    const uint64_t frame = freq / 60;
    if (lastUnchanged_) {
      int wait = !lastInMotion_ && unchangedFrames_ >= kStillFrames ? kRestStepMs : kFrameMs;
      // Woken for a change the engine knows of, no sooner than a frame.
      const bool forChange = lastUntilChange_ < static_cast<double>(wait) / 1000;
      if (forChange) wait = std::max(kFrameMs, static_cast<int>(std::ceil(lastUntilChange_ * 1000)));
      plannedWait_ = static_cast<double>(wait) / 1000;
      quiet = wait_.Wait(wait);
      wokeForChange_ = quiet && forChange;
    } else if (!vsync_ && hasFrame_) {  // the first picture goes up at once
      const uint64_t deadline = lastPresent_ + frame;
      for (uint64_t now = SDL_GetPerformanceCounter(); now < deadline; now = SDL_GetPerformanceCounter()) {
        const int ms = static_cast<int>((deadline - now) * 1000 / freq);
        if (ms <= 0) break;
        quiet = wait_.Wait(ms);
        if (!quiet) DrainEvents(input);
      }
    }
  }
  // Polled and nothing came: nothing to pump either, but SDL turns a
  // termination signal into a quit only in a pump (and the signal may wake
  // another thread, not this poll), so one comes at least every rest step.
  const uint64_t now = SDL_GetPerformanceCounter();
  if (!quiet || !wait_.polling() || now - lastPump_ >= SDL_GetPerformanceFrequency() * kRestStepMs / 1000)
    DrainEvents(input);
  const Viewport v = viewport();
  input.screenWidth = v.w;
  input.screenHeight = v.h;
}

double SdlBackend::FrameDelta() {
  if (options_.fixedStep > 0) return options_.fixedStep;
  const uint64_t now = SDL_GetPerformanceCounter();
  const double d = static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
  lastCounter_ = now;
  // A sleep we chose is game time that passed, however long; only lateness
  // beyond it is cut.
  return std::clamp(d, 0.0, plannedWait_ + kMaxLateSeconds);
}

// ---- pictures and text ------------------------------------------------------

const SdlBackend::PictureSource* SdlBackend::Source(const std::string& picture) {
  auto it = sources_.find(picture);
  if (it == sources_.end()) {
    PictureSource src;
    if (!eng::Resources::IsSafePath(picture)) {
      log_.Line("picture name refused: \"" + picture + "\"");
    } else {
      const std::string path = options_.assetsDir + "/art/" + picture + ".svg";
      bool found = false;
      src.svg = ReadFile(path, found);
      if (!found) {
        log_.Line("picture \"" + picture + "\" is missing (" + path + ")");
      } else if (!SvgSize(src.svg, src.x, src.y, src.width, src.height)) {
        log_.Line("picture \"" + picture + "\" has no size (" + path + ")");
      } else {
        src.ok = true;
      }
    }
    if (!src.ok) src.svg.clear();
    it = sources_.emplace(picture, std::move(src)).first;
  }
  return it->second.ok ? &it->second : nullptr;
}

SdlBackend::Image* SdlBackend::Picture(const std::string& picture, float pixelWidth, float pixelHeight, bool greyed,
                                       bool keepRaster) {
  const PictureSource* src = Source(picture);
  if (!src) return nullptr;
  // Never larger than shown: each side is rounded down to a step of a few
  // pixels, so a scale animation reuses a handful of sizes, and the art is
  // stretched to fill it (a 16 by 16 picture on a wide strip is rasterised as
  // the strip, not as a square the size of its long side).
  int w = StepDown(pixelWidth), h = StepDown(pixelHeight);
  // A picture at rest usually covers whole pixels: rasterise it at exactly
  // that size, so it is copied one to one (sharper, and safe to redraw in
  // parts). Fractional sizes come from animations and share stepped sizes.
  const float wholeW = std::round(pixelWidth), wholeH = std::round(pixelHeight);
  const bool whole = std::fabs(pixelWidth - wholeW) < 0.01f && std::fabs(pixelHeight - wholeH) < 0.01f &&
                     wholeW >= 1 && wholeH >= 1 && wholeW <= kMaxPictureSide && wholeH <= kMaxPictureSide;
  if (whole) {
    w = static_cast<int>(wholeW);
    h = static_cast<int>(wholeH);
  }
  const PictureKey key{src, w, h, 0, greyed ? kGreyedLook : uint8_t{0}};
  Image* hit = pictures_.Find(key);
  if (hit && (!keepRaster || hit->raster)) return hit;
  if (collecting_) {  // a look ahead: only note what is missing
    if (std::none_of(jobs_.begin(), jobs_.end(), [&](const RasterJob& j) { return j.key == key; }))
      jobs_.push_back({key, &src->svg, w, h});
    return nullptr;
  }
  if (hit) {
    // Drawn upright so far, now turned too: its texture stays, the raster
    // it was made from is made again once and kept.
    SDL_Surface* surf = rasterers_.empty() ? nullptr : TakePrepared(key);
    if (!surf) surf = RasteriseSvg(src->svg, w, h);
    ++rasterised_;
    surf = ToArgb(surf);
    if (!surf) {
      if (reported_.insert(picture).second)
        log_.Line("picture \"" + picture + "\" could not be rasterised again: " + SDL_GetError());
      return hit;
    }
    if (greyed) Desaturate(surf);
    hit->raster.reset(surf);
    return hit;
  }

  // The rasteriser itself draws at the size, the picture's user units mapped
  // onto exactly w by h pixels even where that bends the aspect a little (a
  // frame band one cell long): an edge of the art then falls on a pixel
  // edge. Stretching a raster afterwards, or rasterising at a size the art
  // does not fill, leaves half-covered rows and columns at the edges, and two
  // pieces side by side show a dark seam between them.
  SDL_Surface* surf = rasterers_.empty() ? nullptr : TakePrepared(key);
  if (!surf) surf = RasteriseSvg(src->svg, w, h);
  ++rasterised_;
  Image img = Rasterise(picture, surf, greyed, keepRaster);
  if (!img.texture) return nullptr;
  return &pictures_.Insert(key, std::move(img));
}

SdlBackend::Image* SdlBackend::TurnedPicture(const PictureSource& src, const std::string& picture, int w, int h,
                                             int turn, bool flipX, bool flipY) {
  if (collecting_) return nullptr;  // made when the frame is measured
  const PictureKey key{&src, w, h, turn,
                       static_cast<uint8_t>((flipX ? kFlipXLook : 0) | (flipY ? kFlipYLook : 0))};
  if (Image* hit = turned_.Find(key)) return hit;
  // Turned from the upright raster at the same size, made and cached as for
  // drawing upright: one rasterisation of the art serves every degree.
  Image* upright = Picture(picture, static_cast<float>(w), static_cast<float>(h), false, true);
  if (!upright || !upright->raster) return nullptr;  // missing, broken or left to the look ahead
  SDL_Surface* surf = TurnRaster(upright->raster.get(), turn, flipX, flipY);
  if (!surf && reported_.insert(picture).second)
    log_.Line("picture \"" + picture + "\" could not be turned: " + SDL_GetError());
  Image img = Rasterise(picture, surf, false);
  if (!img.texture) return nullptr;
  const size_t pixels = static_cast<size_t>(img.w) * static_cast<size_t>(img.h);
  return &turned_.Insert(key, std::move(img), pixels);
}

SdlBackend::Image SdlBackend::Rasterise(const std::string& picture, SDL_Surface* surf, bool greyed, bool keepRaster) {
  surf = ToArgb(surf);
  if (surf && greyed) Desaturate(surf);
  SDL_Texture* tex = nullptr;
  Image img;
  if (surf && keepsPicture_ && surf->format->format == SDL_PIXELFORMAT_ARGB8888) {
    // A streaming texture of the software renderer is a plain surface whose
    // pixels SDL_LockTexture hands out without a copy.
    tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, surf->w, surf->h);
    if (tex && SDL_UpdateTexture(tex, nullptr, surf->pixels, surf->pitch) == 0) {
      img.direct = true;
    } else if (tex) {
      SDL_DestroyTexture(tex);
      tex = nullptr;
    }
  }
  if (surf && !tex) tex = SDL_CreateTextureFromSurface(renderer_, surf);
  if (surf) {
    img.w = surf->w;
    img.h = surf->h;
    img.opaque = IsOpaque(surf);
    img.inked = img.opaque ? PixelBox{0, 0, surf->w, surf->h} : InkedBounds(surf);
    if (keepRaster && tex && surf->format->format == SDL_PIXELFORMAT_ARGB8888)
      img.raster.reset(surf);
    else
      SDL_FreeSurface(surf);
  }
  if (!tex) {
    if (reported_.insert(picture).second)
      log_.Line("picture \"" + picture + "\" could not be drawn: " + SDL_GetError());
    return {};
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  img.texture.reset(tex);
  return img;
}

bool SdlBackend::CopyDirect(const Image& img, const SDL_Rect& at, const eng::Color& color) {
  if (!img.direct || at.w != img.w || at.h != img.h) return false;
  if (Channel(color.r) != 255 || Channel(color.g) != 255 || Channel(color.b) != 255 || Channel(color.a) != 255)
    return false;
  SDL_Surface* target = surface_ ? surface_ : (window_ ? SDL_GetWindowSurface(window_) : nullptr);
  if (!target || (target->format->format != SDL_PIXELFORMAT_ARGB8888 &&
                  target->format->format != SDL_PIXELFORMAT_RGB888))
    return false;
  float scaleX = 1, scaleY = 1;
  SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
  if (scaleX != 1 || scaleY != 1) return false;
  SDL_Rect view;
  SDL_RenderGetViewport(renderer_, &view);
  // Target pixels: the copy, cut to the viewport, the clip and the target.
  SDL_Rect to{view.x + at.x, view.y + at.y, at.w, at.h};
  SDL_Rect bound{view.x, view.y, view.w, view.h};
  if (SDL_RenderIsClipEnabled(renderer_)) {
    SDL_Rect clip;
    SDL_RenderGetClipRect(renderer_, &clip);
    clip.x += view.x;
    clip.y += view.y;
    SDL_Rect both;
    if (!SDL_IntersectRect(&bound, &clip, &both)) return true;  // nothing of it shows
    bound = both;
  }
  const SDL_Rect whole{0, 0, target->w, target->h};
  SDL_Rect cut;
  if (!SDL_IntersectRect(&to, &bound, &cut) || !SDL_IntersectRect(&cut, &whole, &cut)) return true;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(img.texture.get(), nullptr, &pixels, &pitch) != 0) return false;
  // What SDL has queued so far lies under this copy.
  SDL_RenderFlush(renderer_);
  const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pixels) +
                                                      (cut.y - to.y) * pitch + (cut.x - to.x) * 4);
  auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) + cut.y * target->pitch + cut.x * 4);
  if (img.opaque)
    blend::Copy(src, pitch, dst, target->pitch, cut.w, cut.h);
  else
    blend::Over(src, pitch, dst, target->pitch, cut.w, cut.h);
  SDL_UnlockTexture(img.texture.get());
  return true;
}

size_t SdlBackend::PictureKeyHash::operator()(const PictureKey& k) const {
  size_t h = std::hash<const void*>{}(k.source);
  for (const int v : {k.w, k.h, k.turn, static_cast<int>(k.look)})
    h ^= std::hash<int>{}(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

int SdlBackend::TurnStep(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  const auto whole = static_cast<long long>(std::llround(std::fmod(degrees, 360.0)));
  return static_cast<int>(((whole % 360) + 360) % 360);
}

SdlBackend::Image* SdlBackend::SlicedPicture(const std::string& picture, const eng::SliceBorder& slice,
                                             const sliced::Axis& x, const sliced::Axis& y, bool greyed) {
  if (collecting_) return nullptr;  // made when the frame is measured
  const PictureSource* src = Source(picture);
  if (!src) return nullptr;
  std::string key = picture + "|slice|";
  for (float b : {slice.left, slice.top, slice.right, slice.bottom}) key += std::to_string(b) + ',';
  for (const sliced::Axis* a : {&x, &y})
    key += '|' + std::to_string(a->raster[0]) + ',' + std::to_string(a->raster[1]) + ',' + std::to_string(a->raster[2]);
  if (greyed) key += "|grey";
  if (Image* hit = sliced_.Find(key)) return hit;
  Image img = Rasterise(picture, sliced::Rasterise(src->svg, x, y), greyed);
  if (!img.texture) return nullptr;
  // The middles are stretched from strips of art that is the same along the
  // stretch: taking the nearest pixel keeps it exact, so a part redrawn under
  // a clip matches the whole, and blends no neighbouring piece in.
  SDL_SetTextureScaleMode(img.texture.get(), SDL_ScaleModeNearest);
  return &sliced_.Insert(key, std::move(img));
}

size_t SdlBackend::cachedPicturePixels() const {
  size_t pixels = 0;
  auto add = [&](const Image& img) { pixels += static_cast<size_t>(img.w) * static_cast<size_t>(img.h); };
  pictures_.ForEach(add);
  sliced_.ForEach(add);
  return pixels;
}

TTF_Font* SdlBackend::Font(int pixelSize, int outline, bool forDigits) {
  if (fontData_.empty()) {
    if (!fontReported_) {
      fontReported_ = true;
      log_.Line(std::string("text: no font at ") + kBoldFont + " or " + kRegularFont + "; text is not drawn");
    }
    return nullptr;
  }
  FontFace* face = nullptr;
  for (FontFace& f : faces_)
    if (f.size == pixelSize && f.outline == outline) face = &f;
  if (face) {
    face->used = ++faceClock_;
    WarmDigits(*face, forDigits);
    return face->font.get();
  }
  if (faces_.size() < kMaxFaces) {
    SDL_RWops* rw = SDL_RWFromConstMem(fontData_.data(), static_cast<int>(fontData_.size()));
    TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!font) {
      if (!fontReported_) {
        fontReported_ = true;
        log_.Line(std::string("text: font could not be opened: ") + TTF_GetError());
      }
      return nullptr;
    }
    face = &faces_.emplace_back(FontFace{FontPtr(font), pixelSize, 0, 0});
  } else {
    // Beyond a few faces (about 190 kB each) the one unused longest is set
    // to the new size.
    face = &*std::min_element(faces_.begin(), faces_.end(),
                              [](const FontFace& a, const FontFace& b) { return a.used < b.used; });
    if (TTF_SetFontSize(face->font.get(), pixelSize) != 0) {
      if (!fontReported_) {
        fontReported_ = true;
        log_.Line("text: font could not be set to " + std::to_string(pixelSize) + " px: " + TTF_GetError());
      }
      face->size = -1;  // matches no request
      return nullptr;
    }
    face->size = pixelSize;
    face->digits = false;
  }
  if (face->outline != outline) {
    TTF_SetFontOutline(face->font.get(), outline);
    face->outline = outline;
    face->digits = false;
  }
  face->used = ++faceClock_;
  WarmDigits(*face, forDigits);
  return face->font.get();
}

void SdlBackend::WarmDigits(FontFace& face, bool forDigits) {
  // A counter brings its digits one new one at a time, each loaded (hinted,
  // and stroked for an outline) in some later frame: the first number a
  // face draws loads them all.
  if (!forDigits || face.digits) return;
  face.digits = true;
  constexpr SDL_Color kAny{255, 255, 255, 255};
  if (SDL_Surface* digits = TTF_RenderUTF8_Blended(face.font.get(), "0123456789", kAny)) SDL_FreeSurface(digits);
}

SDL_Point SdlBackend::TextSize(const std::string& text, int pixelSize, bool outline) {
  const Image* img = Text(text, pixelSize, eng::Color{}, outline, eng::TextAlign::Center);
  return img ? SDL_Point{img->w, img->h} : SDL_Point{0, 0};
}

SdlBackend::Image* SdlBackend::Text(const std::string& text, int pixelSize, const eng::Color& color, bool outline,
                                    eng::TextAlign align) {
  if (collecting_) return nullptr;  // made when the frame is measured
  const SDL_Color fillColor{Channel(color.r), Channel(color.g), Channel(color.b), 255};
  std::string key = text;
  key += '\x1f';
  key += std::to_string(pixelSize) + '|' + std::to_string(fillColor.r) + ',' + std::to_string(fillColor.g) + ',' +
         std::to_string(fillColor.b) + '|' + (outline ? 'o' : '-') + std::to_string(static_cast<int>(align));
  if (Image* hit = texts_.Find(key)) return hit;

  const bool digits = text.find_first_of("0123456789") != std::string::npos;
  TTF_Font* fill = Font(pixelSize, 0, digits);
  if (!fill) return nullptr;
  TTF_SetFontWrappedAlign(fill, WrappedAlign(align));
  SDL_Surface* surf = TTF_RenderUTF8_Blended_Wrapped(fill, text.c_str(), fillColor, 0);
  if (surf && outline) {
    const int thickness = std::max(1, static_cast<int>(std::lround(pixelSize / 14.0)));
    TTF_Font* outer = Font(pixelSize, thickness, digits);
    if (outer) {
      TTF_SetFontWrappedAlign(outer, WrappedAlign(align));
      if (SDL_Surface* back = TTF_RenderUTF8_Blended_Wrapped(outer, text.c_str(), kOutlineColor, 0)) {
        SDL_Rect at{thickness, thickness, surf->w, surf->h};
        SDL_SetSurfaceBlendMode(surf, SDL_BLENDMODE_BLEND);
        SDL_BlitSurface(surf, nullptr, back, &at);
        SDL_FreeSurface(surf);
        surf = back;
      }
    }
  }
  if (!surf) {
    if (reported_.insert("text:" + text).second) log_.Line("text \"" + text + "\" could not be drawn: " + TTF_GetError());
    return nullptr;
  }
  SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surf);
  Image img;
  img.w = surf->w;
  img.h = surf->h;
  SDL_FreeSurface(surf);
  if (!tex) return nullptr;
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  img.texture.reset(tex);
  return &texts_.Insert(key, std::move(img));
}

SDL_Texture* SdlBackend::Glow() {
  if (glow_) return glow_.get();
  std::vector<Uint32> pixels(static_cast<size_t>(kGlowSide) * kGlowSide);
  const float c = (kGlowSide - 1) / 2.0f;
  for (int y = 0; y < kGlowSide; ++y)
    for (int x = 0; x < kGlowSide; ++x) {
      const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c) / (kGlowSide / 2.0f);
      const float t = std::clamp(1.0f - d, 0.0f, 1.0f);
      const auto a = static_cast<Uint32>(std::lround(t * t * 255.0f));
      pixels[static_cast<size_t>(y) * kGlowSide + static_cast<size_t>(x)] = (a << 24) | 0xFFFFFFu;
    }
  SDL_Texture* tex =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kGlowSide, kGlowSide);
  if (!tex) return nullptr;
  SDL_UpdateTexture(tex, nullptr, pixels.data(), kGlowSide * 4);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_ADD);
  glow_.reset(tex);
  return tex;
}

// ---- drawing ----------------------------------------------------------------

namespace {

// Pixels around a drawn rectangle that linear filtering may still touch.
constexpr float kBoxMargin = 2;

PixelBox BoxAround(float x0, float y0, float x1, float y1, const SdlBackend::DrawArea& vp, bool cuttable = false) {
  PixelBox b{static_cast<int>(std::floor(x0 - kBoxMargin)), static_cast<int>(std::floor(y0 - kBoxMargin)),
             static_cast<int>(std::ceil(x1 + kBoxMargin)), static_cast<int>(std::ceil(y1 + kBoxMargin)), cuttable};
  b.x0 = std::max(b.x0, 0), b.y0 = std::max(b.y0, 0);
  b.x1 = std::min(b.x1, vp.w), b.y1 = std::min(b.y1, vp.h);
  return b.empty() ? PixelBox{} : b;
}

PixelBox BoxAround(const SDL_FRect& r, const SdlBackend::DrawArea& vp, bool cuttable = false) {
  return BoxAround(r.x, r.y, r.x + r.w, r.y + r.h, vp, cuttable);
}

// Cuts the span [at, at + len) to [lo, hi).
void Narrow(int& at, int& len, int lo, int hi) {
  const int a = std::max(at, lo), b = std::min(at + len, hi);
  at = a;
  len = b - a;
}

// What a one-to-one copy of a raster to `at` can change: its inked pixels,
// no filter reaching past them; it can be redrawn in parts.
PixelBox CopyBox(const SDL_Rect& at, const PixelBox& inked, const SdlBackend::DrawArea& vp) {
  PixelBox b{std::max(0, at.x + inked.x0), std::max(0, at.y + inked.y0), std::min(vp.w, at.x + inked.x1),
             std::min(vp.h, at.y + inked.y1), true};
  return inked.empty() || b.empty() ? PixelBox{} : b;
}

// A copy of the whole raster to whole pixels of the same size.
bool OneToOne(const SDL_FRect& r, int w, int h) {
  return r.x == std::floor(r.x) && r.y == std::floor(r.y) && r.w == static_cast<float>(w) &&
         r.h == static_cast<float>(h);
}

}  // namespace

void SdlBackend::PlaceClips(const eng::DrawList& list, const DrawArea& vp) {
  const float ppu = static_cast<float>(vp.playH) / (2.0f * std::max(1e-4f, list.orthographicSize));
  const float cy = static_cast<float>(vp.playY) + static_cast<float>(vp.playH) / 2;
  auto px = [&](float x) { return static_cast<int>(std::lround((x - list.cameraPosition.x) * ppu + static_cast<float>(vp.w) / 2)); };
  auto py = [&](float y) { return static_cast<int>(std::lround(cy - (y - list.cameraPosition.y) * ppu)); };
  clipRects_.resize(list.clips.size());
  clipBounds_.assign(list.clips.size(), PixelBox{});
  for (size_t i = 0; i < list.clips.size(); ++i) {
    clipRects_[i].clear();
    for (const eng::WorldBox& b : list.clips[i]) {
      // Both edges rounded alike: boxes that meet in the world meet on screen,
      // with neither a gap nor a doubly drawn line between them.
      const PixelBox p{std::max(0, px(b.x0)), std::max(0, py(b.y1)), std::min(vp.w, px(b.x1)), std::min(vp.h, py(b.y0))};
      if (p.empty()) continue;
      clipRects_[i].push_back({p.x0, p.y0, p.x1 - p.x0, p.y1 - p.y0});
      clipBounds_[i] = Union(clipBounds_[i], p);
    }
  }
}

PixelBox SdlBackend::DrawWorldItem(const eng::WorldItem& item, const eng::DrawList& list, const DrawArea& vp,
                                   bool draw) {
  look_ = {};
  if (item.clip < 0) return DrawUnclipped(item, list, vp, draw);
  if (static_cast<size_t>(item.clip) >= clipRects_.size()) return {};
  const PixelBox bounds = clipBounds_[static_cast<size_t>(item.clip)];
  PixelBox box = DrawUnclipped(item, list, vp, false);
  look_.clip = item.clip;
  box = {std::max(box.x0, bounds.x0), std::max(box.y0, bounds.y0), std::min(box.x1, bounds.x1),
         std::min(box.y1, bounds.y1), box.cuttable};
  if (box.empty()) return {};
  if (!draw) return box;
  // One pass per box of the shape, each under the box cut to the region
  // being redrawn; the boxes do not overlap, so no pixel is drawn twice.
  for (const SDL_Rect& r : clipRects_[static_cast<size_t>(item.clip)]) {
    const PixelBox cut{std::max(r.x, region_.x0), std::max(r.y, region_.y0), std::min(r.x + r.w, region_.x1),
                       std::min(r.y + r.h, region_.y1)};
    if (cut.empty() || !cut.Intersects(box)) continue;
    const SDL_Rect clip{cut.x0, cut.y0, cut.x1 - cut.x0, cut.y1 - cut.y0};
    SDL_RenderSetClipRect(renderer_, &clip);
    DrawUnclipped(item, list, vp, true);
  }
  const SDL_Rect whole{region_.x0, region_.y0, region_.x1 - region_.x0, region_.y1 - region_.y0};
  SDL_RenderSetClipRect(renderer_, &whole);
  return box;
}

void SdlBackend::NoteLook(const PictureKey& raster, const SDL_Rect& at, const eng::Color& color) {
  look_ = {raster, -1, at.x, at.y, at.w, at.h,
           uint32_t{Channel(color.r)} << 24 | uint32_t{Channel(color.g)} << 16 | uint32_t{Channel(color.b)} << 8 |
               Channel(color.a)};
}

PixelBox SdlBackend::DrawUnclipped(const eng::WorldItem& item, const eng::DrawList& list, const DrawArea& vp,
                                   bool draw) {
  const float ppu = static_cast<float>(vp.playH) / (2.0f * std::max(1e-4f, list.orthographicSize));
  cover_ = {};
  // World y is up, screen y is down; the camera looks at the play viewport's centre.
  const float sx = (item.position.x - list.cameraPosition.x) * ppu + static_cast<float>(vp.w) / 2;
  const float sy = static_cast<float>(vp.playY) + static_cast<float>(vp.playH) / 2 -
                   (item.position.y - list.cameraPosition.y) * ppu;
  const bool flipX = item.scale.x < 0, flipY = item.scale.y < 0;
  // SDL turns clockwise on screen; world angles turn counter-clockwise.
  const double angle = -static_cast<double>(item.rotation);

  switch (item.kind) {
    case eng::WorldItem::Kind::Sprite: {
      const PictureSource* src = Source(item.picture);
      if (!src) return {};
      const float w = src->width / 100.0f * std::fabs(item.scale.x) * ppu;
      const float h = src->height / 100.0f * std::fabs(item.scale.y) * ppu;
      if (w < 0.5f || h < 0.5f) return {};
      const float reach = std::hypot(w, h) * (1 + std::fabs(item.pivot.x - 0.5f) + std::fabs(item.pivot.y - 0.5f));
      if (sx + reach < 0 || sx - reach > static_cast<float>(vp.w) || sy + reach < 0 || sy - reach > static_cast<float>(vp.h))
        return {};
      // Upright pictures land on whole pixels, rasterised at exactly that size.
      const bool upright = angle == 0 && !flipX && !flipY;
      // Both edges are rounded, not the left edge and the width: pieces that
      // meet in the world then meet on screen, whatever the scale.
      const int left = static_cast<int>(std::lround(sx - item.pivot.x * w));
      const int top = static_cast<int>(std::lround(sy - (1 - item.pivot.y) * h));
      const int wholeW = std::max(1, static_cast<int>(std::lround(sx + (1 - item.pivot.x) * w)) - left);
      const int wholeH = std::max(1, static_cast<int>(std::lround(sy + item.pivot.y * h)) - top);
      const int turn = TurnStep(angle);
      if (preRotate_ && !upright && w + h < kMaxPictureSide) {
        // Turned about its centre, which turns about the pivot.
        const float ox = (flipX ? item.pivot.x - 0.5f : 0.5f - item.pivot.x) * w;
        const float oy = (flipY ? 0.5f - item.pivot.y : item.pivot.y - 0.5f) * h;
        const double r = turn * kPi / 180;
        const auto c = static_cast<float>(std::cos(r)), sn = static_cast<float>(std::sin(r));
        const float cx = sx + c * ox - sn * oy, cy = sy + sn * ox + c * oy;
        const int rw = std::max(1, static_cast<int>(std::lround(w))), rh = std::max(1, static_cast<int>(std::lround(h)));
        if (turn == 0 && !flipX && !flipY) {
          // Less than half a step off upright: drawn upright, on whole pixels.
          const int l = static_cast<int>(std::lround(cx - w / 2)), t = static_cast<int>(std::lround(cy - h / 2));
          Image* img = Picture(item.picture, static_cast<float>(rw), static_cast<float>(rh));
          if (!img) return {};
          const SDL_Rect at{l, t, rw, rh};
          NoteLook({src, rw, rh, 0, 0}, at, item.color);
          if (draw && !CopyDirect(*img, at, item.color)) {
            ApplyColor(*img, item.color);
            SDL_RenderCopy(renderer_, img->texture.get(), nullptr, &at);
          }
          return CopyBox(at, img->inked, vp);
        }
        Image* img = TurnedPicture(*src, item.picture, rw, rh, turn, flipX, flipY);
        if (!img) return {};
        // A one-to-one copy: safe to redraw in parts.
        const SDL_Rect at{static_cast<int>(std::lround(cx - static_cast<float>(img->w) / 2)),
                          static_cast<int>(std::lround(cy - static_cast<float>(img->h) / 2)), img->w, img->h};
        NoteLook({src, rw, rh, turn, static_cast<uint8_t>((flipX ? kFlipXLook : 0) | (flipY ? kFlipYLook : 0))}, at,
                 item.color);
        if (draw && !CopyDirect(*img, at, item.color)) {
          ApplyColor(*img, item.color);
          SDL_RenderCopy(renderer_, img->texture.get(), nullptr, &at);
        }
        return CopyBox(at, img->inked, vp);
      }
      Image* img = upright ? Picture(item.picture, static_cast<float>(wholeW), static_cast<float>(wholeH))
                           : Picture(item.picture, w, h);
      if (!img) return {};
      // The pivot is measured from the picture's bottom left; a flip mirrors
      // the picture about it.
      SDL_FPoint pivot{(flipX ? 1 - item.pivot.x : item.pivot.x) * w, (flipY ? item.pivot.y : 1 - item.pivot.y) * h};
      if (angle == 0 && !flipX && !flipY) {
        // Upright: a whole-pixel copy, which the software renderer does as a
        // plain blit when the raster already has the size.
        const SDL_Rect at{left, top, wholeW, wholeH};
        NoteLook({src, wholeW, wholeH, 0, 0}, at, item.color);
        const bool oneToOne = at.w == img->w && at.h == img->h;
        if (oneToOne && img->opaque && Channel(item.color.a) == 255) cover_ = {at.x, at.y, at.x + at.w, at.y + at.h};
        if (draw && !(oneToOne && CopyDirect(*img, at, item.color))) {
          ApplyColor(*img, item.color);
          SDL_RenderCopy(renderer_, img->texture.get(), nullptr, &at);
        }
        if (oneToOne) return CopyBox(at, img->inked, vp);
        return BoxAround(static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.x + at.w),
                         static_cast<float>(at.y + at.h), vp);
      }
      const SDL_FRect dst{sx - pivot.x, sy - pivot.y, w, h};
      if (draw) ApplyColor(*img, item.color);
      if (draw) SDL_RenderCopyExF(renderer_, img->texture.get(), nullptr, &dst, angle, &pivot, Flip(flipX, flipY));
      // Turned about the pivot: every corner stays within the pivot's reach.
      const float r = std::hypot(std::max(pivot.x, w - pivot.x), std::max(pivot.y, h - pivot.y));
      return BoxAround(sx - r, sy - r, sx + r, sy + r, vp);
    }
    case eng::WorldItem::Kind::Text: {
      const float em = item.size * std::fabs(item.scale.y) * ppu / kCapHeight;
      const int px = std::min(kMaxFontPixels, static_cast<int>(std::lround(em)));
      if (px < 2) return {};
      Image* img = Text(item.text, px, item.color, item.outline, eng::TextAlign::Center);
      if (!img) return {};
      const float k = em / static_cast<float>(px);
      const float w = static_cast<float>(img->w) * k * std::fabs(item.scale.x / item.scale.y);
      const float h = static_cast<float>(img->h) * k;
      SDL_FPoint centre{w / 2, h / 2};
      const SDL_FRect dst{sx - centre.x, sy - centre.y, w, h};
      if (draw) {
        ApplyColor(*img, item.color, false);
        SDL_RenderCopyExF(renderer_, img->texture.get(), nullptr, &dst, angle, &centre, Flip(flipX, flipY));
      }
      const float r = std::hypot(w, h) / 2;
      return BoxAround(sx - r, sy - r, sx + r, sy + r, vp);
    }
    case eng::WorldItem::Kind::Light: {
      const float d = 2 * item.size * ppu;
      if (d < 1) return {};
      SDL_Texture* glow = Glow();
      if (!glow) return {};
      const SDL_FRect dst{sx - d / 2, sy - d / 2, d, d};
      if (draw) {
        ApplyColor(glow, item.color);
        SDL_RenderCopyF(renderer_, glow, nullptr, &dst);
      }
      return BoxAround(dst, vp);
    }
  }
  return {};
}

PixelBox SdlBackend::DrawUIItem(const eng::UIItem& item, const DrawArea& vp, float canvasHeight, bool draw) {
  const float k = static_cast<float>(vp.playH) / std::max(1.0f, canvasHeight);
  SDL_FRect dst{item.rect.x * k, item.rect.y * k + static_cast<float>(vp.playY), item.rect.w * k, item.rect.h * k};
  if (item.kind == eng::UIItem::Kind::Fill) {
    // Whole pixels, so that a part redrawn under a clip matches the whole.
    const float x0 = std::round(dst.x), y0 = std::round(dst.y);
    const SDL_Rect at{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(std::round(dst.x + dst.w) - x0),
                      static_cast<int>(std::round(dst.y + dst.h) - y0)};
    if (at.w <= 0 || at.h <= 0) return {};
    if (draw) {
      SDL_SetRenderDrawBlendMode(renderer_, item.color.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer_, Channel(item.color.r), Channel(item.color.g), Channel(item.color.b),
                             Channel(item.color.a));
      SDL_RenderFillRect(renderer_, &at);
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    return BoxAround(static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.x + at.w),
                     static_cast<float>(at.y + at.h), vp, true);
  }
  if (item.kind == eng::UIItem::Kind::Image) {
    if (dst.w < 0.5f || dst.h < 0.5f) return {};
    if (item.fillAmount <= 0) {
      // An empty bar fills later: its picture is made now, with the frame's
      // others (on the look ahead's threads when the scene is new), not in
      // the frame it first shows.
      if (!draw) Picture(item.picture, dst.w, dst.h, item.greyed);
      return {};
    }
    if (!item.slice.empty() && item.fillAmount >= 1) return DrawSliced(item, dst, k, vp, draw);
    Image* img = Picture(item.picture, dst.w, dst.h, item.greyed);
    if (!img) return {};
    if (draw) ApplyColor(*img, item.color);
    if (item.fillAmount >= 1) {
      if (draw) SDL_RenderCopyF(renderer_, img->texture.get(), nullptr, &dst);
      return BoxAround(dst, vp, OneToOne(dst, img->w, img->h));
    }
    // The fill clips the picture itself: the shown part keeps its place.
    const float fill = item.fillAmount;
    SDL_Rect src{0, 0, img->w, img->h};
    if (OneToOne(dst, img->w, img->h)) {
      if (item.fillMethod == eng::FillMethod::Horizontal) {
        src.w = static_cast<int>(std::lround(static_cast<float>(img->w) * fill));
      } else {
        src.h = static_cast<int>(std::lround(static_cast<float>(img->h) * fill));
        src.y = img->h - src.h;
      }
      if (src.w <= 0 || src.h <= 0) return {};
      const SDL_Rect at{static_cast<int>(dst.x) + src.x, static_cast<int>(dst.y) + src.y, src.w, src.h};
      if (draw) SDL_RenderCopy(renderer_, img->texture.get(), &src, &at);
      return BoxAround(static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.x + at.w),
                       static_cast<float>(at.y + at.h), vp, true);
    }
    if (item.fillMethod == eng::FillMethod::Horizontal) {
      src.w = static_cast<int>(std::lround(static_cast<float>(img->w) * fill));
      dst.w *= fill;
    } else {
      src.h = static_cast<int>(std::lround(static_cast<float>(img->h) * fill));
      src.y = img->h - src.h;
      dst.y += dst.h * (1 - fill);
      dst.h *= fill;
    }
    if (src.w <= 0 || src.h <= 0) return {};
    if (draw) SDL_RenderCopyF(renderer_, img->texture.get(), &src, &dst);
    return BoxAround(dst, vp);
  }
  const int px = std::min(kMaxFontPixels, static_cast<int>(std::lround(item.fontSize * k)));
  if (px < 2) return {};
  Image* img = Text(item.text, px, item.greyed ? Greyed(item.color) : item.color, item.outline, item.align);
  if (!img) return {};
  const float w = static_cast<float>(img->w), h = static_cast<float>(img->h);
  float x = dst.x + (dst.w - w) / 2;
  if (item.align == eng::TextAlign::Left) x = dst.x;
  if (item.align == eng::TextAlign::Right) x = dst.x + dst.w - w;
  const SDL_FRect at{std::round(x), std::round(dst.y + (dst.h - h) / 2), w, h};
  if (draw) {
    ApplyColor(*img, item.color, false);
    SDL_RenderCopyF(renderer_, img->texture.get(), nullptr, &at);
  }
  return BoxAround(at, vp, true);
}

PixelBox SdlBackend::DrawSliced(const eng::UIItem& item, const SDL_FRect& dst, float k, const DrawArea& vp,
                                bool draw) {
  const PictureSource* src = Source(item.picture);
  if (!src) return {};
  // Both edges rounded, so the pieces land on whole pixels and meet exactly.
  const int x0 = static_cast<int>(std::lround(dst.x)), y0 = static_cast<int>(std::lround(dst.y));
  const int x1 = static_cast<int>(std::lround(dst.x + dst.w)), y1 = static_cast<int>(std::lround(dst.y + dst.h));
  if (x1 <= x0 || y1 <= y0) return {};
  const sliced::Axis ax =
      sliced::PlanAxis(src->width, item.slice.left, item.slice.right, item.sliceScale.x * k, x1 - x0);
  const sliced::Axis ay =
      sliced::PlanAxis(src->height, item.slice.top, item.slice.bottom, item.sliceScale.y * k, y1 - y0);
  Image* img = SlicedPicture(item.picture, item.slice, ax, ay, item.greyed);
  if (!img) return {};
  if (draw) {
    ApplyColor(*img, item.color);
    int srcY = 0, atY = y0;
    for (int row = 0; row < 3; ++row) {
      int srcX = 0, atX = x0;
      for (int col = 0; col < 3; ++col) {
        const SDL_Rect from{srcX, srcY, ax.raster[col], ay.raster[row]};
        SDL_Rect at{atX, atY, ax.shown[col], ay.shown[row]};
        // A strip is the same all along its stretch, so only the part inside
        // the region being redrawn is drawn: a clip would cut the few source
        // pixels of a long stretch down to none.
        if (col == 1 && ax.shown[0] + ax.shown[2] > 0) Narrow(at.x, at.w, region_.x0, region_.x1);
        if (row == 1 && ay.shown[0] + ay.shown[2] > 0) Narrow(at.y, at.h, region_.y0, region_.y1);
        if (from.w > 0 && from.h > 0 && at.w > 0 && at.h > 0) SDL_RenderCopy(renderer_, img->texture.get(), &from, &at);
        srcX += ax.raster[col];
        atX += ax.shown[col];
      }
      srcY += ay.raster[row];
      atY += ay.shown[row];
    }
  }
  return BoxAround(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1), vp,
                   true);
}

void SdlBackend::DrawFrame(const eng::DrawList& list) {
  const DrawArea vp = drawArea();
  SDL_RenderSetViewport(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect area{vp.x, vp.y, vp.w, vp.h};
  SDL_RenderSetViewport(renderer_, &area);
  SDL_SetRenderDrawColor(renderer_, Channel(list.background.r), Channel(list.background.g),
                         Channel(list.background.b), 255);
  SDL_RenderFillRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  PlaceClips(list, vp);
  region_ = {0, 0, vp.w, vp.h};
  for (const eng::WorldItem& item : list.world) DrawWorldItem(item, list, vp, true);
  SDL_RenderSetClipRect(renderer_, nullptr);
  for (const eng::UIItem& item : list.ui) DrawUIItem(item, vp, list.canvasHeight, true);
}

void SdlBackend::PrepareMissing(const eng::DrawList& list, const DrawArea& vp) {
  jobs_.clear();
  collecting_ = true;
  MeasureFrame(list, vp);
  collecting_ = false;
  if (jobs_.size() < 2) {
    jobs_.clear();
    return;
  }
  // The largest first, so that a full-screen background starts at once and
  // the small ones share the other threads, while this one measures the
  // frame (its texts first) and takes each raster as it is done.
  std::sort(jobs_.begin(), jobs_.end(),
            [](const RasterJob& a, const RasterJob& b) { return long{a.w} * a.h > long{b.w} * b.h; });
  jobDone_ = std::make_unique<std::atomic<bool>[]>(jobs_.size());
  nextJob_ = 0;
  const size_t threads = std::min<size_t>({jobs_.size(), kRasterThreads, std::max(1u, std::thread::hardware_concurrency())});
  for (size_t t = 0; t < threads; ++t)
    rasterers_.emplace_back([this] {
      for (size_t i = nextJob_++; i < jobs_.size(); i = nextJob_++) {
        jobs_[i].surface = RasteriseSvg(*jobs_[i].svg, jobs_[i].w, jobs_[i].h);
        jobDone_[i].store(true, std::memory_order_release);
        jobDone_[i].notify_one();
      }
    });
}

SDL_Surface* SdlBackend::TakePrepared(const PictureKey& key) {
  for (size_t i = 0; i < jobs_.size(); ++i) {
    if (!(jobs_[i].key == key)) continue;
    jobDone_[i].wait(false, std::memory_order_acquire);
    if (jobs_[i].surface) ++preparedTaken_;
    return std::exchange(jobs_[i].surface, nullptr);
  }
  return nullptr;
}

void SdlBackend::FinishPrepared() {
  for (std::thread& t : rasterers_) t.join();
  rasterers_.clear();
  // What the look ahead made but the frame did not take is not kept.
  for (RasterJob& j : jobs_)
    if (j.surface) SDL_FreeSurface(j.surface);
  jobs_.clear();
  jobDone_.reset();
}

bool SdlBackend::MeasureFrame(const eng::DrawList& list, const DrawArea& vp, bool inPart) {
  worldBoxes_.clear();
  uiBoxes_.clear();
  PlaceClips(list, vp);
  // Under the same view an item that has not changed covers what it covered
  // last frame; most of a still board is such items.
  const bool sameView = hasFrame_ && vp == lastViewport_ && list.cameraPosition == lastList_.cameraPosition &&
                        list.orthographicSize == lastList_.orthographicSize &&
                        list.canvasHeight == lastList_.canvasHeight && list.clips == lastList_.clips;
  // A patched list: the rest of it is last frame's, item for item, and need
  // not even be compared (a hint's wobble changes two items of hundreds).
  if (inPart && sameView && list.serial == lastSerial_ + 1 && lastSerial_ != 0 &&
      lastWorldBoxes_.size() == list.world.size() && lastWorldLooks_.size() == list.world.size() &&
      lastUIBoxes_.size() == list.ui.size()) {
    worldBoxes_.assign(lastWorldBoxes_.begin(), lastWorldBoxes_.end());
    worldLooks_.assign(lastWorldLooks_.begin(), lastWorldLooks_.end());
    uiBoxes_.assign(lastUIBoxes_.begin(), lastUIBoxes_.end());
    for (const uint32_t i : list.patchedWorld) {
      worldBoxes_[i] = DrawWorldItem(list.world[i], list, vp, false);
      worldLooks_[i] = look_;
    }
    ++measuredInPart_;
    return true;
  }
  const size_t keptWorld =
      sameView ? std::min({lastList_.world.size(), lastWorldBoxes_.size(), lastWorldLooks_.size()}) : 0;
  const size_t keptUI = sameView ? std::min(lastList_.ui.size(), lastUIBoxes_.size()) : 0;
  // The canvas first: its texts are made here while a background that the
  // look ahead is still rasterising comes later.
  for (size_t i = 0; i < list.ui.size(); ++i)
    uiBoxes_.push_back(i < keptUI && list.ui[i] == lastList_.ui[i] ? lastUIBoxes_[i]
                                                                   : DrawUIItem(list.ui[i], vp, list.canvasHeight, false));
  worldLooks_.clear();
  for (size_t i = 0; i < list.world.size(); ++i) {
    const bool kept = i < keptWorld && list.world[i] == lastList_.world[i];
    worldBoxes_.push_back(kept ? lastWorldBoxes_[i] : DrawWorldItem(list.world[i], list, vp, false));
    worldLooks_.push_back(kept ? lastWorldLooks_[i] : look_);
  }
  return false;
}

void SdlBackend::RememberList(const eng::DrawList& list, bool inPart) {
  lastSerial_ = list.serial;
  if (!inPart || list.background != lastList_.background || list.canvasWidth != lastList_.canvasWidth) {
    lastList_ = list;
    return;
  }
  for (const uint32_t i : list.patchedWorld) lastList_.world[i] = list.world[i];
  lastList_.inMotion = list.inMotion;
  lastList_.clockStopped = list.clockStopped;
  lastList_.untilChange = list.untilChange;
  lastList_.serial = list.serial;
  assert(lastList_ == list && "a patched list changed more than its patched items");
}

bool SdlBackend::FindChanges(const eng::DrawList& list, const DrawArea& vp, std::vector<PixelBox>& dirty,
                             bool inPart) {
  // Anything that moves every item at once needs the whole picture.
  if (!keepsPicture_ || !hasFrame_ || redrawNeeded_ || vp != lastViewport_ ||
      list.cameraPosition != lastList_.cameraPosition || list.orthographicSize != lastList_.orthographicSize ||
      list.background != lastList_.background || list.canvasWidth != lastList_.canvasWidth ||
      list.canvasHeight != lastList_.canvasHeight || list.clips != lastList_.clips)
    return false;
  if (inPart) {
    for (const uint32_t i : list.patchedWorld) {
      if (lastWorldBoxes_[i] == worldBoxes_[i] && lastList_.world[i] == list.world[i]) continue;
      // Changed, but to the same pixels: nothing to redraw.
      if (lastWorldBoxes_[i] == worldBoxes_[i] && worldLooks_[i].known() && worldLooks_[i] == lastWorldLooks_[i]) {
        ++changedButSame_;
        continue;
      }
      if (!lastWorldBoxes_[i].empty()) dirty.push_back(lastWorldBoxes_[i]);
      if (!worldBoxes_[i].empty()) dirty.push_back(worldBoxes_[i]);
    }
  } else {
    CollectChanges(lastList_.world, lastWorldBoxes_, list.world, worldBoxes_, dirty);
    CollectChanges(lastList_.ui, lastUIBoxes_, list.ui, uiBoxes_, dirty);
  }
  const long screen = static_cast<long>(vp.w) * vp.h;
  if (!MergeBoxes(dirty, screen)) return false;
  allBoxes_.assign(worldBoxes_.begin(), worldBoxes_.end());
  allBoxes_.insert(allBoxes_.end(), uiBoxes_.begin(), uiBoxes_.end());
  return CoverUncuttable(dirty, allBoxes_, screen);
}

void SdlBackend::DrawRegions(const eng::DrawList& list, const DrawArea& vp, const std::vector<PixelBox>& dirty) {
  const SDL_Rect area{vp.x, vp.y, vp.w, vp.h};
  SDL_RenderSetViewport(renderer_, &area);
  for (const PixelBox& box : dirty) {
    const SDL_Rect clip{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
    SDL_RenderSetClipRect(renderer_, &clip);
    region_ = box;
    // The background colour only shows where the first picture leaves
    // gaps; the play backgrounds are opaque and cover every region.
    bool covered = false;
    for (size_t i = 0; i < list.world.size(); ++i)
      if (worldBoxes_[i].Intersects(box)) {
        if (list.world[i].clip < 0) {
          DrawUnclipped(list.world[i], list, vp, false);
          covered = cover_.Contains(box);
        }
        break;
      }
    if (!covered) {
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer_, Channel(list.background.r), Channel(list.background.g),
                             Channel(list.background.b), 255);
      SDL_RenderFillRect(renderer_, &clip);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    for (size_t i = 0; i < list.world.size(); ++i)
      if (worldBoxes_[i].Intersects(box)) DrawWorldItem(list.world[i], list, vp, true);
    for (size_t i = 0; i < list.ui.size(); ++i)
      if (uiBoxes_[i].Intersects(box)) DrawUIItem(list.ui[i], vp, list.canvasHeight, true);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlBackend::Render(const eng::DrawList& list, bool changed) {
  if (!renderer_) return;
  if (options_.frameStats) {
    renderStart_ = ThreadNs();
    stats_.inputNs += pollEnd_ - pollStart_;
    stats_.engineNs += renderStart_ - pollEnd_;
  }
  lastInMotion_ = list.inMotion;
  lastUntilChange_ = list.untilChange;
  if (!changed && !redrawNeeded_ && hasFrame_) {
    lastSerial_ = list.serial;  // the same picture as the list drawn last
    CountFrame(0, 0, 0);
    lastUnchanged_ = true;
    ++unchangedFrames_;
    ++stillRun_;
    return;
  }
  // A change the engine said was coming (a countdown's next second, a
  // clip's next key) or a lone one after a still stretch keeps the slow
  // pace; changes close together bring back the full frame rate.
  if (!wokeForChange_ && stillRun_ < kStillFrames) unchangedFrames_ = 0;
  stillRun_ = 0;
  const DrawArea vp = drawArea();
  // A frame that brings many new pictures (the first one, a new scene) has
  // them rasterised side by side before it is measured.
  if ((!hasFrame_ || rasterised_ >= 2) && rasterers_.empty()) PrepareMissing(list, vp);
  rasterised_ = 0;
  const bool inPart = MeasureFrame(list, vp, list.patched);
  FinishPrepared();
  dirty_.clear();
  bool presentWhole = true;
  if (!FindChanges(list, vp, dirty_, inPart)) {
    DrawFrame(list);
    ++fullRedraws_;
    CountFrame(1, 0, int64_t{vp.w} * vp.h);
  } else if (!dirty_.empty()) {
    DrawRegions(list, vp, dirty_);
    ++partialRedraws_;
    int64_t pixels = 0;
    for (const PixelBox& b : dirty_) pixels += int64_t{b.x1 - b.x0} * (b.y1 - b.y0);
    CountFrame(0, 1, pixels);
    if (window_) {
      // The software renderer's present sends the whole window surface;
      // send only what was drawn.
      SDL_RenderFlush(renderer_);
      windowRects_.clear();
      for (const PixelBox& b : dirty_) windowRects_.push_back({vp.x + b.x0, vp.y + b.y0, b.x1 - b.x0, b.y1 - b.y0});
      if (SDL_UpdateWindowSurfaceRects(window_, windowRects_.data(), static_cast<int>(windowRects_.size())) == 0)
        presentWhole = false;
      lastPresent_ = SDL_GetPerformanceCounter();
    }
  } else {
    presentWhole = false;  // the list changed only where nothing shows
    lastPresent_ = SDL_GetPerformanceCounter();  // still a frame: the next is paced from it
  }
  if (presentWhole) {
    SDL_RenderPresent(renderer_);
    lastPresent_ = SDL_GetPerformanceCounter();
  }
  RememberList(list, inPart);
  lastViewport_ = vp;
  lastWorldBoxes_.swap(worldBoxes_);
  lastWorldLooks_.swap(worldLooks_);
  lastUIBoxes_.swap(uiBoxes_);
  hasFrame_ = true;
  redrawNeeded_ = false;
  // After a change the engine said was coming, when it knows of none in the
  // next frame (no clip moving, no task waiting a frame, no behaviour's
  // wake), there is nothing to look at a frame later: sleep on at once.
  lastUnchanged_ = wokeForChange_ && !list.inMotion && list.untilChange * 1000 > kFrameMs;
}

namespace {
std::string Ms(int64_t ns) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(ns) / 1e6);
  return buf;
}
}  // namespace

void SdlBackend::CountFrame(int full, int parts, int64_t pixels) {
  if (!options_.frameStats) return;
  const uint64_t now = SDL_GetPerformanceCounter();
  if (stats_.since == 0) stats_.since = now;
  ++stats_.frames;
  stats_.full += full;
  stats_.parts += parts;
  stats_.pixels += pixels;
  if (now - stats_.since < SDL_GetPerformanceFrequency()) return;
  log_.Line("frames: " + std::to_string(stats_.frames) + " stepped, " + std::to_string(stats_.full) + " drawn whole, " +
            std::to_string(stats_.parts) + " in parts, " + std::to_string(stats_.pixels / 1000) + "k pixels; " +
            "processor ms: input " + Ms(stats_.inputNs) + ", engine " + Ms(stats_.engineNs) + ", drawing " +
            Ms(stats_.renderNs));
  stats_ = {};
  stats_.since = now;
}

bool SdlBackend::SaveScreenshot(const std::string& path) {
  if (!renderer_ || !hasFrame_) {
    log_.Line("screenshot: no frame has been shown yet");
    return false;
  }
  // A window's back buffer is undefined after presenting: draw the frame that
  // was shown once more and read that. A surface still holds it.
  if (!surface_) DrawFrame(lastList_);
  SDL_RenderSetViewport(renderer_, nullptr);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  bool saved = shot && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0;
  if (saved) saved = IMG_SavePNG(shot, path.c_str()) == 0;
  if (!saved) log_.Line("screenshot: could not save " + path + ": " + SDL_GetError());
  if (shot) SDL_FreeSurface(shot);
  return saved;
}
