// The picture cache alone, on SDL's software renderer: no window.
#include "backends/sdl/picture_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "backends/sdl/svg_raster.h"
#include "backends/sdl/turn_raster.h"
#include "sdl_test_support.h"

namespace {

class PictureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_.SetEcho(false);
    ASSERT_NE(target_.renderer, nullptr) << SDL_GetError();
  }
  PictureCache::Options Options(size_t threads = 8) const {
    PictureCache::Options o;
    o.assetsDir = assets_.dir();
    o.lookAheadThreads = threads;
    return o;
  }
  sdltest::TempAssets assets_;
  sdltest::SoftwareTarget target_;
  eng::Log log_;
};

TEST_F(PictureCacheTest, RastersAreKeptPerSizeStepAndLook) {
  PictureCache cache(Options(), log_);
  cache.Attach(target_.renderer, true);
  TextureImage* stepped = cache.Picture("halves", 37.4f, 38.6f);
  ASSERT_NE(stepped, nullptr);
  EXPECT_EQ(stepped->w, 36) << "animated sizes share steps";
  EXPECT_EQ(stepped->h, 36);
  EXPECT_EQ(cache.Picture("halves", 39.5f, 36.2f), stepped);
  TextureImage* whole = cache.Picture("halves", 37, 37);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->w, 37) << "a size at rest is drawn exactly";
  TextureImage* greyed = cache.Picture("halves", 37, 37, true);
  ASSERT_NE(greyed, nullptr);
  EXPECT_NE(greyed, whole);
  EXPECT_EQ(cache.count(), 3u);
  EXPECT_EQ(cache.TakeRasterised(), 3);
  EXPECT_EQ(cache.TakeRasterised(), 0);
  EXPECT_EQ(cache.pixels(), size_t{36 * 36 + 2 * 37 * 37});
  EXPECT_TRUE(whole->direct) << "streaming, for the painter's own copies";
  const TextureImage* square = cache.Picture("square", 37, 37);
  ASSERT_NE(square, nullptr);
  EXPECT_TRUE(square->opaque);
  EXPECT_EQ(square->inked, (PixelBox{0, 0, 37, 37}));

  const PictureSource* src = cache.Source("halves");
  ASSERT_NE(src, nullptr);
  TextureImage* turned = cache.Turned(*src, "halves", 40, 20, 90, false, false);
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turned->w, 20) << "a quarter turn stands the raster up";
  EXPECT_EQ(turned->h, 40);
  EXPECT_EQ(cache.Turned(*src, "halves", 40, 20, 90, false, false), turned);
  EXPECT_NE(cache.Turned(*src, "halves", 40, 20, 90, true, false), turned) << "mirrored is another look";
  EXPECT_EQ(cache.turnedCount(), 2u);
  EXPECT_EQ(cache.turnedPixels(), size_t{2 * 40 * 20});

  EXPECT_EQ(cache.count(), 5u) << "the turned ones come from an upright raster";
  cache.Forget();
  EXPECT_EQ(cache.count(), 0u);
  EXPECT_EQ(cache.turnedCount(), 0u);
  EXPECT_NE(cache.Picture("halves", 37, 37), nullptr) << "sources outlive the device";
}

// Fitted to a screen, the upright rasters stay within their pixel budgets:
// the sizes a scale animation passed through in a small one of their own,
// least recently drawn first, so they push out no picture at rest; and no
// budget evicts what the frame being drawn uses, however far over.
TEST_F(PictureCacheTest, UprightRastersAreBoundedByTheScreenButNotWithinAFrame) {
  PictureCache cache(Options(), log_);
  cache.Attach(target_.renderer, true);
  cache.FitScreen(40, 40);
  ASSERT_EQ(cache.uprightBudget(), size_t{4800}) << "three screens";
  ASSERT_NE(cache.Picture("square", 20, 20), nullptr);
  for (int side = 20; side <= 60; side += 4) {  // a scale animation, a stepped size a frame
    cache.FrameBegun();
    ASSERT_NE(cache.Picture("halves", static_cast<float>(side) + 0.5f, static_cast<float>(side) + 0.5f), nullptr);
    EXPECT_LE(cache.pixels(), 20 * 20 + std::max(800, side * side)) << "half a screen of steps, at " << side;
  }
  EXPECT_EQ(cache.count(), 2u) << "the picture at rest and the last step";

  cache.FrameBegun();
  const TextureImage* a = cache.Picture("halves", 50, 50);
  const TextureImage* b = cache.Picture("square", 50, 50);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(cache.count(), 3u) << "both drawn in this frame, over the budget; the one drawn before made way";
  EXPECT_EQ(cache.Picture("halves", 50, 50), a);
  EXPECT_EQ(cache.TakeRasterised(), 14);
  cache.FrameBegun();
  EXPECT_EQ(cache.Picture("halves", 50, 50), a);
  ASSERT_NE(cache.Picture("square", 30, 30), nullptr);
  EXPECT_EQ(cache.count(), 3u) << "a later frame evicts what it did not draw";
  EXPECT_EQ(cache.Picture("halves", 50, 50), a);
  EXPECT_EQ(cache.TakeRasterised(), 1);
}

// A large picture drawn for a moment (a card, a panel) goes once it has not
// been drawn for a while, even within the budget; a large one drawn every
// frame and a small one left alone stay.
TEST_F(PictureCacheTest, ALargePictureDrawnOnceIsNotKeptForGood) {
  PictureCache cache(Options(), log_);
  cache.Attach(target_.renderer, true);
  cache.FitScreen(80, 80);  // a sixteenth: 400 pixels
  cache.FrameBegun();
  ASSERT_NE(cache.Picture("halves", 30, 30), nullptr);  // large, drawn once
  ASSERT_NE(cache.Picture("square", 19, 19), nullptr);  // small, drawn once
  for (uint64_t f = 0; f < PictureCache::kLargeRestFrames + 120; ++f) {
    cache.FrameBegun();
    ASSERT_NE(cache.Picture("square", 30, 30), nullptr);  // large, drawn every frame
  }
  EXPECT_EQ(cache.count(), 2u);
  EXPECT_EQ(cache.pixels(), size_t{19 * 19 + 30 * 30});
  EXPECT_EQ(cache.TakeRasterised(), 3);
}

// On the software renderer a picture turned is turned from its streaming
// texture's own pixels: the upright raster is not kept twice, and the
// turned pixels are those turned from the rasteriser's output.
TEST_F(PictureCacheTest, TurnedFromTheStreamingTextureWithoutASecondRaster) {
  PictureCache cache(Options(), log_);
  cache.Attach(target_.renderer, true);
  const PictureSource* src = cache.Source("halves");
  ASSERT_NE(src, nullptr);
  TextureImage* turned = cache.Turned(*src, "halves", 40, 20, 17, false, false);
  ASSERT_NE(turned, nullptr);
  const TextureImage* upright = cache.Picture("halves", 40, 20);
  ASSERT_NE(upright, nullptr);
  EXPECT_EQ(upright->raster, nullptr);
  EXPECT_EQ(cache.pixels(), size_t{40 * 20});

  SDL_Surface* raster = RasteriseSvg(src->svg, 40, 20);
  ASSERT_NE(raster, nullptr);
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(raster, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raster);
  ASSERT_NE(argb, nullptr);
  SDL_Surface* expected = TurnRaster(argb, 17, false, false);
  SDL_FreeSurface(argb);
  ASSERT_NE(expected, nullptr);
  ASSERT_EQ(turned->w, expected->w);
  ASSERT_EQ(turned->h, expected->h);
  const std::vector<uint32_t> got = sdltest::TexturePixels(*turned);
  ASSERT_EQ(got.size(), static_cast<size_t>(expected->w * expected->h));
  int differing = 0;
  for (int y = 0; y < expected->h; ++y)
    for (int x = 0; x < expected->w; ++x)
      differing += got[static_cast<size_t>(y * expected->w + x)] !=
                   reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(expected->pixels) + y * expected->pitch)[x];
  SDL_FreeSurface(expected);
  EXPECT_EQ(differing, 0);
}

// A wobble that cycles through more turned steps than the budget holds:
// LRU would push each out just before it came round again and turn every
// step every cycle; the kept share is served instead and the rest turned
// into the spare, so each later cycle turns only what did not fit. Once
// the wobble stops, its rasters age and the next item's take their place.
TEST_F(PictureCacheTest, TurnedStepsCyclingBeyondTheBudgetKeepAShare) {
  PictureCache cache(Options(), log_);
  cache.Attach(target_.renderer, true);
  const PictureSource* halves = cache.Source("halves");
  const PictureSource* square = cache.Source("square");
  ASSERT_TRUE(halves && square);
  cache.FitScreen(100, 100);  // one screen of turned pixels: 10000, about a dozen steps
  const int steps = 30;
  auto cycle = [&](const PictureSource& src, const char* name) {
    for (int s = 1; s <= steps; ++s) {
      cache.FrameBegun();
      ASSERT_NE(cache.Turned(src, name, 24, 24, s, false, false), nullptr);
      ASSERT_NE(cache.Turned(src, name, 24, 24, s, false, false), nullptr) << "the draw after the measure";
    }
  };
  cycle(*halves, "halves");
  EXPECT_EQ(cache.turnedMade(), steps);
  const int kept = static_cast<int>(cache.turnedCount()) - static_cast<int>(PictureCache::kSpareTurned);
  EXPECT_GE(kept, 8);
  EXPECT_LE(cache.turnedPixels(), size_t{10000} + PictureCache::kSpareTurned * 34 * 34);
  cycle(*halves, "halves");
  cycle(*halves, "halves");
  EXPECT_EQ(cache.turnedMade(), 3 * steps - 2 * kept) << "each later cycle turns only the steps that did not fit";

  for (int f = 0; f < 200; ++f) cache.FrameBegun();  // the hint stops; another starts later
  const int before = cache.turnedMade();
  cycle(*square, "square");
  cycle(*square, "square");
  EXPECT_EQ(cache.turnedMade() - before, 2 * steps - kept) << "the stale rasters made way";
}

TEST_F(PictureCacheTest, AMissingOrBrokenPictureIsToldOnceAndDrawsNothing) {
  PictureCache cache(Options(), log_);
  cache.Attach(target_.renderer, true);
  for (const char* name : {"nowhere", "sizeless", "../escape"}) {
    EXPECT_EQ(cache.Picture(name, 10, 10), nullptr) << name;
    EXPECT_EQ(cache.Picture(name, 20, 20), nullptr) << name;
  }
  ASSERT_EQ(log_.lines().size(), 3u);
  EXPECT_NE(log_.lines()[0].find("missing"), std::string::npos) << log_.lines()[0];
  EXPECT_NE(log_.lines()[1].find("no size"), std::string::npos) << log_.lines()[1];
  EXPECT_NE(log_.lines()[2].find("refused"), std::string::npos) << log_.lines()[2];
}

// A look ahead notes a measure's missing pictures, then rasterises them on
// threads, or with none on the caller's: either way the frame takes the
// same rasters it would have made itself.
TEST_F(PictureCacheTest, ALookAheadWithOrWithoutThreadsGivesTheRastersTheFrameWouldMake) {
  PictureCache plain(Options(), log_);
  plain.Attach(target_.renderer, true);
  for (const size_t threads : {size_t{8}, size_t{0}}) {
    SCOPED_TRACE(threads);
    PictureCache cache(Options(threads), log_);
    cache.Attach(target_.renderer, true);
    cache.BeginLookAhead();
    EXPECT_TRUE(cache.collecting());
    EXPECT_EQ(cache.Picture("halves", 64, 64), nullptr) << "only noted";
    EXPECT_EQ(cache.Picture("bands", 48, 32), nullptr);
    EXPECT_EQ(cache.Picture("halves", 64, 64), nullptr) << "noted once";
    cache.StartLookAhead();
    EXPECT_TRUE(cache.lookingAhead());
    TextureImage* a = cache.Picture("halves", 64, 64);
    TextureImage* b = cache.Picture("bands", 48, 32);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(cache.preparedTaken(), 2);
    cache.FinishLookAhead();
    EXPECT_FALSE(cache.lookingAhead());
    const std::vector<uint32_t> pa = sdltest::TexturePixels(*a), pb = sdltest::TexturePixels(*b);
    ASSERT_FALSE(pa.empty());
    EXPECT_EQ(pa, sdltest::TexturePixels(*plain.Picture("halves", 64, 64)));
    EXPECT_EQ(pb, sdltest::TexturePixels(*plain.Picture("bands", 48, 32)));
  }
  // One picture is not worth a thread: nothing is started.
  PictureCache single(Options(), log_);
  single.Attach(target_.renderer, true);
  single.BeginLookAhead();
  single.Picture("halves", 64, 64);
  single.StartLookAhead();
  EXPECT_FALSE(single.lookingAhead());
  EXPECT_NE(single.Picture("halves", 64, 64), nullptr);
  EXPECT_EQ(single.preparedTaken(), 0);
}

// The backend can go while a look ahead runs (a window that failed to open).
TEST_F(PictureCacheTest, ALookAheadNeverTakenEndsWithTheCache) {
  PictureCache cache(Options(), log_);
  cache.BeginLookAhead();
  cache.Picture("halves", 300, 300);
  cache.Picture("bands", 300, 300);
  cache.StartLookAhead();
  EXPECT_TRUE(cache.lookingAhead());
}

}  // namespace
