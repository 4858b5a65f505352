// The picture cache: SVG sources read once, and textures of their rasters
// at the pixel sizes they are drawn at (upright, greyed, mirrored, turned in
// whole degrees, or sliced in nine). Pictures are <assetsDir>/art/<name>.svg.
//
// A missing or broken picture is logged once and yields null; the caller
// draws nothing for it. Textures are made with the renderer given by Attach;
// before that only a look ahead may run.
//
// The look ahead rasterises a frame's missing pictures side by side before
// the frame needs them: BeginLookAhead, then every Picture call of a measure
// only notes what is missing (and returns null), then StartLookAhead hands
// the notes to worker threads, or with no threads rasterises them at once on
// the caller's. Picture then takes a raster from there, waiting for it if it
// is not done yet; FinishLookAhead joins the threads and frees what no
// Picture took. Not thread safe otherwise: one caller.
//
// With a disk folder (Options::rasterCacheDir), the look ahead's workers read
// each raster from there when a whole one is kept for it
// (raster_disk_cache.h), and the rasters they had to make are written there
// by StoreRasters, on a thread of its own, once the frame is shown.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backends/sdl/dirty_regions.h"
#include "backends/sdl/lru_cache.h"
#include "backends/sdl/picture_key.h"
#include "backends/sdl/raster_disk_cache.h"
#include "backends/sdl/sliced_picture.h"
#include "backends/sdl/texture_image.h"
#include "engine/log.h"
#include "engine/ui.h"

struct PictureCacheOptions {
  std::string assetsDir = "assets";
  size_t textureCacheLimit = 1024;  // upright rasters; sliced ones apart, as many
  // Pixel budgets; 0 fits them to the screen once FitScreen knows its size.
  // No budget evicts a picture the frame being drawn uses.
  size_t uprightCachePixels = 0;
  size_t turnedCacheLimit = 512;
  size_t turnedCachePixels = 0;
  // Worker threads of a look ahead; 0 rasterises its pictures on the
  // caller's thread (where there are no threads: the web).
  size_t lookAheadThreads = 8;
  // The look ahead's rasters are kept here between runs; empty: nowhere.
  std::string rasterCacheDir;
  // Names the build, so that another one never reads these rasters.
  std::string rasterCacheBuild;
  // The renderer scales textures as it draws them, smoothly and at no cost
  // (a GPU: the web's WebGL). A picture rasterised before and now wanted at
  // a size it has no raster of (an animation's moment) is drawn scaled down
  // from its raster of the least larger size up to a quarter larger; when it
  // has none, one is made at the next size up a ladder of steps a ninth
  // apart (two steps when it is larger than every raster it has: growing).
  // The sizes of a growing or shrinking effect then share a few rasters
  // instead of each costing its own frame a rasterising. A picture's first
  // raster, and any size it has a raster of, stay exact.
  bool scaleNearSizes = false;
};

class PictureCache {
 public:
  using Options = PictureCacheOptions;
  using Image = TextureImage;

  PictureCache(Options options, eng::Log& log);
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The renderer textures are made for; `streaming`: it draws in software
  // into a surface that keeps its picture, so rasters become streaming
  // textures that the painter may copy itself (TextureImage::direct).
  void Attach(SDL_Renderer* renderer, bool streaming);
  // Bounds the caches by the screen they draw for: upright rasters at rest
  // to kUprightScreens screens of pixels (a background taller than the
  // screen and the pictures over it), those at an animation's stepped sizes
  // to kAnimatedScreens (a scale-in passes through a dozen), turned ones to
  // kTurnedScreens (the few items turning at once,
  // every step of a hint's cycle at that screen's jewel size: 0.8 screens
  // at 480x800 and at 1080x1920). Turned rasters beyond the budget while
  // all within it are in use go to a spare of a few.
  static constexpr double kUprightScreens = 3;
  static constexpr double kAnimatedScreens = 0.25;
  static constexpr double kTurnedScreens = 1;
  static constexpr size_t kSpareTurned = 4;  // the few items turning in one frame
  void FitScreen(int pixelWidth, int pixelHeight);
  // A new frame: what the last one drew may be evicted now. Now and then
  // a large upright raster (a sixteenth of the screen or more: a card, a
  // panel) not drawn for kLargeRestFrames goes, even within the budget: what
  // is drawn once, for a moment, is not kept for good.
  static constexpr uint64_t kLargeRestFrames = 600;
  void FrameBegun();
  // Every texture goes (the device was reset); sources stay.
  void Forget();

  // The picture's source, read on first use; null when missing or broken.
  const PictureSource* Source(const std::string& picture);
  // The picture drawn pixelWidth by pixelHeight pixels: rounded down to a
  // step of a few pixels, or exact when both are whole. `greyed`: without
  // its colours (a disabled button). `keepRaster`: the image keeps its
  // raster too, to be turned from.
  Image* Picture(const std::string& picture, float pixelWidth, float pixelHeight, bool greyed = false,
                 bool keepRaster = false);
  // The picture drawn w by h pixels, mirrored as asked, then turned `turn`
  // degrees clockwise about its centre, in a raster just holding it: the
  // upright raster at that size, turned (turn_raster.h). Null during a look
  // ahead's notes.
  Image* Turned(const PictureSource& src, const std::string& picture, int w, int h, int turn, bool flipX,
                bool flipY);
  // The nine pieces of a sliced picture in one raster (see sliced_picture.h).
  Image* Sliced(const std::string& picture, const eng::SliceBorder& slice, const sliced::Axis& x,
                const sliced::Axis& y, bool greyed);

  void BeginLookAhead();
  void StartLookAhead();
  void FinishLookAhead();
  // Writes the rasters the look ahead had to make to the disk folder, off the
  // caller's thread (on it, with no look-ahead threads); call once the frame
  // that took them is shown. A write that fails is logged once.
  void StoreRasters();
  // Between BeginLookAhead and StartLookAhead: pictures are only noted.
  bool collecting() const { return collecting_; }
  // Between StartLookAhead (with two pictures or more) and FinishLookAhead.
  bool lookingAhead() const { return !jobs_.empty() && !collecting_; }
  // Rasters taken from a look ahead, ever.
  int preparedTaken() const { return preparedTaken_; }
  // Rasters a look ahead read from the disk folder, ever.
  int diskHits() const { return diskHits_.load(); }
  // Pictures rasterised since the last call.
  int TakeRasterised() { return std::exchange(rasterised_, 0); }
  int rasterisedSinceTaken() const { return rasterised_; }

  size_t count() const { return pictures_.size() + animated_.size() + sliced_.size(); }
  // Pixels of every upright and sliced raster together.
  size_t pixels() const;
  size_t turnedCount() const { return turned_.size() + turnedSpare_.size(); }
  size_t turnedPixels() const { return turned_.cost() + turnedSpare_.cost(); }
  // Turned rasters made, ever.
  int turnedMade() const { return turnedMade_; }
  // The budgets in force (pixels).
  size_t uprightBudget() const { return pictures_.costLimit(); }
  size_t turnedBudget() const { return turned_.costLimit(); }
  // A clockwise angle in degrees as the whole step its raster is kept at, in [0, 360).
  static int TurnStep(double degrees);
  // The least step of the near-sizes ladder at or above `px` pixels.
  static int LadderUp(int px);
  bool scalesNearSizes() const { return options_.scaleNearSizes; }

 private:
  // A texture of a raster (taken over and freed, or kept in the image with
  // `keepRaster`; null gives no texture and a report for the picture).
  // `facts`: the raster's opaque flag and inked box, already known. `plain`:
  // receives the raster as it was before greying, for the disk folder.
  Image Rasterise(const std::string& picture, SDL_Surface* surf, bool greyed, bool keepRaster = false,
                  const CachedRaster* facts = nullptr, SurfacePtr* plain = nullptr);
  struct Prepared {
    CachedRaster raster;  // its facts are known whenever it has a surface
    bool made = false;    // rasterised, not read: to be stored
    uint64_t diskKey = 0;
  };
  Prepared TakePrepared(const PictureKey& key);
  void JoinWriter();
  // scaleNearSizes: a cached raster among `made` at least `want`'s size and
  // at most kNearScale times it (the smallest), or null; the key a new
  // raster for `want` is made at.
  Image* Near(std::vector<PictureKey>& made, const PictureKey& want);
  static PictureKey NearKey(const std::vector<PictureKey>& made, PictureKey want);
  static constexpr double kNearScale = 1.26;  // two steps of the ladder

  Options options_;
  eng::Log& log_;
  SDL_Renderer* renderer_ = nullptr;
  bool streaming_ = false;
  std::unordered_map<std::string, PictureSource> sources_;
  std::set<std::string> reported_;  // pictures already logged as missing or broken
  // An image and the frame that last drew it.
  struct Kept {
    Image img;
    uint64_t used = 0;
  };
  Image* Use(Kept* kept);
  Image* FindUpright(const PictureKey& key);  // at rest or animated
  // Upright at rest and at an animation's steps, kept rasters counted.
  LruCache<Kept, PictureKey, PictureKeyHash> pictures_;
  LruCache<Kept, PictureKey, PictureKeyHash> animated_;
  // Turned rasters within the budget; beyond it, while every kept one is
  // still in use (a wobble's steps cycling through more than fit), new ones
  // go to a spare of a few, so the kept share still serves each cycle
  // instead of each being pushed out before it comes round again.
  LruCache<Kept, PictureKey, PictureKeyHash> turned_;
  LruCache<Kept, PictureKey, PictureKeyHash> turnedSpare_;
  uint64_t frame_ = 1;
  size_t largePixels_ = std::numeric_limits<size_t>::max();  // FitScreen's sixteenth of a screen
  int turnedMade_ = 0;
  // scaleNearSizes: the upright rasters made of each source (some may have
  // left the cache since).
  std::unordered_map<const PictureSource*, std::vector<PictureKey>> rastersOf_;
  LruCache<Image> sliced_;  // keyed by picture, border and piece sizes
  RasterDiskCache disk_;

  struct RasterJob {
    PictureKey key;
    const std::string* svg = nullptr;
    int w = 0, h = 0;
    Prepared prepared;
  };
  bool collecting_ = false;
  std::vector<RasterJob> jobs_;
  std::unique_ptr<std::atomic<bool>[]> jobDone_;
  std::atomic<size_t> nextJob_{0};
  std::vector<std::thread> rasterers_;
  int preparedTaken_ = 0;
  int rasterised_ = 0;
  std::atomic<int> diskHits_{0};

  std::vector<std::pair<uint64_t, CachedRaster>> unstored_;  // made, not yet written
  std::thread writer_;
  std::string writeError_;  // the writer's first failure; read once it is joined
  bool writeErrorTold_ = false;
};
