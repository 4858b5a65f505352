// Turned pictures on the software renderer come from the upright raster
// turned in whole degrees: the turn must be exact on quarter turns and
// mirrors, centred to the pixel, clean at transparent edges and close to the
// art rasterised turned; drawn, it must look like the renderer turning the
// picture, stay clipped to its shape and keep its cache bounded however far a
// sprite spins.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "backends/sdl/sdl_backend.h"
#include "backends/sdl/svg_raster.h"
#include "backends/sdl/turn_raster.h"
#include "engine/draw_list.h"
#include "sdl_test_support.h"
#include "turned_svg_reference.h"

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
    o.fontFile = sdltest::FontFile();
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

// ---- the turn itself ----------------------------------------------------------

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

uint32_t& Pixel(SDL_Surface* s, int x, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
}
uint32_t Pixel(const Surface& s, int x, int y) { return Pixel(s.get(), x, y); }

// A w by h ARGB raster with each pixel from `at(x, y)`.
Surface Raster(int w, int h, const std::function<uint32_t(int, int)>& at) {
  Surface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Pixel(s.get(), x, y) = at(x, y);
  return s;
}

// No two pixels alike, alpha included, so a misplaced copy shows.
Surface Distinct(int w, int h) {
  return Raster(w, h, [w](int x, int y) {
    const auto n = static_cast<uint32_t>(y * w + x);
    return (40 + n * 7 % 216) << 24 | (n * 13 % 256) << 16 | (n * 29 % 256) << 8 | (n * 53 % 256);
  });
}

Surface Argb(SDL_Surface* s) {
  if (!s || s->format->format == SDL_PIXELFORMAT_ARGB8888) return Surface(s);
  Surface argb(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0));
  SDL_FreeSurface(s);
  return argb;
}

std::string ReadArt(const std::string& name) {
  const char* root = std::getenv("FACET_ASSETS");
  std::ifstream in(std::string(root ? root : "assets") + "/art/" + name + ".svg");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Channels of a pixel premultiplied, 0..255: how it shows over anything.
void Premultiplied(uint32_t p, int out[4]) {
  const int a = static_cast<int>(p >> 24);
  out[0] = a;
  for (int k = 1; k < 4; ++k) out[k] = (static_cast<int>(p >> (24 - 8 * k)) & 0xFF) * a / 255;
}

// Quarter turns and mirrors move pixels whole. Where each upright pixel
// lands is worked out forwards here (mirror, then a quarter turn clockwise
// at a time), the turn maps backwards.
TEST(TurnRaster, QuarterTurnsAndMirrorsAreExactCopies) {
  for (const auto& [w, h] : {std::pair{7, 5}, std::pair{6, 4}, std::pair{1, 3}}) {
    const Surface up = Distinct(w, h);
    for (const int degrees : {0, 90, 180, 270, -90, 450})
      for (const bool flipX : {false, true})
        for (const bool flipY : {false, true}) {
          SCOPED_TRACE(testing::Message() << w << "x" << h << " " << degrees << " flip " << flipX << flipY);
          const Surface out(TurnRaster(up.get(), degrees, flipX, flipY));
          ASSERT_NE(out, nullptr) << SDL_GetError();
          const int quarters = ((degrees / 90) % 4 + 4) % 4;
          ASSERT_EQ(out->w, quarters % 2 ? h : w);
          ASSERT_EQ(out->h, quarters % 2 ? w : h);
          int wrong = 0;
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              int tx = flipX ? w - 1 - x : x, ty = flipY ? h - 1 - y : y, tw = w, th = h;
              for (int q = 0; q < quarters; ++q) {
                const int nx = th - 1 - ty, ny = tx;
                tx = nx, ty = ny;
                std::swap(tw, th);
              }
              wrong += Pixel(out, tx, ty) != Pixel(up, x, y);
            }
          EXPECT_EQ(wrong, 0);
        }
  }
}

// The raster holds the turned picture and no more: the box has the whole
// pixels its corners reach (worked out by hand), and an opaque picture
// reaches every side of it.
TEST(TurnRaster, TheBoxJustHoldsTheTurnedPicture) {
  const struct {
    int w, h, degrees, boxW, boxH;
  } cases[] = {
      {64, 64, 1, 66, 66},   {64, 64, 359, 66, 66}, {64, 64, 45, 91, 91},  {65, 64, 359, 67, 66},
      {63, 31, 10, 68, 42},  {63, 31, -10, 68, 42}, {100, 20, 135, 85, 85}, {2, 3, 90, 3, 2},
      {64, 64, 180, 64, 64}, {1, 1, 30, 2, 2},      {69, 69, 12, 82, 82},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.degrees);
    EXPECT_EQ(TurnedBox(c.w, c.h, c.degrees).x, c.boxW);
    EXPECT_EQ(TurnedBox(c.w, c.h, c.degrees).y, c.boxH);
    const Surface up = Raster(c.w, c.h, [](int, int) { return 0xFFFFFFFFu; });
    const Surface out(TurnRaster(up.get(), c.degrees, false, false));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->w, c.boxW);
    ASSERT_EQ(out->h, c.boxH);
    uint32_t top = 0, bottom = 0, left = 0, right = 0;
    for (int x = 0; x < out->w; ++x) top |= Pixel(out, x, 0), bottom |= Pixel(out, x, out->h - 1);
    for (int y = 0; y < out->h; ++y) left |= Pixel(out, 0, y), right |= Pixel(out, out->w - 1, y);
    EXPECT_TRUE(top >> 24 && bottom >> 24 && left >> 24 && right >> 24) << "an empty row or column at a side";
  }
}

// Transparent pixels of a raster are black: blending them in straight would
// darken every turned edge. A white picture stays white wherever it shows.
TEST(TurnRaster, EdgesAgainstTransparencyAreNotDarkened) {
  const int n = 40;
  const Surface up = Raster(n, n, [](int x, int y) -> uint32_t {
    const int edge = std::min({x, y, n - 1 - x, n - 1 - y});
    if (edge < 3) return 0;  // transparent black, as the rasteriser leaves it
    return (edge == 3 ? 0x60u : edge == 4 ? 0xC0u : 0xFFu) << 24 | 0xFFFFFF;
  });
  for (const int degrees : {30, 7, 353}) {
    const Surface out(TurnRaster(up.get(), degrees, false, false));
    ASSERT_NE(out, nullptr);
    int shown = 0, darker = 0;
    for (int y = 0; y < out->h; ++y)
      for (int x = 0; x < out->w; ++x) {
        const uint32_t p = Pixel(out, x, y);
        if (!(p >> 24)) continue;
        ++shown;
        darker += (p >> 16 & 0xFF) < 254 || (p >> 8 & 0xFF) < 254 || (p & 0xFF) < 254;
      }
    EXPECT_GT(shown, 28 * 28) << degrees;
    EXPECT_EQ(darker, 0) << degrees;
  }
}

// A picture symmetric about its centre stays symmetric about the box's
// centre, whatever the turn, odd sides or even: sampling half a pixel off
// would move it.
TEST(TurnRaster, TheCentreStaysOnTheBoxsCentre) {
  for (const auto& [w, h] : {std::pair{32, 32}, std::pair{33, 21}, std::pair{20, 31}}) {
    // A soft ring, brightest on one diameter: symmetric only through the centre.
    const Surface up = Raster(w, h, [w, h](int x, int y) -> uint32_t {
      const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
      const double d = std::hypot(dx / w, dy / h) * 2;
      const auto a = static_cast<uint32_t>(std::lround(255 * std::clamp(1.5 - 2.5 * std::fabs(d - 0.6), 0.0, 1.0)));
      const auto r = static_cast<uint32_t>(std::lround(255 * std::fabs(dx * dy) / (w * h / 4.0)));
      return a << 24 | r << 16 | 0x80 << 8 | (255 - r);
    });
    for (const int degrees : {1, 12, 45, 77, 348}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " at " << degrees);
      const Surface out(TurnRaster(up.get(), degrees, false, false));
      ASSERT_NE(out, nullptr);
      int worst = 0;
      double sx = 0, sy = 0, sa = 0;
      for (int y = 0; y < out->h; ++y)
        for (int x = 0; x < out->w; ++x) {
          int p[4], q[4];
          Premultiplied(Pixel(out, x, y), p);
          Premultiplied(Pixel(out, out->w - 1 - x, out->h - 1 - y), q);
          for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(p[k] - q[k]));
          sx += p[0] * (x + 0.5), sy += p[0] * (y + 0.5), sa += p[0];
        }
      // Straight colour and alpha each round once: up to 2 levels premultiplied.
      EXPECT_LE(worst, 2) << "not symmetric about the box's centre";
      EXPECT_NEAR(sx / sa, out->w / 2.0, 0.01);
      EXPECT_NEAR(sy / sa, out->h / 2.0, 0.01);
    }
  }
}

TEST(TurnRaster, RefusesWhatIsNotAnArgbRaster) {
  EXPECT_EQ(TurnRaster(nullptr, 10, false, false), nullptr);
  Surface rgba(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32));
  EXPECT_EQ(TurnRaster(rgba.get(), 10, false, false), nullptr);
}

// The jewels turned from their upright rasters against the art rasterised
// turned, over the hint's wobble and beyond, mirrored too. The outline must
// match: where each jewel is, to a twentieth of a pixel (measured: 0.03),
// and how much it covers. Edges differ a little: the rasteriser draws them
// anew where sampling the upright raster spreads each over a pixel more
// (measured: a mean alpha gap of at most 4.2 levels per inked pixel).
// Colours differ more, as the rasteriser does not turn gradients given in
// the shape's bounding box with it (it takes the turned shape's upright
// bounds), so the reference itself is off there (measured: at most 10.8
// levels on average).
TEST(TurnRaster, LooksLikeTheArtRasterisedTurned) {
  for (const std::string name : {"jewel_0", "jewel_3", "jewel_6", "jewel_magic"}) {
    const std::string svg = ReadArt(name);
    ASSERT_FALSE(svg.empty()) << name;
    for (const int side : {64, 69}) {
      const Surface up = Argb(RasteriseSvg(svg, side, side));
      ASSERT_NE(up, nullptr);
      for (const int degrees : {1, 7, 12, 348, 45, 150})
        for (const bool flipX : {false, true}) {
          SCOPED_TRACE(testing::Message() << name << " " << side << " at " << degrees << " flip " << flipX);
          const Surface turned(TurnRaster(up.get(), degrees, flipX, false));
          const Surface reference(sdltest::RasteriseTurnedSvg(svg, side, side, degrees, flipX, false));
          ASSERT_TRUE(turned && reference);
          ASSERT_EQ(turned->w, reference->w);
          ASSERT_EQ(turned->h, reference->h);
          double alphaGap = 0, colourGap = 0, inked = 0;
          double mass[2] = {}, cx[2] = {}, cy[2] = {};
          for (int y = 0; y < turned->h; ++y)
            for (int x = 0; x < turned->w; ++x) {
              int p[2][4];
              Premultiplied(Pixel(turned, x, y), p[0]);
              Premultiplied(Pixel(reference, x, y), p[1]);
              alphaGap += std::abs(p[0][0] - p[1][0]);
              colourGap += std::max({std::abs(p[0][1] - p[1][1]), std::abs(p[0][2] - p[1][2]), std::abs(p[0][3] - p[1][3])});
              inked += p[1][0] > 0;
              for (int k = 0; k < 2; ++k) mass[k] += p[k][0], cx[k] += p[k][0] * x, cy[k] += p[k][0] * y;
            }
          EXPECT_NEAR(cx[0] / mass[0], cx[1] / mass[1], 0.05);
          EXPECT_NEAR(cy[0] / mass[0], cy[1] / mass[1], 0.05);
          EXPECT_NEAR(mass[0] / mass[1], 1, 0.005);
          EXPECT_LT(alphaGap / inked, 6);
          EXPECT_LT(colourGap / inked, 14);
        }
    }
  }
}

// ---- drawn --------------------------------------------------------------------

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
// in count and in pixels (the spare's few rasters beyond them), and leave the
// upright cache alone; within the limits each whole degree is rasterised once.
TEST_F(TurnedPicture, SpinningKeepsTheCacheBounded) {
  SdlBackend::Options tight = Offscreen();
  tight.turnedCacheLimit = 24;
  tight.turnedCachePixels = 100000;  // about eight rasters of a square at 45 degrees
  const SDL_Point widest = TurnedBox(80, 80, 45);
  const size_t spare = PictureCache::kSpareTurned * static_cast<size_t>(widest.x * widest.y);
  SdlBackend bounded(tight);
  SdlBackend::Options unbounded = Offscreen();
  unbounded.turnedCachePixels = std::numeric_limits<size_t>::max();
  SdlBackend roomy(unbounded);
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
      ASSERT_LE(bounded.cachedTurnedCount(), tight.turnedCacheLimit + PictureCache::kSpareTurned);
      mostPixels = std::max(mostPixels, bounded.cachedTurnedPixels());
    }
  EXPECT_LE(mostPixels, tight.turnedCachePixels + spare);
  EXPECT_GT(mostPixels, tight.turnedCachePixels / 2) << "the budget is used, not left empty";
  EXPECT_EQ(bounded.cachedPictureCount(), upright);
  EXPECT_EQ(roomy.cachedTurnedCount(), 359u) << "one raster a degree, upright aside, reused on the second turn";
}

}  // namespace
