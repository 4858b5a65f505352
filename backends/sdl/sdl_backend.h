// The desktop and phone backend: what eng::Backend sees of SDL2. A
// composition of parts, each with its own contract (docs/sdl-backend.md):
//   SdlWindow      window or memory surface, events, pointer, pacing
//   PictureCache   SVG sources and their rasters, the look ahead
//   TextCache      font faces and text images
//   Painter        draws a draw list, whole or in parts
//   RedrawPlanner  item boxes and looks, what a frame must redraw
//   FrameStats     --frame-stats' line a second
// The painter, caches and planner know nothing of the window: another
// platform's window part can drive them the same way. The screenshot is
// here, since it needs the planner's last list and the painter.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "backends/sdl/frame_stats.h"
#include "backends/sdl/painter.h"
#include "backends/sdl/picture_cache.h"
#include "backends/sdl/redraw_planner.h"
#include "backends/sdl/sdl_window.h"
#include "backends/sdl/stage_area.h"
#include "backends/sdl/text_cache.h"
#include "engine/backend.h"

struct SdlBackendOptions {
  std::string assetsDir = "assets";  // pictures are <assetsDir>/art/<name>.svg
  std::string fontFile;              // the text font; without one no text is drawn
  int width = 480;                   // window size in points, or the surface size in pixels
  int height = 800;
  bool hidden = false;
  bool softwareRenderer = false;
  // Draws into a memory surface through SDL's software renderer: no window
  // and no video subsystem, so it works on any machine (tests).
  bool offscreenSurface = false;
  // The window waits for OpenWindow, so that a LookAhead can rasterise the
  // first frame's pictures while the window system starts.
  bool deferWindow = false;
  // Seconds each frame reports instead of the measured time; 0 measures.
  // Tests set 1/60 so that a number of frames is a known stretch of game time.
  double fixedStep = 0;
  // Logs once a second how many frames were stepped, drawn whole, drawn in
  // parts and skipped as unchanged (for measuring idle cost).
  bool frameStats = false;
  size_t textureCacheLimit = 1024;
  size_t textCacheLimit = 256;
  // Where the renderer draws in software, turned pictures are rasterised
  // turned, in steps of a degree, and copied as they are: SDL would build a
  // turned copy of the raster on every draw. Their own cache, bounded in
  // entries and in pixels, so a spinning sprite cannot push out the rest.
  bool preRotate = true;
  size_t turnedCacheLimit = 512;
  // Pixel budgets of the picture caches; 0 fits them to the draw area
  // (PictureCache::FitScreen).
  size_t uprightCachePixels = 0;
  size_t turnedCachePixels = 0;
  // Threads a look ahead rasterises on; 0 rasterises on the caller's.
  size_t lookAheadThreads = 8;
  // Where a look ahead's rasters are kept between runs, and the build's name
  // they are kept under (PictureCacheOptions); empty: not kept.
  std::string rasterCacheDir;
  std::string rasterCacheBuild;
  // A renderer that scales textures smoothly for nothing (the web's WebGL):
  // animated sizes of pictures and of scaled world text are drawn from a
  // few rasters a step apart (PictureCacheOptions::scaleNearSizes).
  bool scaleNearSizes = false;
  size_t textFaces = 8;  // font faces kept at once (about 190 kB each)
  // Makes the window part; empty: the desktop's SdlWindow. Another
  // platform (the web) hands its own.
  std::function<std::unique_ptr<SdlWindow>(const SdlWindowOptions&, eng::Log&)> makeWindow;
};

class SdlBackend final : public eng::Backend {
 public:
  using Options = SdlBackendOptions;
  using Viewport = stage::Viewport;
  using DrawArea = stage::DrawArea;

  explicit SdlBackend(Options options = {});
  ~SdlBackend() override = default;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // False when the window or renderer could not be made; error() says why.
  // With deferWindow, true until OpenWindow fails.
  bool ok() const { return window_->error().empty() && (window_->opened() || options_.deferWindow); }
  // The window part, for the platform that made it (Options::makeWindow).
  SdlWindow& window() { return *window_; }
  // Opens the window held back by deferWindow; false with error() set.
  bool OpenWindow();
  // Starts rasterising, on worker threads, the pictures `list` needs at the
  // window's size (before the window opens: Options' size); the next frame
  // drawn takes them.
  void LookAhead(const eng::DrawList& list);
  // What went wrong with the device, pictures or fonts; echoed to stderr.
  eng::Log& log() const { return log_; }
  const std::string& error() const { return window_->error(); }

  void PollInput(eng::InputState& input) override;
  double FrameDelta() override { return window_->FrameDelta(); }
  void Render(const eng::DrawList& list, bool changed) override;

  // True once when the screen first stands still after frames that made
  // pictures: a moment to give freed memory back, nothing being drawn.
  bool TakeHeapSettled() { return std::exchange(heapSettled_, false); }

  // Saves the last presented frame as a PNG.
  bool SaveScreenshot(const std::string& path);

  static Viewport LetterboxViewport(int outputWidth, int outputHeight) {
    return stage::LetterboxViewport(outputWidth, outputHeight);
  }
  Viewport viewport() const { return window_->viewport(); }
  static DrawArea StageArea(int outputWidth, int outputHeight) { return stage::StageArea(outputWidth, outputHeight); }
  DrawArea drawArea() const { return window_->drawArea(); }

  // Applies one SDL event to the input state; PollInput feeds every pending
  // event through here, tests feed their own.
  void HandleEvent(const SDL_Event& event, eng::InputState& input);
  // The audio out paused while the window is minimised (null: none).
  void SetAudioOut(plat::AudioOut* audio) { window_->SetAudioOut(audio); }

  // The parts, for tests and measuring.
  const PictureCache& pictures() const { return pictures_; }
  const RedrawPlanner& planner() const { return planner_; }

  // For tests: the memory surface of an offscreen backend (else null), and
  // how many rasterised pictures and text images are cached.
  SDL_Surface* targetSurface() const { return window_->surface(); }
  size_t cachedPictureCount() const { return pictures_.count(); }
  size_t cachedTextCount() const { return texts_.count(); }
  // The size in pixels of a text drawn at this pixel size, outline included
  // (0 x 0 without a font): for tests that check that labels fit.
  SDL_Point TextSize(const std::string& text, int pixelSize, bool outline) {
    return texts_.Size(text, pixelSize, outline);
  }
  size_t cachedPicturePixels() const { return pictures_.pixels(); }
  // Rasters a frame took from a look ahead (the first frame's, LookAhead).
  int preparedTaken() const { return pictures_.preparedTaken(); }
  bool lookingAhead() const { return pictures_.lookingAhead(); }
  size_t cachedTurnedCount() const { return pictures_.turnedCount(); }
  size_t cachedTurnedPixels() const { return pictures_.turnedPixels(); }
  static int TurnStep(double degrees) { return PictureCache::TurnStep(degrees); }
  int fullRedraws() const { return planner_.fullRedraws(); }
  int partialRedraws() const { return planner_.partialRedraws(); }
  int scrolledRedraws() const { return planner_.scrolledRedraws(); }
  int measuredInPart() const { return planner_.measuredInPart(); }
  int changedButSame() const { return planner_.changedButSame(); }

 private:
  // Hands the window's renderer to the parts that draw.
  void Attach();
  void LookAheadAt(const eng::DrawList& list, const DrawArea& area);
  void ForgetTextures();

  Options options_;
  mutable eng::Log log_;
  std::unique_ptr<SdlWindow> window_;  // first made, last gone: the others' textures are its renderer's
  PictureCache pictures_;
  TextCache texts_;
  Painter painter_;
  RedrawPlanner planner_;
  FrameStats stats_;
  int fittedW_ = 0, fittedH_ = 0;  // the draw area the picture caches are bounded for
  int madeSinceStill_ = 0;  // pictures rasterised since the screen last stood still
  bool heapSettled_ = false;
};
