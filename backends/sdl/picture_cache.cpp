#include "backends/sdl/picture_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "backends/sdl/file_bytes.h"
#include "backends/sdl/svg_raster.h"
#include "backends/sdl/turn_raster.h"
#include "engine/resources.h"

namespace {

constexpr int kSizeStep = 4;           // animated sizes are rasterised in steps of this many pixels
constexpr int kMaxPictureSide = 4096;  // a runaway scale must not allocate gigabytes
// A turned raster drawn within this many frames is in use (a hint's whole
// cycle, 1.3 s, and a little more).
constexpr uint64_t kTurnedInUseFrames = 120;

// A budget given in the options, else `fitted` (no bound before the screen is known).
size_t BudgetOr(size_t given, size_t fitted = std::numeric_limits<size_t>::max()) { return given ? given : fitted; }

size_t PixelsOf(const TextureImage& img) {
  const size_t own = static_cast<size_t>(img.w) * static_cast<size_t>(img.h);
  return img.raster ? 2 * own : own;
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

}  // namespace

PictureCache::PictureCache(Options options, eng::Log& log)
    : options_(std::move(options)),
      log_(log),
      pictures_(std::max<size_t>(1, options_.textureCacheLimit), BudgetOr(options_.uprightCachePixels)),
      animated_(std::max<size_t>(1, options_.textureCacheLimit), BudgetOr(options_.uprightCachePixels)),
      turned_(std::max<size_t>(1, options_.turnedCacheLimit), BudgetOr(options_.turnedCachePixels)),
      turnedSpare_(PictureCache::kSpareTurned),
      sliced_(std::max<size_t>(1, options_.textureCacheLimit)),
      // A new rasteriser may draw the same art otherwise.
      disk_(options_.rasterCacheDir, options_.rasterCacheBuild + '|' + RasteriserVersion()) {}

PictureCache::~PictureCache() {
  // A look ahead whose frame never came (the window failed to open).
  FinishLookAhead();
  JoinWriter();
}

void PictureCache::Attach(SDL_Renderer* renderer, bool streaming) {
  renderer_ = renderer;
  streaming_ = streaming;
}

void PictureCache::FitScreen(int pixelWidth, int pixelHeight) {
  const double screen = static_cast<double>(std::max(1, pixelWidth)) * static_cast<double>(std::max(1, pixelHeight));
  pictures_.SetCostLimit(BudgetOr(options_.uprightCachePixels, static_cast<size_t>(kUprightScreens * screen)));
  animated_.SetCostLimit(BudgetOr(options_.uprightCachePixels, static_cast<size_t>(kAnimatedScreens * screen)));
  turned_.SetCostLimit(BudgetOr(options_.turnedCachePixels, static_cast<size_t>(kTurnedScreens * screen)));
  largePixels_ = static_cast<size_t>(screen / 16);
}

void PictureCache::FrameBegun() {
  if (++frame_ % 60 != 0) return;
  const auto idleLarge = [this](const Kept& k, size_t cost) {
    return cost >= largePixels_ && k.used + kLargeRestFrames < frame_;
  };
  pictures_.EraseIf(idleLarge);
  animated_.EraseIf(idleLarge);
}

PictureCache::Image* PictureCache::FindUpright(const PictureKey& key) {
  // A near size may have been made at rest or during an animation.
  if (Kept* kept = pictures_.Find(key)) return Use(kept);
  if (Kept* kept = animated_.Find(key)) return Use(kept);
  return nullptr;
}

PictureCache::Image* PictureCache::Use(Kept* kept) {
  kept->used = frame_;
  return &kept->img;
}

void PictureCache::Forget() {
  pictures_.Clear();
  animated_.Clear();
  sliced_.Clear();
  turned_.Clear();
  turnedSpare_.Clear();
}

const PictureSource* PictureCache::Source(const std::string& picture) {
  auto it = sources_.find(picture);
  if (it == sources_.end()) {
    PictureSource src;
    if (!eng::Resources::IsSafePath(picture)) {
      log_.Line("picture name refused: \"" + picture + "\"");
    } else {
      const std::string path = options_.assetsDir + "/art/" + picture + ".svg";
      bool found = false;
      src.svg = ReadFileBytes(path, found);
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

PictureCache::Image* PictureCache::Picture(const std::string& picture, float pixelWidth, float pixelHeight,
                                           bool greyed, bool keepRaster) {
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
  PictureKey key{src, w, h, 0, greyed ? kGreyedLook : uint8_t{0}};
  // Sizes at rest and the steps an animation passes through are kept apart:
  // a scale-in leaves a raster at every step, which must not push out the
  // pictures at rest.
  auto& cache = whole ? pictures_ : animated_;
  Kept* kept = cache.Find(key);
  Image* hit = kept ? Use(kept) : nullptr;
  if (hit && (!keepRaster || hit->raster)) return hit;
  if (!hit && !keepRaster && options_.scaleNearSizes) {
    if (auto made = rastersOf_.find(src); made != rastersOf_.end()) {
      if (Image* near = Near(made->second, key)) return near;
      key = NearKey(made->second, key);
      if (Image* near = FindUpright(key)) return near;
    }
  }
  if (collecting_) {  // a look ahead: only note what is missing
    if (std::none_of(jobs_.begin(), jobs_.end(), [&](const RasterJob& j) { return j.key == key; }))
      jobs_.push_back({key, &src->svg, key.w, key.h, {}});
    return nullptr;
  }
  if (hit) {
    // Drawn upright so far, now turned too: its texture stays, the raster
    // it was made from is made again once and kept.
    SDL_Surface* surf = jobs_.empty() ? nullptr : TakePrepared(key).raster.surface.release();
    if (!surf) surf = RasteriseSvg(src->svg, w, h);
    ++rasterised_;
    surf = ToArgb(surf);
    if (!surf) {
      if (reported_.insert(picture).second)
        log_.Line("picture \"" + picture + "\" could not be rasterised again: " + SDL_GetError());
      return hit;
    }
    if (greyed) Desaturate(surf);
    Kept again{std::move(*hit), frame_};
    again.img.raster.reset(surf);
    const size_t cost = PixelsOf(again.img);
    return Use(&cache.Insert(key, std::move(again), cost, [this](const Kept& k) { return k.used != frame_; }));
  }

  // The rasteriser itself draws at the size, the picture's user units mapped
  // onto exactly w by h pixels even where that bends the aspect a little (a
  // frame band one cell long): an edge of the art then falls on a pixel
  // edge. Stretching a raster afterwards, or rasterising at a size the art
  // does not fill, leaves half-covered rows and columns at the edges, and two
  // pieces side by side show a dark seam between them.
  Prepared prepared = jobs_.empty() ? Prepared{} : TakePrepared(key);
  const bool facts = prepared.raster.surface != nullptr;
  SDL_Surface* surf = prepared.raster.surface.release();
  if (!surf) surf = RasteriseSvg(src->svg, key.w, key.h);
  ++rasterised_;
  SurfacePtr plain;
  Image img = Rasterise(picture, surf, greyed, keepRaster, facts ? &prepared.raster : nullptr,
                        prepared.made ? &plain : nullptr);
  if (plain) {
    prepared.raster.surface = std::move(plain);
    unstored_.emplace_back(prepared.diskKey, std::move(prepared.raster));
  }
  if (!img.texture) return nullptr;
  if (options_.scaleNearSizes) {
    std::vector<PictureKey>& made = rastersOf_[src];
    if (std::find(made.begin(), made.end(), key) == made.end()) made.push_back(key);  // made again after it left
  }
  const size_t cost = PixelsOf(img);
  // What this frame drew stays, whatever the budget: evicting it would
  // rasterise it again in the next frame.
  return Use(&cache.Insert(key, Kept{std::move(img), frame_}, cost,
                               [this](const Kept& k) { return k.used != frame_; }));
}

PictureCache::Image* PictureCache::Turned(const PictureSource& src, const std::string& picture, int w, int h,
                                          int turn, bool flipX, bool flipY) {
  if (collecting_) return nullptr;  // made when the frame is measured
  const PictureKey key{&src, w, h, turn,
                       static_cast<uint8_t>((flipX ? kFlipXLook : 0) | (flipY ? kFlipYLook : 0))};
  if (Kept* hit = turned_.Find(key)) return Use(hit);
  if (Kept* hit = turnedSpare_.Find(key)) return Use(hit);
  // Turned from the upright raster at the same size, made and cached as for
  // drawing upright: one rasterisation of the art serves every degree. A
  // streaming texture's pixels are that raster already; other renderers
  // keep a copy beside the texture.
  Image* upright = Picture(picture, static_cast<float>(w), static_cast<float>(h), false, !streaming_);
  if (!upright) return nullptr;  // missing, broken or left to the look ahead
  SDL_Surface* surf = nullptr;
  if (upright->raster) {
    surf = TurnRaster(upright->raster.get(), turn, flipX, flipY);
  } else if (upright->direct) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(upright->texture.get(), nullptr, &pixels, &pitch) == 0) {
      SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(pixels, upright->w, upright->h, 32, pitch,
                                                             SDL_PIXELFORMAT_ARGB8888);
      if (view) surf = TurnRaster(view, turn, flipX, flipY);
      SDL_FreeSurface(view);
      SDL_UnlockTexture(upright->texture.get());
    }
  } else {
    return nullptr;
  }
  if (!surf && reported_.insert(picture).second)
    log_.Line("picture \"" + picture + "\" could not be turned: " + SDL_GetError());
  Image img = Rasterise(picture, surf, false);
  if (!img.texture) return nullptr;
  ++turnedMade_;
  const size_t pixels = static_cast<size_t>(img.w) * static_cast<size_t>(img.h);
  // Into the budget when it has room or its least recently drawn raster
  // is no longer in use (then least recently drawn first, as ever); else
  // into the spare.
  const Kept* oldest = turned_.Oldest();
  if (turned_.cost() + pixels <= turned_.costLimit() || !oldest || oldest->used + kTurnedInUseFrames < frame_)
    return Use(&turned_.Insert(key, Kept{std::move(img), frame_}, pixels));
  return Use(&turnedSpare_.Insert(key, Kept{std::move(img), frame_}, pixels));
}

PictureCache::Image PictureCache::Rasterise(const std::string& picture, SDL_Surface* surf, bool greyed,
                                            bool keepRaster, const CachedRaster* facts, SurfacePtr* plain) {
  surf = ToArgb(surf);
  // The raster goes to disk as rasterised: greying changes it and a kept
  // raster stays with the image, so those keep a copy of their own.
  SurfacePtr copy;
  if (surf && plain && (greyed || keepRaster)) copy.reset(SDL_DuplicateSurface(surf));
  if (surf && greyed) Desaturate(surf);
  SDL_Texture* tex = nullptr;
  Image img;
  if (surf && streaming_ && surf->format->format == SDL_PIXELFORMAT_ARGB8888) {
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
    img.opaque = facts ? facts->opaque : IsOpaque(surf);
    img.inked = facts ? facts->inked : img.opaque ? PixelBox{0, 0, surf->w, surf->h} : InkedBounds(surf);
    if (keepRaster && tex && surf->format->format == SDL_PIXELFORMAT_ARGB8888) {
      img.raster.reset(surf);
    } else if (plain && !copy) {
      copy.reset(surf);
    } else {
      SDL_FreeSurface(surf);
    }
  }
  if (plain) *plain = std::move(copy);
  if (!tex) {
    if (reported_.insert(picture).second)
      log_.Line("picture \"" + picture + "\" could not be drawn: " + SDL_GetError());
    return {};
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  img.texture.reset(tex);
  return img;
}

PictureCache::Image* PictureCache::Sliced(const std::string& picture, const eng::SliceBorder& slice,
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

size_t PictureCache::pixels() const {
  size_t pixels = 0;
  auto add = [&](const Image& img) { pixels += static_cast<size_t>(img.w) * static_cast<size_t>(img.h); };
  pictures_.ForEach([&](const Kept& k) { add(k.img); });
  animated_.ForEach([&](const Kept& k) { add(k.img); });
  sliced_.ForEach(add);
  return pixels;
}

PictureCache::Image* PictureCache::Near(std::vector<PictureKey>& made, const PictureKey& want) {
  for (;;) {
    auto best = made.end();
    for (auto k = made.begin(); k != made.end(); ++k) {
      if (k->look != want.look || k->w < want.w || k->h < want.h) continue;
      if (k->w > want.w * kNearScale || k->h > want.h * kNearScale) continue;
      if (best == made.end() || int64_t{k->w} * k->h < int64_t{best->w} * best->h) best = k;
    }
    if (best == made.end()) return nullptr;
    if (Image* img = FindUpright(*best)) return img;
    made.erase(best);  // gone from the cache since
  }
}

PictureKey PictureCache::NearKey(const std::vector<PictureKey>& made, PictureKey want) {
  // Larger than every raster it has: most likely growing, so a step further
  // up serves the next frames too. Otherwise (shrinking) the next step up.
  const bool growing = std::none_of(made.begin(), made.end(), [&](const PictureKey& k) {
    return k.look == want.look && k.w >= want.w && k.h >= want.h;
  });
  want.w = growing ? LadderUp(LadderUp(want.w) + 1) : LadderUp(want.w);
  want.h = growing ? LadderUp(LadderUp(want.h) + 1) : LadderUp(want.h);
  return want;
}

int PictureCache::LadderUp(int px) {
  // Steps of 2^(1/6), each rounded up to whole pixels: drawn from the step
  // above, a picture is scaled down by a ninth at most, which a moving
  // picture does not show.
  constexpr double kStepsPerOctave = 6;
  if (px <= 8 || px >= kMaxPictureSide) return std::max(px, 1);
  const auto step = [](double k) { return static_cast<int>(std::ceil(std::exp2(k / kStepsPerOctave) - 1e-6)); };
  double k = std::floor(std::log2(static_cast<double>(px)) * kStepsPerOctave) - 1;
  while (step(k) < px) ++k;
  return std::min(step(k), kMaxPictureSide);
}

int PictureCache::TurnStep(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  const auto whole = static_cast<long long>(std::llround(std::fmod(degrees, 360.0)));
  return static_cast<int>(((whole % 360) + 360) % 360);
}

// ---- the look ahead ---------------------------------------------------------

void PictureCache::BeginLookAhead() {
  FinishLookAhead();
  collecting_ = true;
}

void PictureCache::StartLookAhead() {
  collecting_ = false;
  if (jobs_.size() < 2) {
    jobs_.clear();
    return;
  }
  // The largest first, so that a full-screen background starts at once and
  // the small ones share the other threads, while the caller measures the
  // frame (its texts first) and takes each raster as it is done.
  std::sort(jobs_.begin(), jobs_.end(),
            [](const RasterJob& a, const RasterJob& b) { return long{a.w} * a.h > long{b.w} * b.h; });
  jobDone_ = std::make_unique<std::atomic<bool>[]>(jobs_.size());
  nextJob_ = 0;
  // Each worker also converts and inspects what it made, so the frame's
  // thread only makes textures.
  auto work = [this] {
    for (size_t i = nextJob_++; i < jobs_.size(); i = nextJob_++) {
      RasterJob& job = jobs_[i];
      Prepared& p = job.prepared;
      if (disk_.enabled()) {
        p.diskKey = disk_.Key(*job.svg, job.w, job.h);
        if (disk_.Load(p.diskKey, job.w, job.h, p.raster)) ++diskHits_;
      }
      if (!p.raster.surface) {
        p.raster.surface.reset(ToArgb(RasteriseSvg(*job.svg, job.w, job.h)));
        if (SDL_Surface* surf = p.raster.surface.get()) {
          p.raster.opaque = IsOpaque(surf);
          p.raster.inked = p.raster.opaque ? PixelBox{0, 0, surf->w, surf->h} : InkedBounds(surf);
          p.made = disk_.enabled() && surf->format->format == SDL_PIXELFORMAT_ARGB8888;
        }
      }
      jobDone_[i].store(true, std::memory_order_release);
      jobDone_[i].notify_one();
    }
  };
  const size_t threads = std::min<size_t>(
      {jobs_.size(), options_.lookAheadThreads, std::max(1u, std::thread::hardware_concurrency())});
  if (threads == 0) {
    work();
    return;
  }
  for (size_t t = 0; t < threads; ++t) rasterers_.emplace_back(work);
}

PictureCache::Prepared PictureCache::TakePrepared(const PictureKey& key) {
  for (size_t i = 0; i < jobs_.size(); ++i) {
    if (!(jobs_[i].key == key)) continue;
    jobDone_[i].wait(false, std::memory_order_acquire);
    if (jobs_[i].prepared.raster.surface) ++preparedTaken_;
    return std::exchange(jobs_[i].prepared, Prepared{});
  }
  return {};
}

void PictureCache::FinishLookAhead() {
  for (std::thread& t : rasterers_) t.join();
  rasterers_.clear();
  collecting_ = false;
  // What the look ahead made but the frame did not take is not kept.
  jobs_.clear();
  jobDone_.reset();
}

// ---- the disk folder ----------------------------------------------------------

void PictureCache::StoreRasters() {
  if (unstored_.empty()) return;
  JoinWriter();
  auto write = [this](const std::vector<std::pair<uint64_t, CachedRaster>>& rasters) {
    std::string error;
    for (const auto& [key, raster] : rasters)
      if (!disk_.Store(key, raster, error) && writeError_.empty()) writeError_ = error;
    disk_.Trim();
  };
  if (options_.lookAheadThreads == 0) {
    write(std::exchange(unstored_, {}));
    JoinWriter();
    return;
  }
  writer_ = std::thread([write, rasters = std::exchange(unstored_, {})] { write(rasters); });
}

void PictureCache::JoinWriter() {
  if (writer_.joinable()) writer_.join();
  if (writeError_.empty()) return;
  // A read-only or full folder fails every write alike: once is enough.
  if (!writeErrorTold_) log_.Line("pictures are not kept on disk: " + writeError_);
  writeErrorTold_ = true;
  writeError_.clear();
}
