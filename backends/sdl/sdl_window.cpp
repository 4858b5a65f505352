#include "backends/sdl/sdl_window.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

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

// The longest frame time the game sees beyond a sleep we chose: a stall
// (a dragged window, a debugger) must not throw everything far ahead.
constexpr double kMaxLateSeconds = 0.1;

}  // namespace

SdlWindow::SdlWindow(Options options, eng::Log& log) : options_(std::move(options)), log_(log) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // Touches arrive as fingers; a mouse must not turn into a second finger.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // When drawing in software, hand the window system only the changed parts
  // of the picture; the texture route would upload the whole of it each time.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  lastCounter_ = lastPresent_ = SDL_GetPerformanceCounter();
}

SdlWindow::~SdlWindow() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (surface_) SDL_FreeSurface(surface_);
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (eventsInit_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

bool SdlWindow::Open() {
  if (window_ || surface_) return error_.empty();
  if (!options_.offscreenSurface) return OpenWindow();
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    error_ = std::string("SDL events: ") + SDL_GetError();
    return false;
  }
  eventsInit_ = true;
  const int w = std::max(1, options_.width), h = std::max(1, options_.height);
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  keepsPicture_ = true;
  if (!renderer_) {
    error_ = std::string("software renderer: ") + SDL_GetError();
    return false;
  }
  return true;
}

bool SdlWindow::OpenWindow() {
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
  LearnRenderer();
  return true;
}

void SdlWindow::LearnRenderer() {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    // The software renderer draws into the window's own surface, which
    // keeps the last picture; it reports vsync but does not wait for it.
    keepsPicture_ = std::string_view(info.name) == "software";
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && !keepsPicture_;
  }
}

SdlWindow::Viewport SdlWindow::viewport() const {
  int w = options_.width, h = options_.height;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
  return stage::LetterboxViewport(w, h);
}

SdlWindow::DrawArea SdlWindow::drawArea() const {
  int w = options_.width, h = options_.height;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
  return stage::StageArea(w, h);
}

eng::Vec2 SdlWindow::MouseToViewport(int x, int y) const {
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

eng::Vec2 SdlWindow::FingerToViewport(float x, float y) const {
  int ow = options_.width, oh = options_.height;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  const Viewport v = viewport();
  return {x * static_cast<float>(ow) - static_cast<float>(v.x), y * static_cast<float>(oh) - static_cast<float>(v.y)};
}

void SdlWindow::HandleEvent(const SDL_Event& e, eng::InputState& input) {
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
      texturesLost_ = true;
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

void SdlWindow::DrainEvents(eng::InputState& input) {
  // One pump, then SDL's queue: SDL_PollEvent would pump again for each.
  SDL_PumpEvents();
  lastPump_ = SDL_GetPerformanceCounter();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) HandleEvent(e, input);
}

void SdlWindow::Poll(eng::InputState& input, bool hasFrame) {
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
      const StillWait wait = NextStillWait();
      plannedWait_ = static_cast<double>(wait.ms) / 1000;
      quiet = wait_.Wait(wait.ms);
      wokeForChange_ = quiet && wait.forChange;
    } else if (!vsync_ && hasFrame) {  // the first picture goes up at once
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
  SetScreenSize(input);
}

SdlWindow::StillWait SdlWindow::NextStillWait() const {
  int wait = !lastInMotion_ && unchangedFrames_ >= kStillFrames ? kRestStepMs : kFrameMs;
  // Woken for a change the engine knows of, no sooner than a frame.
  const bool forChange = lastUntilChange_ < static_cast<double>(wait) / 1000;
  if (forChange) wait = std::max(kFrameMs, static_cast<int>(std::ceil(lastUntilChange_ * 1000)));
  return {wait, forChange};
}

void SdlWindow::SetScreenSize(eng::InputState& input) const {
  const Viewport v = viewport();
  input.screenWidth = v.w;
  input.screenHeight = v.h;
  input.worldHeight = drawArea().h;
}

double SdlWindow::FrameDelta() {
  if (options_.fixedStep > 0) return options_.fixedStep;
  const uint64_t now = SDL_GetPerformanceCounter();
  const double d = static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
  lastCounter_ = now;
  // A sleep we chose is game time that passed, however long; only lateness
  // beyond it is cut.
  return std::clamp(d, 0.0, plannedWait_ + kMaxLateSeconds);
}

void SdlWindow::FrameBegun(bool inMotion, double untilChange) {
  lastInMotion_ = inMotion;
  lastUntilChange_ = untilChange;
}

void SdlWindow::FrameStill() {
  lastUnchanged_ = true;
  ++unchangedFrames_;
  ++stillRun_;
}

void SdlWindow::FrameChanging() {
  // A change the engine said was coming (a countdown's next second, a
  // clip's next key) or a lone one after a still stretch keeps the slow
  // pace; changes close together bring back the full frame rate.
  if (!wokeForChange_ && stillRun_ < kStillFrames) unchangedFrames_ = 0;
  stillRun_ = 0;
}

void SdlWindow::Present(const DrawArea& vp, const std::vector<PixelBox>* parts, bool nothing) {
  bool whole = !nothing;
  if (parts && window_) {
    // The software renderer's present sends the whole window surface;
    // send only what was drawn.
    SDL_RenderFlush(renderer_);
    windowRects_.clear();
    for (const PixelBox& b : *parts) windowRects_.push_back({vp.x + b.x0, vp.y + b.y0, b.x1 - b.x0, b.y1 - b.y0});
    if (SDL_UpdateWindowSurfaceRects(window_, windowRects_.data(), static_cast<int>(windowRects_.size())) == 0)
      whole = false;
  }
  // Presenting nothing is still a frame: the next is paced from it.
  if (whole) SDL_RenderPresent(renderer_);
  lastPresent_ = SDL_GetPerformanceCounter();
}

void SdlWindow::FrameDone(const eng::DrawList& list) {
  redrawNeeded_ = false;
  // After a change the engine said was coming, when it knows of none in the
  // next frame (no clip moving, no task waiting a frame, no behaviour's
  // wake), there is nothing to look at a frame later: sleep on at once.
  lastUnchanged_ = wokeForChange_ && !list.inMotion && list.untilChange * 1000 > kFrameMs;
}
