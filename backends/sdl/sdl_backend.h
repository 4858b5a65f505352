// The desktop and phone backend: an SDL2 window (or a memory surface for
// tests), input from mouse, touch and keys, and the draw list rendered with
// SDL_Renderer. Pictures are SVG files rasterised at their on-screen size.
//
// The game viewport keeps the 480:800 shape, centred in the window; input
// positions and the screen size the engine sees are in real pixels of that
// viewport. On a screen taller than that the world (the background) is drawn
// on up and down to the window's edges, up to a 21:9 shape; the canvas and
// the camera's scale stay with the viewport, so the play area keeps the safe
// middle. Elsewhere the bars are black.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "backends/sdl/dirty_regions.h"
#include "backends/sdl/lru_cache.h"
#include "backends/sdl/sliced_picture.h"
#include "backends/sdl/window_wait.h"
#include "engine/backend.h"
#include "engine/draw_list.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/ui.h"
#include "platform/audio_out.h"

struct SdlBackendOptions {
  std::string assetsDir = "assets";  // pictures are <assetsDir>/art/<name>.svg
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
  size_t turnedCachePixels = size_t{1} << 22;  // 16 MiB of rasters
};

class SdlBackend final : public eng::Backend {
 public:
  using Options = SdlBackendOptions;
  struct Viewport {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Viewport&) const = default;
  };

  explicit SdlBackend(Options options = {});
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // False when the window or renderer could not be made; error() says why.
  // With deferWindow, true until OpenWindow fails.
  bool ok() const { return error_.empty() && (renderer_ != nullptr || options_.deferWindow); }
  // Opens the window held back by deferWindow; false with error() set.
  bool OpenWindow();
  // Starts rasterising, on worker threads, the pictures `list` needs at the
  // window's size (before the window opens: Options' size); the next frame
  // drawn takes them.
  void LookAhead(const eng::DrawList& list);
  // What went wrong with the device, pictures or fonts; echoed to stderr.
  eng::Log& log() const { return log_; }
  const std::string& error() const { return error_; }

  void PollInput(eng::InputState& input) override;
  double FrameDelta() override;
  void Render(const eng::DrawList& list, bool changed) override;

  // Saves the last presented frame as a PNG.
  bool SaveScreenshot(const std::string& path);

  // The largest 480:800 rectangle centred in an output of this size.
  static Viewport LetterboxViewport(int outputWidth, int outputHeight);
  Viewport viewport() const;
  // Where a frame is drawn in the output: the world fills x, y, w, h; the
  // 480:800 viewport lies playY pixels down in it and is playH high.
  struct DrawArea {
    int x = 0, y = 0, w = 0, h = 0;
    int playY = 0, playH = 0;
    bool operator==(const DrawArea&) const = default;
  };
  static DrawArea StageArea(int outputWidth, int outputHeight);
  DrawArea drawArea() const;

  // Applies one SDL event to the input state; PollInput feeds every pending
  // event through here, tests feed their own. Window events fill the focus
  // loss and the minimised state.
  void HandleEvent(const SDL_Event& event, eng::InputState& input);
  // The audio out paused while the window is minimised (null: none).
  void SetAudioOut(plat::AudioOut* audio) { audio_ = audio; }

  // For tests: the memory surface of an offscreen backend (else null), and
  // how many rasterised pictures and text images are cached.
  SDL_Surface* targetSurface() const { return surface_; }
  size_t cachedPictureCount() const { return pictures_.size() + sliced_.size(); }
  size_t cachedTextCount() const { return texts_.size(); }
  // The size in pixels of a text drawn at this pixel size, outline included
  // (0 x 0 without a font): for tests that check that labels fit.
  SDL_Point TextSize(const std::string& text, int pixelSize, bool outline);
  // Pixels of every cached picture raster together.
  size_t cachedPicturePixels() const;
  // Turned rasters cached, and their pixels.
  // Rasters a frame took from a look ahead (the first frame's, LookAhead).
  int preparedTaken() const { return preparedTaken_; }
  bool lookingAhead() const { return !rasterers_.empty(); }
  size_t cachedTurnedCount() const { return turned_.size(); }
  size_t cachedTurnedPixels() const { return turned_.cost(); }
  // A clockwise angle in degrees as the whole step its raster is kept at, in [0, 360).
  static int TurnStep(double degrees);
  // Frames drawn whole and frames drawn in parts.
  int fullRedraws() const { return fullRedraws_; }
  int partialRedraws() const { return partialRedraws_; }
  // Frames whose patched list was measured and compared in part.
  int measuredInPart() const { return measuredInPart_; }
  // Changed items of those frames that were not redrawn: they drew the same pixels.
  int changedButSame() const { return changedButSame_; }

 private:
  mutable eng::Log log_;
  struct TextureDeleter {
    void operator()(SDL_Texture* t) const;
  };
  using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
  struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };
  struct Image {
    TexturePtr texture;
    // Upright pictures that are also drawn turned keep the ARGB raster the
    // turned ones are made from; null elsewhere.
    std::unique_ptr<SDL_Surface, SurfaceDeleter> raster;
    int w = 0, h = 0;
    bool opaque = false;  // every pixel at full alpha
    // On the software renderer a streaming texture, whose pixels the
    // backend blends itself (blend.h) where a copy is one to one.
    bool direct = false;
    PixelBox inked;       // pictures: the pixels not fully transparent, from the raster's corner
  };
  struct PictureSource {
    bool ok = false;
    std::string svg;
    float x = 0, y = 0;           // the viewBox's origin
    float width = 0, height = 0;  // SVG user units
  };
  // Sources never move once made, so a raster is keyed by its source's address.
  struct PictureKey {
    const PictureSource* source = nullptr;
    int w = 0, h = 0;
    int turn = 0;       // whole degrees clockwise; upright rasters 0
    uint8_t look = 0;   // kGreyedLook, kFlipXLook, kFlipYLook
    bool operator==(const PictureKey&) const = default;
  };
  static constexpr uint8_t kGreyedLook = 1, kFlipXLook = 2, kFlipYLook = 4;
  struct PictureKeyHash {
    size_t operator()(const PictureKey& k) const;
  };
  struct FontDeleter {
    void operator()(TTF_Font* f) const;
  };
  using FontPtr = std::unique_ptr<TTF_Font, FontDeleter>;

  void DrawFrame(const eng::DrawList& list);
  // Each returns the pixel box the item covers in the viewport (empty when it
  // shows nothing) and draws it only when `draw` is set.
  PixelBox DrawWorldItem(const eng::WorldItem& item, const eng::DrawList& list, const DrawArea& vp, bool draw);
  PixelBox DrawUnclipped(const eng::WorldItem& item, const eng::DrawList& list, const DrawArea& vp, bool draw);
  // The list's clip shapes in viewport pixels, into clipRects_.
  void PlaceClips(const eng::DrawList& list, const DrawArea& vp);
  PixelBox DrawUIItem(const eng::UIItem& item, const DrawArea& vp, float canvasHeight, bool draw);
  // A whole sliced image over dst (viewport pixels); k is pixels per canvas pixel.
  PixelBox DrawSliced(const eng::UIItem& item, const SDL_FRect& dst, float k, const DrawArea& vp, bool draw);
  // Fills worldBoxes_ and uiBoxes_ for the list. `inPart`: the list patches
  // lastList_ (DrawList::patched), so only its patched items are measured
  // again; returns whether it was measured so.
  bool MeasureFrame(const eng::DrawList& list, const DrawArea& vp, bool inPart = false);
  // lastList_ becomes the list: only the patched items are copied when it
  // was measured in part.
  void RememberList(const eng::DrawList& list, bool inPart);
  // Starts rasterising the list's missing pictures on several threads at
  // once, for the frame's own measuring to take as they are done.
  void PrepareMissing(const eng::DrawList& list, const DrawArea& vp);
  // The look ahead's raster for the key once it is done (null when it has none).
  SDL_Surface* TakePrepared(const PictureKey& key);
  // Waits for the look ahead's threads and frees what the frame did not take.
  void FinishPrepared();
  // The boxes to redraw since the last frame; false when the whole picture
  // must be. `inPart`: as MeasureFrame returned.
  bool FindChanges(const eng::DrawList& list, const DrawArea& vp, std::vector<PixelBox>& dirty, bool inPart);
  void DrawRegions(const eng::DrawList& list, const DrawArea& vp, const std::vector<PixelBox>& dirty);
  const PictureSource* Source(const std::string& picture);
  // `greyed`: the raster without its colours (a disabled button).
  // `keepRaster`: the image keeps its raster too, to be turned from.
  Image* Picture(const std::string& picture, float pixelWidth, float pixelHeight, bool greyed = false,
                 bool keepRaster = false);
  // The picture drawn w by h pixels, mirrored as asked, then turned `turn`
  // degrees clockwise about its centre, in a raster just holding it: the
  // upright raster at that size, turned (turn_raster.h). Null while the look
  // ahead is only noting what is missing.
  Image* TurnedPicture(const PictureSource& src, const std::string& picture, int w, int h, int turn, bool flipX,
                       bool flipY);
  // A texture of a raster (taken over and freed, or kept in the image with
  // `keepRaster`; null gives no texture and a report for the picture).
  Image Rasterise(const std::string& picture, SDL_Surface* surf, bool greyed, bool keepRaster = false);
  // Copies the image one to one at `at` (viewport pixels, under the
  // renderer's clip) in the item's colour; false leaves it to SDL's copy:
  // not the software renderer, a tint, or a target format other than ours.
  bool CopyDirect(const Image& img, const SDL_Rect& at, const eng::Color& color);
  Image* Text(const std::string& text, int pixelSize, const eng::Color& color, bool outline, eng::TextAlign align);
  // The nine pieces of a sliced picture in one raster (see sliced_picture.h).
  Image* SlicedPicture(const std::string& picture, const eng::SliceBorder& slice, const sliced::Axis& x,
                       const sliced::Axis& y, bool greyed);
  TTF_Font* Font(int pixelSize, int outline, bool forDigits);
  SDL_Texture* Glow();
  // Window points (mouse) or normalised window coordinates (fingers) to
  // viewport pixels.
  eng::Vec2 MouseToViewport(int x, int y) const;
  eng::Vec2 FingerToViewport(float x, float y) const;
  void ForgetTextures();

  Options options_;
  std::string error_;
  bool videoInit_ = false, eventsInit_ = false, ttfInit_ = false;
  SDL_Window* window_ = nullptr;
  WindowWait wait_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool vsync_ = false;
  bool preRotate_ = false;  // turned pictures come from turned_

  std::unordered_map<std::string, PictureSource> sources_;
  std::set<std::string> reported_;  // pictures already logged as missing or broken
  LruCache<Image, PictureKey, PictureKeyHash> pictures_;
  LruCache<Image, PictureKey, PictureKeyHash> turned_;
  LruCache<Image> sliced_;  // keyed by picture, border and piece sizes
  struct RasterJob {
    PictureKey key;
    const std::string* svg = nullptr;
    int w = 0, h = 0;
    SDL_Surface* surface = nullptr;
  };
  static constexpr size_t kRasterThreads = 8;
  bool collecting_ = false;  // Picture only notes misses in jobs_
  std::vector<RasterJob> jobs_;
  std::unique_ptr<std::atomic<bool>[]> jobDone_;
  std::atomic<size_t> nextJob_{0};
  std::vector<std::thread> rasterers_;  // working on jobs_ while the frame is measured
  int preparedTaken_ = 0;
  int rasterised_ = 0;  // pictures rasterised since the last frame was measured
  LruCache<Image> texts_;
  std::string fontData_;
  bool fontReported_ = false;
  struct FontFace {
    FontPtr font;
    int size = 0, outline = 0;
    uint64_t used = 0;  // faceClock_ at the last use
    bool digits = false;  // every digit's glyph is loaded
  };
  // A face per size and outline while they are few: setting a face to
  // another size drops every glyph it has loaded, and counters of different
  // sizes (score, seconds) change in turns.
  static constexpr size_t kMaxFaces = 8;
  std::vector<FontFace> faces_;
  uint64_t faceClock_ = 0;
  void WarmDigits(FontFace& face, bool forDigits);
  TexturePtr glow_;

  // Frame pacing.
  uint64_t lastCounter_ = 0;
  uint64_t lastPresent_ = 0;
  uint64_t lastPump_ = 0;  // the last SDL_PumpEvents
  bool redrawNeeded_ = true;
  bool lastUnchanged_ = false;
  int unchangedFrames_ = 0;  // how still the screen is: frames that showed nothing new, lone changes aside
  int stillRun_ = 0;         // frames in a row that showed nothing new
  bool lastInMotion_ = false;
  double lastUntilChange_ = 0;  // real seconds, from the last list
  double plannedWait_ = 0;      // seconds this frame's PollInput chose to sleep
  bool wokeForChange_ = false;  // that sleep ended at the change the engine knew of
  bool hasFrame_ = false;
  eng::DrawList lastList_;
  uint64_t lastSerial_ = 0;  // the serial of the list lastList_ equals

  // Partial redraws, where the target keeps its picture between frames.
  bool keepsPicture_ = false;
  DrawArea lastViewport_;
  std::vector<PixelBox> worldBoxes_, uiBoxes_, lastWorldBoxes_, lastUIBoxes_, dirty_, allBoxes_;
  // What a world item drawn as a one-to-one copy puts on the screen: which
  // raster, where, in what colour, under which clip. Two items with the same
  // look draw the same pixels, however their turns and sizes differ below a
  // step (a clip moving slowly changes its items without changing them).
  struct Look {
    PictureKey raster;  // no source: not a copy, no look
    int clip = -1;
    int x = 0, y = 0, w = 0, h = 0;
    uint32_t rgba = 0;
    bool operator==(const Look&) const = default;
    bool known() const { return raster.source != nullptr; }
  };
  Look look_;  // of the world item measured or drawn last
  void NoteLook(const PictureKey& raster, const SDL_Rect& at, const eng::Color& color);
  std::vector<Look> worldLooks_, lastWorldLooks_;
  std::vector<SDL_Rect> windowRects_;
  // Clip shapes of the list being drawn, and the part of the viewport being
  // redrawn (the whole of it outside DrawRegions).
  std::vector<std::vector<SDL_Rect>> clipRects_;
  std::vector<PixelBox> clipBounds_;
  PixelBox region_;
  // What the last DrawUnclipped covers with opaque pixels (empty: nothing
  // for sure).
  PixelBox cover_;
  int fullRedraws_ = 0, partialRedraws_ = 0, measuredInPart_ = 0, changedButSame_ = 0;
  struct FrameStats {
    uint64_t since = 0;
    int frames = 0, full = 0, parts = 0;
    // Processor time of this thread, nanoseconds: in PollInput, between it
    // and Render (the engine's step), in Render.
    int64_t inputNs = 0, engineNs = 0, renderNs = 0;
    int64_t pixels = 0;
  } stats_;
  int64_t pollStart_ = 0, pollEnd_ = 0, renderStart_ = 0;
  void CountFrame(int full, int parts, int64_t pixels);
  void PollEvents(eng::InputState& input);
  void OpenFont();
  void DrainEvents(eng::InputState& input);

  // The one pointer: the mouse, or the first finger down until it lifts.
  enum class PointerOwner : uint8_t { None, Mouse, Finger };
  PointerOwner owner_ = PointerOwner::None;
  SDL_FingerID finger_ = 0;

  plat::AudioOut* audio_ = nullptr;
  bool audioPaused_ = false;
};
