// Turned pictures on the software renderer come from rasters drawn turned in
// whole degrees: they must look like the renderer turning the picture, land
// exactly on quarter turns, stay clipped to their shape and keep their cache
// bounded however far a sprite spins.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "backends/sdl/sdl_backend.h"
#include "engine/draw_list.h"
#include "sdl_test_support.h"

using sdltest::CountNear;
using sdltest::kBackgroundRgb;
using sdltest::kWhite;
using sdltest::PixelAt;
using sdltest::Rgb;

namespace {

constexpr double kPi = 3.14159265358979323846;

class TurnedPicture : public ::testing::Test {
 protected:
  SdlBackend::Options Offscreen(bool preRotate = true) const {
    SdlBackend::Options o;
    o.assetsDir = assets_.dir();
    o.offscreenSurface = true;
    o.preRotate = preRotate;
    return o;
  }
  static eng::DrawList Turned(const std::string& picture, float rotation, eng::Vec2 scale = {1, 1}) {
    eng::DrawList list = sdltest::EmptyList();
    eng::WorldItem item = sdltest::Sprite(picture, {0.13f, -0.21f});
    item.rotation = rotation;
    item.scale = scale;
    list.world.push_back(item);
    return list;
  }
  sdltest::TempAssets assets_;
};

int ChannelGap(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

struct Difference {
  int far = 0;       // pixels more than a quarter of the range apart
  double mean = 0;   // mean largest channel gap over the surface
};

// Where a colour's pixels are on average, weighted by how near they are.
struct Centre {
  double x = 0, y = 0;
};
Centre CentreOf(const SDL_Surface* s, Rgb colour) {
  double sx = 0, sy = 0, n = 0;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      const double w = std::max(0, 128 - ChannelGap(PixelAt(s, x, y), colour));
      sx += w * x, sy += w * y, n += w;
    }
  return n > 0 ? Centre{sx / n, sy / n} : Centre{};
}

Difference Compare(const SDL_Surface* a, const SDL_Surface* b) {
  Difference d;
  long sum = 0;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x) {
      const int gap = ChannelGap(PixelAt(a, x, y), PixelAt(b, x, y));
      sum += gap;
      d.far += gap > 64;
    }
  d.mean = static_cast<double>(sum) / (a->w * a->h);
  return d;
}

TEST(TurnStep, WholeDegreesInOneTurn) {
  const struct {
    double degrees;
    int step;
  } cases[] = {{0, 0},      {90, 90},     {180, 180},   {270, 270}, {360, 0},   {-90, 270},
               {-180, 180}, {-270, 90},   {450, 90},    {-720, 0},  {12.4, 12}, {12.6, 13},
               {-12.4, 348}, {-12.6, 347}, {359.6, 0},   {-0.4, 0},  {1e9 + 0.2, 280},
               {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0}};
  for (const auto& c : cases) EXPECT_EQ(SdlBackend::TurnStep(c.degrees), c.step) << c.degrees;
}

// The art rasterised turned against the renderer turning an upright raster
// each frame: they differ only in how each smooths the slanted edges.
TEST_F(TurnedPicture, LooksLikeTheRendererTurningThePicture) {
  SdlBackend cached(Offscreen(true)), turnedEachFrame(Offscreen(false));
  ASSERT_TRUE(cached.ok() && turnedEachFrame.ok());
  for (const float rotation : {7.0f, -12.0f, 33.0f, 45.0f, 150.0f, -100.5f}) {
    for (const eng::Vec2 scale : {eng::Vec2{1, 1}, eng::Vec2{1.08f, 1.08f}, eng::Vec2{-1, 1}}) {
      SCOPED_TRACE(testing::Message() << rotation << " degrees, scale " << scale.x << "," << scale.y);
      const eng::DrawList list = Turned("halves", rotation, scale);
      cached.Render(list, true);
      turnedEachFrame.Render(list, true);
      const Difference d = Compare(cached.targetSurface(), turnedEachFrame.targetSurface());
      // The square's four sides and the line between its halves are 400
      // pixels of edge: only a band along them may differ much (the
      // renderer's turned copy has stepped edges, the rasteriser's are
      // smoothed), and the two halves sit where the renderer puts them.
      // Over the whole surface a two-pixel band at half the range is about
      // 0.3 of a level on average.
      const double edge = 5 * 80 * std::fabs(scale.y);
      EXPECT_LT(d.far, 2 * edge);
      EXPECT_LT(d.mean, 0.5);
      // Each half where the turn puts it: the sprite's centre is (250.4,
      // 416.8) on screen, each half's centre 20 pixels (times the scale) to
      // its side before the turn, which is counter-clockwise. Pixel x covers
      // x..x+1, so centres of pixel indices sit half a pixel lower. Placing
      // the raster on whole pixels moves it up to half a pixel; the
      // renderer's own turned copy is up to a pixel off.
      const double r = rotation * kPi / 180;
      for (const auto& [colour, side] : {std::pair{sdltest::kGreen, -1.0}, std::pair{sdltest::kBlue, 1.0}}) {
        const double dx = side * 20 * scale.x;
        const Centre c = CentreOf(cached.targetSurface(), colour);
        EXPECT_NEAR(c.x, 249.9 + dx * std::cos(r), 0.75) << sdltest::ToString(colour);
        EXPECT_NEAR(c.y, 416.3 - dx * std::sin(r), 0.75) << sdltest::ToString(colour);
      }
      // Both cover as much: nothing is cut off or doubled.
      EXPECT_NEAR(CountNear(cached.targetSurface(), kBackgroundRgb, 0, 0, 480, 800, 2),
                  CountNear(turnedEachFrame.targetSurface(), kBackgroundRgb, 0, 0, 480, 800, 2),
                  0.05 * 80 * 80 * scale.y * scale.y);
    }
  }
  EXPECT_GT(cached.cachedTurnedCount(), 0u);
  EXPECT_EQ(turnedEachFrame.cachedTurnedCount(), 0u);
}

// A quarter turn is as exact as upright: the turned square fills exactly
// 80 by 80 pixels, and every way of writing the same turn draws the same.
TEST_F(TurnedPicture, QuarterTurnsLandOnWholePixels) {
  SdlBackend backend(Offscreen());
  ASSERT_TRUE(backend.ok()) << backend.error();
  eng::DrawList square = sdltest::EmptyList();
  square.world.push_back(sdltest::Sprite("square", {0, 0}));
  square.world[0].rotation = 90;
  backend.Render(square, true);
  EXPECT_EQ(CountNear(backend.targetSurface(), kWhite, 200, 360, 80, 80, 0), 80 * 80);
  EXPECT_EQ(CountNear(backend.targetSurface(), kBackgroundRgb, 0, 0, 480, 800, 0), 480 * 800 - 80 * 80);

  backend.Render(Turned("halves", 90), true);
  SDL_Surface* first = SDL_DuplicateSurface(backend.targetSurface());
  ASSERT_NE(first, nullptr);
  for (const float same : {-270.0f, 450.0f, 90.3f, 89.6f}) {
    backend.Render(Turned("halves", same), true);
    EXPECT_EQ(Compare(first, backend.targetSurface()).far, 0) << same;
    EXPECT_EQ(Compare(first, backend.targetSurface()).mean, 0) << same;
  }
  SDL_FreeSurface(first);
  // Half a degree or less off upright is drawn upright, from the upright raster.
  const size_t turned = backend.cachedTurnedCount();
  backend.Render(Turned("halves", 0.4f), true);
  backend.Render(Turned("halves", -0.4f), true);
  EXPECT_EQ(backend.cachedTurnedCount(), turned);
}

// A jewel turned at a cell's edge shows nothing past the edge, covers the
// cell up to it, and a frame drawn in parts is the frame drawn whole.
TEST_F(TurnedPicture, ATurnedJewelStaysInsideItsCell) {
  // The cell spans x 216..296 and y 360..440 on screen; the square, centred
  // at (240, 400), reaches past its left edge once turned.
  auto jewel = [](float rotation) {
    eng::DrawList list = sdltest::EmptyList();
    list.clips = {{{-0.3f, -0.5f, 0.7f, 0.5f}}};
    eng::WorldItem item = sdltest::Sprite("square", {0, 0});
    item.rotation = rotation;
    item.scale = {1.08f, 1.08f};
    item.clip = 0;
    list.world.push_back(item);
    list.world.push_back(sdltest::Sprite("halves", {0.5f, 2}));  // unclipped, elsewhere
    return list;
  };
  SdlBackend stepwise(Offscreen());
  ASSERT_TRUE(stepwise.ok()) << stepwise.error();
  stepwise.Render(jewel(0), true);
  for (const float rotation : {12.0f, 11.2f, -7.0f, 30.0f}) {
    SCOPED_TRACE(rotation);
    stepwise.Render(jewel(rotation), true);
    const SDL_Surface* s = stepwise.targetSurface();
    EXPECT_EQ(CountNear(s, kWhite, 0, 340, 216, 120, 200), 0) << "nothing left of the cell";
    EXPECT_EQ(CountNear(s, kWhite, 216, 340, 264, 20, 200), 0) << "nothing above it";
    EXPECT_EQ(CountNear(s, kWhite, 216, 380, 2, 40, 8), 2 * 40) << "the cell is covered up to its edge";
    SdlBackend whole(Offscreen());
    whole.Render(jewel(rotation), true);
    EXPECT_EQ(Compare(s, whole.targetSurface()).mean, 0);
  }
  EXPECT_EQ(stepwise.partialRedraws(), 4);
}

// However far a sprite spins, the turned rasters stay within their limits,
// in count and in pixels, and leave the upright cache alone; within the
// limits each whole degree is rasterised once.
TEST_F(TurnedPicture, SpinningKeepsTheCacheBounded) {
  SdlBackend::Options tight = Offscreen();
  tight.turnedCacheLimit = 24;
  tight.turnedCachePixels = 100000;  // about eight rasters of a square at 45 degrees
  SdlBackend bounded(tight);
  SdlBackend roomy(Offscreen());
  ASSERT_TRUE(bounded.ok() && roomy.ok());
  eng::DrawList list = Turned("square", 0);
  list.world.push_back(sdltest::Sprite("halves", {-2, 3}));
  bounded.Render(list, true);
  const size_t upright = bounded.cachedPictureCount();
  size_t mostPixels = 0;
  for (int turn = 0; turn < 2; ++turn)
    for (int degree = 0; degree < 360; ++degree) {
      list.world[0].rotation = static_cast<float>(degree) + (turn == 0 ? 0.3f : -0.3f);
      bounded.Render(list, true);
      roomy.Render(list, true);
      ASSERT_LE(bounded.cachedTurnedCount(), tight.turnedCacheLimit);
      mostPixels = std::max(mostPixels, bounded.cachedTurnedPixels());
    }
  EXPECT_LE(mostPixels, tight.turnedCachePixels);
  EXPECT_GT(mostPixels, tight.turnedCachePixels / 2) << "the budget is used, not left empty";
  EXPECT_EQ(bounded.cachedPictureCount(), upright);
  EXPECT_EQ(roomy.cachedTurnedCount(), 359u) << "one raster a degree, upright aside, reused on the second turn";
}

}  // namespace
