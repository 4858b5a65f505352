// Renders draw lists into a memory surface through the software renderer and
// checks the pixels: placement, camera, rotation, flips, pivots, tints,
// canvas fill, text, lights, missing pictures, caching and frame pacing.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "backends/sdl/sdl_backend.h"
#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/log.h"
#include "engine/sprite_renderer.h"
#include "sdl_test_support.h"

using sdltest::CountNear;
using sdltest::kBackgroundRgb;
using sdltest::kBlack;
using sdltest::kBlue;
using sdltest::kGreen;
using sdltest::kWhite;
using sdltest::Near;
using sdltest::PixelAt;
using sdltest::Rgb;
using sdltest::ToString;

namespace {

class SdlRender : public ::testing::Test {
 protected:
  SdlBackend::Options Offscreen(int w = 480, int h = 800) const {
    SdlBackend::Options o;
    o.assetsDir = assets_.dir();
    o.fontFile = sdltest::FontFile();
    o.offscreenSurface = true;
    o.width = w;
    o.height = h;
    return o;
  }

  static int LogLinesContaining(const SdlBackend& backend, const std::string& word) {
    const auto& lines = backend.log().lines();
    // Counts lines, not occurrences, so a line that names the word twice still counts once.
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.find(word) != std::string::npos; }));
  }

  // Each test gets its own fixture and so its own directory. Backends are locals of the test
  // bodies, so they are gone before this is destroyed.
  sdltest::TempAssets assets_;
};

// Inclusive pixel bounds. The starting values lie beyond what a surface can hold, so the first
// match replaces all four; with no match count stays 0 and the bounds mean nothing, so check count
// first.
struct Box {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  int count = 0;
};

// Where the pixels near a colour are.
Box Extent(const SDL_Surface* s, Rgb colour, int tolerance) {
  Box b;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      if (Near(PixelAt(s, x, y), colour, tolerance)) {
        b.minX = std::min(b.minX, x);
        b.maxX = std::max(b.maxX, x);
        b.minY = std::min(b.minY, y);
        b.maxY = std::max(b.maxY, y);
        ++b.count;
      }
  return b;
}

// ---- a scene from the engine itself ------------------------------------------

TEST_F(SdlRender, EngineSceneShowsEachSpriteWhereItStands) {
  // The list here comes out of the engine's own camera, entities and sprite renderers, which
  // covers the way from a scene to pixels that the hand-made lists of the later tests skip.
  SdlBackend backend(Offscreen());
  ASSERT_TRUE(backend.ok()) << backend.error();
  eng::Engine engine;
  auto* cam = engine.Create("Main Camera")->Add<eng::Camera>();
  // The orthographic size is half the visible height in units: 10 units over 800 pixels make 80
  // pixels per unit.
  cam->orthographicSize = 5;
  cam->background = sdltest::kBackground;
  eng::Entity* red = engine.Create("red");
  // One unit right and two up from the centre: x = 240 + 80 = 320, y = 400 - 160 = 240.
  red->localPosition = {1, 2, 0};
  red->Add<eng::SpriteRenderer>("square")->color = {1, 0, 0, 1};
  eng::Entity* two = engine.Create("halves");
  two->localPosition = {-1, -1, 0};
  two->Add<eng::SpriteRenderer>("halves");

  for (int i = 0; i < 3; ++i) engine.Frame(backend);
  const SDL_Surface* s = backend.targetSurface();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(engine.screenWidth(), 480);
  EXPECT_EQ(engine.screenHeight(), 800);

  // 80 pixels per unit: the red square is centred at (320, 240), 80 wide.
  EXPECT_TRUE(Near(PixelAt(s, 320, 240), {255, 0, 0})) << ToString(PixelAt(s, 320, 240));
  // The tolerance of 4 percent, 256 pixels, leaves room for edge pixels that are blended and no
  // longer count as red.
  const int red_pixels = CountNear(s, {255, 0, 0}, 0, 0, 480, 800);
  EXPECT_NEAR(red_pixels, 80 * 80, 80 * 80 * 0.04);
  // The 100 by 100 window leaves 10 pixels around the 80 pixel square. An equal count there and on
  // the whole surface proves that no red lies elsewhere.
  EXPECT_EQ(CountNear(s, {255, 0, 0}, 270, 190, 100, 100), red_pixels) << "red outside its square";
  // The halves picture around (160, 480): green on the left, blue on the right.
  EXPECT_TRUE(Near(PixelAt(s, 140, 480), kGreen)) << ToString(PixelAt(s, 140, 480));
  EXPECT_TRUE(Near(PixelAt(s, 180, 480), kBlue)) << ToString(PixelAt(s, 180, 480));
  for (auto [x, y] : {std::pair{5, 5}, {475, 795}, {240, 400}, {60, 700}})
    EXPECT_TRUE(Near(PixelAt(s, x, y), kBackgroundRgb)) << x << "," << y << " " << ToString(PixelAt(s, x, y));
  EXPECT_TRUE(backend.log().lines().empty());
}

// The game's own pictures, when they are there: drawn, not blank, in place.
TEST_F(SdlRender, GamePicturesAreDrawnWhereTheirSpritesAre) {
  const char* env = std::getenv("FACET_ASSETS");
  const std::string root = env && *env ? env : std::string(FACET_SOURCE_DIR) + "/assets";
  for (const char* name : {"cell_1", "jewel_0"})
    if (!std::filesystem::exists(root + "/art/" + name + ".svg")) GTEST_SKIP() << "no " << name << " under " << root;
  SdlBackend::Options o = Offscreen();
  o.assetsDir = root;
  o.fontFile = sdltest::FontFile();
  SdlBackend backend(o);
  ASSERT_TRUE(backend.ok()) << backend.error();
  eng::Engine engine;
  auto* cam = engine.Create("Main Camera")->Add<eng::Camera>();
  cam->orthographicSize = 5;
  cam->background = {0, 0, 0, 1};
  eng::Entity* cell = engine.Create("cell");
  cell->localPosition = {-1.5f, 0, 1};
  cell->Add<eng::SpriteRenderer>("cell_1");
  eng::Entity* jewel = engine.Create("jewel");
  jewel->localPosition = {1.5f, 0, 0};
  jewel->Add<eng::SpriteRenderer>("jewel_0");
  engine.Frame(backend);
  const SDL_Surface* s = backend.targetSurface();

  // Each picture fills a good part of its 80x80 square; the rest stays black.
  const int jewel_lit = 80 * 80 - CountNear(s, kBlack, 320, 360, 80, 80, 8);
  const int cell_lit = 80 * 80 - CountNear(s, kBlack, 80, 360, 80, 80, 8);
  EXPECT_GT(jewel_lit, 80 * 80 / 3);
  EXPECT_GT(cell_lit, 80 * 80 / 3);
  EXPECT_EQ(CountNear(s, kBlack, 0, 0, 480, 340, 8), 480 * 340) << "something drawn above the sprites";
  const Rgb mid = PixelAt(s, 360, 400);
  EXPECT_GT(mid.r, mid.g) << "jewel_0 is the red jewel: " << ToString(mid);
  EXPECT_TRUE(backend.log().lines().empty()) << backend.log().lines().front();
}

// ---- placement ----------------------------------------------------------------

struct Probe {
  int x, y;
  Rgb colour;
};

// One "halves" sprite and the camera it is seen through. Position, scale, pivot and camera are in
// world terms with y up, and rotation is in degrees, positive to the left; only the probes are in
// pixels.
struct PlacementCase {
  const char* name;
  eng::Vec2 position;
  eng::Vec2 scale;
  float rotation;
  eng::Vec2 pivot;
  eng::Vec2 camera;
  std::vector<Probe> probes;
};

TEST_F(SdlRender, PlacementFollowsCameraScaleRotationPivotAndFlips) {
  // "halves" is one unit: green left half, blue right half; 80 px per unit,
  // the viewport centre (240, 400) is the camera's position.
  const Rgb bg = kBackgroundRgb;
  // With a corner pivot the picture grows away from pixel (240, 400). Turned 90 degrees, it covers
  // x 160 to 240 and y 320 to 400, with its right half on top, so (200, 340) is blue. Upside down
  // it hangs below the pivot instead, so (260, 440) is green and (260, 360) is background.
  const std::vector<PlacementCase> cases = {
      {"upright", {0, 0}, {1, 1}, 0, {0.5f, 0.5f}, {0, 0}, {{220, 400, kGreen}, {260, 400, kBlue}, {290, 400, bg}}},
      {"moved", {1, 2}, {1, 1}, 0, {0.5f, 0.5f}, {0, 0}, {{300, 240, kGreen}, {340, 240, kBlue}, {240, 400, bg}}},
      {"camera moved", {1, 0}, {1, 1}, 0, {0.5f, 0.5f}, {1, 0}, {{220, 400, kGreen}, {260, 400, kBlue}}},
      {"mirrored", {0, 0}, {-1, 1}, 0, {0.5f, 0.5f}, {0, 0}, {{220, 400, kBlue}, {260, 400, kGreen}}},
      {"bottom-left pivot upside down", {0, 0}, {1, -1}, 0, {0, 0}, {0, 0}, {{260, 440, kGreen}, {300, 440, kBlue}, {260, 360, bg}}},
      {"turned left", {0, 0}, {1, 1}, 90, {0.5f, 0.5f}, {0, 0}, {{240, 380, kBlue}, {240, 420, kGreen}}},
      {"turned right", {0, 0}, {1, 1}, -90, {0.5f, 0.5f}, {0, 0}, {{240, 380, kGreen}, {240, 420, kBlue}}},
      {"stretched", {0, 0}, {2, 0.5f}, 0, {0.5f, 0.5f}, {0, 0}, {{170, 400, kGreen}, {310, 400, kBlue}, {240, 370, bg}}},
      {"bottom-left pivot",
       {0, 0},
       {1, 1},
       0,
       {0, 0},
       {0, 0},
       {{260, 360, kGreen}, {300, 360, kBlue}, {220, 360, bg}, {260, 420, bg}}},
      {"bottom-left pivot turned", {0, 0}, {1, 1}, 90, {0, 0}, {0, 0}, {{200, 340, kBlue}, {200, 380, kGreen}, {260, 360, bg}}},
      {"bottom-left pivot mirrored", {0, 0}, {-1, 1}, 0, {0, 0}, {0, 0}, {{220, 360, kGreen}, {180, 360, kBlue}, {260, 360, bg}}},
  };
  // One backend draws all the cases in turn, so the background probes also catch remains of the
  // case before.
  SdlBackend backend(Offscreen());
  ASSERT_TRUE(backend.ok()) << backend.error();
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    eng::DrawList list = sdltest::EmptyList();
    // The camera is subtracted from the item's position: in the "camera moved" case both are at x
    // 1, so the picture lands in the middle again.
    list.cameraPosition = c.camera;
    eng::WorldItem item = sdltest::Sprite("halves", c.position);
    item.scale = c.scale;
    item.rotation = c.rotation;
    item.pivot = c.pivot;
    list.world.push_back(item);
    backend.Render(list, true);
    // Probes lie well inside a half or well outside the picture, so softened edges do not matter
    // and a tolerance of 6 is enough.
    for (const Probe& p : c.probes)
      EXPECT_TRUE(Near(PixelAt(backend.targetSurface(), p.x, p.y), p.colour, 6))
          << "at " << p.x << "," << p.y << ": " << ToString(PixelAt(backend.targetSurface(), p.x, p.y)) << ", want "
          << ToString(p.colour);
  }
}

TEST_F(SdlRender, SizeComesFromTheViewBoxAndTheOrthographicSize) {
  SdlBackend backend(Offscreen());
  eng::DrawList list = sdltest::EmptyList();
  list.world.push_back(sdltest::Sprite("wide", {0, 0}));  // 2 by 1 units
  backend.Render(list, true);
  // The extent is measured from white pixels, so an edge pixel blended with the background can
  // drop out; the tolerance of 2 allows for one on each side.
  Box b = Extent(backend.targetSurface(), kWhite, 8);
  EXPECT_NEAR(b.maxX - b.minX + 1, 160, 2);
  EXPECT_NEAR(b.maxY - b.minY + 1, 80, 2);
  EXPECT_NEAR((b.minX + b.maxX) / 2.0, 240, 1.5);

  // Now 20 units fill the 800 pixels, 40 pixels per unit, so the 2 by 1 picture shrinks to 80 by
  // 40.
  list.orthographicSize = 10;  // twice as much world on screen: half the size
  backend.Render(list, true);
  b = Extent(backend.targetSurface(), kWhite, 8);
  EXPECT_NEAR(b.maxX - b.minX + 1, 80, 2);
  EXPECT_NEAR(b.maxY - b.minY + 1, 40, 2);
}

TEST_F(SdlRender, TintAlphaAndDrawingOrder) {
  SdlBackend backend(Offscreen());
  eng::DrawList list = sdltest::EmptyList();
  list.world.push_back(sdltest::Sprite("square", {-2, 0}, {1, 0.5f, 0, 1}));
  list.world.push_back(sdltest::Sprite("square", {0, 0}, {1, 1, 1, 0.5f}));
  // Later items are in front.
  list.world.push_back(sdltest::Sprite("square", {2, 0}, {1, 0, 0, 1}));
  // Overlaps the square before it: that one covers x 360 to 440, this one 380 to 460. Pixel 390
  // lies in both and shows which is in front; pixel 365 lies only in the first.
  list.world.push_back(sdltest::Sprite("square", {2.25f, 0}, {0, 0, 1, 1}));
  backend.Render(list, true);
  const SDL_Surface* s = backend.targetSurface();
  // The tint multiplies the white picture channel by channel: 255 * 0.5 = 127.5, rounded to 128.
  EXPECT_TRUE(Near(PixelAt(s, 80, 400), {255, 128, 0})) << ToString(PixelAt(s, 80, 400));
  // Half-transparent white is the mean of 255 and the background's 51, which is 153.
  EXPECT_TRUE(Near(PixelAt(s, 240, 400), {153, 153, 153})) << ToString(PixelAt(s, 240, 400));
  EXPECT_TRUE(Near(PixelAt(s, 390, 400), {0, 0, 255})) << "the later square is on top";
  EXPECT_TRUE(Near(PixelAt(s, 365, 400), {255, 0, 0})) << ToString(PixelAt(s, 365, 400));
}

// ---- clips ------------------------------------------------------------------------

TEST_F(SdlRender, ClippedItemsShowOnlyInsideTheirShape) {
  SdlBackend backend(Offscreen());
  eng::DrawList list = sdltest::EmptyList();
  // "wide" spans x 160..320, y 360..440; two boxes leave a gap from x 224 to 256.
  list.clips = {{{-1.5f, -1, -0.2f, 1}, {0.2f, -0.25f, 1.5f, 1}}};
  eng::WorldItem wide = sdltest::Sprite("wide", {0, 0});
  // An index into list.clips. The shape is the union of its boxes, so the sprite shows in either
  // of them.
  wide.clip = 0;
  list.world.push_back(wide);
  list.world.push_back(sdltest::Sprite("square", {0, -3}, {0, 1, 0, 1}));  // unclipped, below
  backend.Render(list, true);
  const SDL_Surface* s = backend.targetSurface();
  EXPECT_EQ(CountNear(s, kWhite, 160, 360, 64, 80, 8), 64 * 80) << "left box";
  EXPECT_EQ(CountNear(s, kWhite, 224, 360, 32, 80, 8), 0) << "the gap";
  // Clip edges here fall on whole pixels, so the counts are exact; a clip that was off by one row
  // or column would change them.
  EXPECT_EQ(CountNear(s, kWhite, 256, 360, 64, 60, 8), 64 * 60) << "right box above its bottom";
  EXPECT_EQ(CountNear(s, kWhite, 256, 420, 64, 20, 8), 0) << "below the right box";
  EXPECT_NEAR(CountNear(s, kGreen, 0, 0, 480, 800), 80 * 80, 80 * 80 * 0.04) << "other items are not clipped";

  // The item keeps pointing at shape 0, so having no boxes must hide it and must not be read as
  // having no clip.
  list.clips[0].clear();  // an empty shape hides everything under it
  backend.Render(list, true);
  EXPECT_EQ(CountNear(s, kWhite, 0, 0, 480, 800, 8), 0);
}

TEST_F(SdlRender, BoxesThatMeetLeaveNoSeamAndNoDoubleLine) {
  // A translucent sprite over two boxes meeting at a fractional pixel: a
  // gap would show the background, an overlap a brighter line.
  for (float edge : {0.0f, 0.3137f, -0.4441f, 0.61f}) {
    SCOPED_TRACE(edge);
    for (float scale : {1.0f, 1.23f}) {
      // A 900 pixel height gives 90 pixels per unit, so most of the edges miss whole pixels:
      // 0.3137 lands at 270 + 28.2 = 298.2.
      SdlBackend backend(Offscreen(540, 900));
      eng::DrawList list = sdltest::EmptyList();
      // The first shape's boxes meet along a vertical line at edge, the second's along a
      // horizontal one at edge - 2.5, so the same fractions are tried in both directions.
      list.clips = {{{-2, -2, edge, 2}, {edge, -2, 2, 2}}, {{-2, -5, 2, edge - 2.5f}, {-2, edge - 2.5f, 2, 0}}};
      eng::WorldItem a = sdltest::Sprite("square", {0, 0.2f}, {1, 1, 1, 0.5f});
      a.scale = {scale, scale};
      a.clip = 0;
      eng::WorldItem b = sdltest::Sprite("square", {0, -2.5f}, {1, 1, 1, 0.5f});
      b.clip = 1;
      list.world = {a, b};
      backend.Render(list, true);
      const SDL_Surface* s = backend.targetSurface();
      // 90 px per unit: each square's middle rows and columns hold one colour.
      const sdltest::Rgb mid = PixelAt(s, 270, 432);
      // Half-transparent white over the background gives about 153. Above 140 means the square was
      // drawn at all; otherwise an even row of background would pass the loop below.
      EXPECT_GT(mid.r, 140) << ToString(mid);
      // A pixel drawn by both boxes would be blended twice, to about 204, and one drawn by neither
      // would stay at 51; both are far outside a tolerance of 2.
      for (int x = 240; x <= 300; ++x) EXPECT_TRUE(Near(PixelAt(s, x, 432), mid, 2)) << "column " << x;
      const sdltest::Rgb low = PixelAt(s, 270, 675);
      // The same check down the lower square, whose centre is at row 450 + 2.5 * 90 = 675, across
      // the horizontal seam.
      for (int y = 645; y <= 705; ++y) EXPECT_TRUE(Near(PixelAt(s, 270, y), low, 2)) << "row " << y;
    }
  }
}

// ---- the canvas ----------------------------------------------------------------

struct FillCase {
  int surfaceW, surfaceH;
  eng::FillMethod method;
  float fill;
};

TEST_F(SdlRender, FillAmountClipsImagesFromTheLeftOrTheBottom) {
  // "halves" fills horizontally (green left, blue right), "bands"
  // vertically (green top, blue bottom): the colours show which part of the
  // picture is kept, the extent where it is drawn.
  const std::vector<FillCase> cases = {
      {480, 800, eng::FillMethod::Horizontal, 0.5f}, {480, 800, eng::FillMethod::Horizontal, 0.2f},
      {480, 800, eng::FillMethod::Horizontal, 0.8f}, {480, 800, eng::FillMethod::Vertical, 0.25f},
      {480, 800, eng::FillMethod::Vertical, 0.75f},  {480, 800, eng::FillMethod::Horizontal, 1.0f},
      {480, 800, eng::FillMethod::Vertical, 0.0f},   {960, 1600, eng::FillMethod::Horizontal, 0.5f},
      {960, 1600, eng::FillMethod::Vertical, 0.75f},
  };
  // In canvas pixels, which are those of a 480x800 screen whatever the surface; at 960x1600 the
  // same rectangle covers twice the size each way.
  const eng::Rect rect{140, 380, 200, 40};
  for (const FillCase& c : cases) {
    const bool horizontal = c.method == eng::FillMethod::Horizontal;
    SCOPED_TRACE(std::to_string(c.surfaceW) + "x" + std::to_string(c.surfaceH) +
                 (horizontal ? " horizontal " : " vertical ") + std::to_string(c.fill));
    SdlBackend backend(Offscreen(c.surfaceW, c.surfaceH));
    ASSERT_TRUE(backend.ok()) << backend.error();
    eng::DrawList list = sdltest::EmptyList();
    eng::UIItem bar = sdltest::Image(horizontal ? "halves" : "bands", rect);
    bar.fillAmount = c.fill;
    bar.fillMethod = c.method;
    list.ui.push_back(bar);
    backend.Render(list, true);
    const SDL_Surface* s = backend.targetSurface();
    const double k = c.surfaceH / 800.0;  // canvas pixels to viewport pixels
    const double area = rect.w * rect.h * k * k;
    // The half nearest the fill's origin comes first.
    const Box first = Extent(s, horizontal ? kGreen : kBlue, 8);
    const Box second = Extent(s, horizontal ? kBlue : kGreen, 8);
    // Each colour holds half the area, so the first grows up to a fill of 0.5 and the second only
    // past it. At 0.8 the 8000 pixel bar shows 4000 of the first and 2400 of the second. A picture
    // squeezed into the filled part would show equal amounts of both.
    EXPECT_NEAR(first.count, area * std::min(c.fill, 0.5f), area * 0.03 + 2);
    EXPECT_NEAR(second.count, area * std::max(c.fill - 0.5f, 0.0f), area * 0.03 + 2);
    // Nothing is drawn at 0, so there is no extent to compare; the two counts above have already
    // been checked against 0.
    if (c.fill <= 0) continue;
    Box b = first;
    if (second.count > 0) {
      b.minX = std::min(b.minX, second.minX);
      b.maxX = std::max(b.maxX, second.maxX);
      b.minY = std::min(b.minY, second.minY);
      b.maxY = std::max(b.maxY, second.maxY);
    }
    // The part shown keeps its place: it starts at the left (or ends at the bottom).
    EXPECT_NEAR(b.minX, rect.x * k, 1.5);
    // Bounds are inclusive, so 1 is added to get the far edge: a bar over rows 380 to 419 ends at
    // 420.
    EXPECT_NEAR(b.maxY + 1, (rect.y + rect.h) * k, 1.5);
    if (horizontal) {
      EXPECT_NEAR(b.maxX + 1, (rect.x + rect.w * c.fill) * k, 1.5);
      EXPECT_NEAR(b.minY, rect.y * k, 1.5);
    } else {
      EXPECT_NEAR(b.maxX + 1, (rect.x + rect.w) * k, 1.5);
      // A vertical fill moves its top edge while the bottom stays: at 0.25 the top is 380 + 40 *
      // 0.75 = 410.
      EXPECT_NEAR(b.minY, (rect.y + rect.h * (1 - c.fill)) * k, 1.5);
    }
  }
}

// A bar that starts empty fills in some later frame: its picture is made
// with the frame it first stands in, so filling it rasterises nothing.
TEST_F(SdlRender, AnEmptyBarHasItsPictureMadeBeforeItFills) {
  SdlBackend backend(Offscreen());
  eng::DrawList list = sdltest::EmptyList();
  eng::UIItem bar = sdltest::Image("halves", {140, 380, 200, 40});
  bar.fillAmount = 0;
  list.ui.push_back(bar);
  backend.Render(list, true);
  EXPECT_EQ(backend.cachedPictureCount(), 1u);
  // Tolerance 0 over the whole surface: the picture is cached but leaves no trace on the screen.
  EXPECT_EQ(CountNear(backend.targetSurface(), kBackgroundRgb, 0, 0, 480, 800, 0), 480 * 800) << "drawn while empty";
  list.ui[0].fillAmount = 0.5f;
  backend.Render(list, true);
  EXPECT_EQ(backend.cachedPictureCount(), 1u);
  // Half of the 200 by 40 bar is green, about 4000 pixels, so 1000 only asks that it is really
  // drawn.
  EXPECT_GT(Extent(backend.targetSurface(), kGreen, 8).count, 1000);
}

TEST_F(SdlRender, CanvasIsDrawnOverTheWorld) {
  SdlBackend backend(Offscreen());
  eng::DrawList list = sdltest::EmptyList();
  list.world.push_back(sdltest::Sprite("square", {0, 0}, {1, 0, 0, 1}));
  list.ui.push_back(sdltest::Image("square", {230, 390, 20, 20}, {0, 0, 1, 1}));
  backend.Render(list, true);
  EXPECT_TRUE(Near(PixelAt(backend.targetSurface(), 240, 400), kBlue));
  // This point is in the world square, which spans x 200 to 280, but right of the canvas image,
  // which ends at 250. It shows that the image covers only its own rectangle.
  EXPECT_TRUE(Near(PixelAt(backend.targetSurface(), 260, 400), {255, 0, 0}));
}

// ---- text -----------------------------------------------------------------------

struct AlignCase {
  eng::TextAlign align;
  const char* name;
};

TEST_F(SdlRender, CanvasTextIsAlignedInItsRectWithAnOptionalOutline) {
  SdlBackend backend(Offscreen());
  const eng::Rect rect{40, 100, 400, 80};
  for (const AlignCase& c : {AlignCase{eng::TextAlign::Left, "left"}, AlignCase{eng::TextAlign::Center, "centre"},
                             AlignCase{eng::TextAlign::Right, "right"}}) {
    for (bool outline : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (outline ? " outlined" : " plain"));
      eng::DrawList list = sdltest::EmptyList();
      eng::UIItem text;
      text.kind = eng::UIItem::Kind::Text;
      text.rect = rect;
      text.text = "SCORE 120";
      text.fontSize = 40;
      text.align = c.align;
      text.outline = outline;
      list.ui.push_back(text);
      backend.Render(list, true);
      const SDL_Surface* s = backend.targetSurface();
      const Box lit = Extent(s, kWhite, 40);
      // Stops the test here if nothing was drawn, since the extent checks below have no meaning
      // for an empty box.
      ASSERT_GT(lit.count, 400) << "no text drawn";
      // At 480x800 canvas and surface pixels are the same, so the rectangle 40 to 440 by 100 to
      // 180 can be compared directly.
      EXPECT_GE(lit.minX, 40);
      EXPECT_LE(lit.maxX, 440);
      EXPECT_GE(lit.minY, 100);
      EXPECT_LE(lit.maxY, 180);
      EXPECT_NEAR((lit.minY + lit.maxY) / 2.0, 140, 6) << "centred vertically";
      switch (c.align) {
        case eng::TextAlign::Left:
          // Not zero, because a glyph has some empty space of its own before its first lit pixel.
          EXPECT_LT(lit.minX - 40, 10);
          break;
        case eng::TextAlign::Right:
          EXPECT_LT(440 - lit.maxX, 10);
          break;
        case eng::TextAlign::Center:
          EXPECT_NEAR((lit.minX + lit.maxX) / 2.0, 240, 6);
          break;
      }
      const int dark = CountNear(s, {16, 12, 28}, 0, 0, 480, 800, 24);
      // Compares two booleans, so it fails both when an asked-for outline is missing and when
      // plain text gets one.
      EXPECT_EQ(dark > 200, outline) << dark << " outline pixels";
    }
  }
}

// The backend keeps a few font faces, one per size and outline, and sets the
// one unused longest to a new size beyond them: a text drawn after many others
// of other sizes, with and without outline, is the text a fresh backend draws.
TEST_F(SdlRender, TextIsTheSameWhateverSizesWereDrawnBefore) {
  auto label = [](std::string text, float size, bool outline) {
    eng::UIItem t;
    t.kind = eng::UIItem::Kind::Text;
    t.rect = {40, 300, 400, 120};
    t.text = std::move(text);
    t.fontSize = size;
    t.outline = outline;
    return t;
  };
  for (bool outline : {false, true}) {
    for (const char* last : {"RESUME", "1250"}) {
      SCOPED_TRACE(std::string(outline ? "outlined " : "plain ") + last);
      eng::DrawList list = sdltest::EmptyList();
      // Only "used" goes through the other sizes first. The final text is then drawn by both, and
      // any state left behind in a face shows as a difference.
      SdlBackend used(Offscreen()), fresh(Offscreen());
      // More sizes than faces are kept, words and numbers, the last size
      // among the first ones (its face long since set to others).
      for (int i = 0; i < 12; ++i) {
        // Sizes run from 18 to 51 in steps of 3. Every third text is outlined, and words alternate
        // with numbers, so faces are reused across size, outline and kind of text.
        list.ui = {label(i % 2 ? "LEVEL 7" : std::to_string(300 - i), 18.0f + 3 * static_cast<float>(i), i % 3 == 0)};
        used.Render(list, true);
      }
      // Size 21 was drawn in the second round of the loop, without an outline, and ten other sizes
      // followed it.
      list.ui = {label(last, 21, outline)};
      used.Render(list, true);
      fresh.Render(list, true);
      EXPECT_EQ(CountNear(used.targetSurface(), kWhite, 0, 0, 480, 800, 40),
                CountNear(fresh.targetSurface(), kWhite, 0, 0, 480, 800, 40));
      int differing = 0;
      // Rows 280 to 439 take in the label's rectangle, 300 to 420, with 20 rows on each side for
      // anything that strays outside it.
      for (int y = 280; y < 440; ++y)
        for (int x = 0; x < 480; ++x)
          differing += !sdltest::Near(sdltest::PixelAt(used.targetSurface(), x, y),
                                      sdltest::PixelAt(fresh.targetSurface(), x, y), 0);
      EXPECT_EQ(differing, 0);
      // Two blank surfaces would also be equal, so the fresh one must hold visible text.
      EXPECT_GT(CountNear(fresh.targetSurface(), kWhite, 0, 0, 480, 800, 40), 200) << "no text drawn";
    }
  }
}

TEST_F(SdlRender, WorldTextCapitalsAreCharacterSizeTall) {
  SdlBackend backend(Offscreen());
  eng::DrawList list = sdltest::EmptyList();
  eng::WorldItem text;
  text.kind = eng::WorldItem::Kind::Text;
  // Capitals without descenders, so the height of the lit pixels is the height of a capital, which
  // size sets in world units.
  text.text = "HELD";
  text.size = 0.5f;  // 40 px at 80 px per unit
  text.position = {1, 1, 0};
  list.world.push_back(text);
  backend.Render(list, true);
  const Box b = Extent(backend.targetSurface(), kWhite, 60);
  ASSERT_GT(b.count, 200);
  EXPECT_NEAR(b.maxY - b.minY + 1, 40, 4);
  // The position is the middle of the text in both directions: (1, 1) is pixel (320, 320).
  EXPECT_NEAR((b.minX + b.maxX) / 2.0, 320, 4);
  EXPECT_NEAR((b.minY + b.maxY) / 2.0, 320, 6);
}

// A renderer that scales for nothing (scaleNearSizes, the web's): a sprite
// and a world text growing by half over 40 frames share a few rasters a step
// apart, each frame still the size asked for; a size the picture has a raster
// of stays exact. Elsewhere every new pixel size is a raster of its own.
TEST_F(SdlRender, GrowingPicturesShareNearSizesWhereTheRendererScales) {
  for (const bool near : {false, true}) {
    SCOPED_TRACE(near ? "near sizes" : "exact sizes");
    SdlBackend::Options o = Offscreen();
    o.scaleNearSizes = near;
    SdlBackend backend(o);
    SdlBackend plain(Offscreen());
    eng::DrawList list = sdltest::EmptyList();
    list.world.push_back(sdltest::Sprite("square", {-1, 0}));  // 80 px at rest
    eng::WorldItem text;
    text.kind = eng::WorldItem::Kind::Text;
    text.text = "10";
    text.size = 0.25f;
    text.position = {1.5f, 0, 0};
    list.world.push_back(text);
    backend.Render(list, true);
    const size_t atRest = backend.cachedPictureCount(), textsAtRest = backend.cachedTextCount();
    for (int i = 1; i <= 40; ++i) {
      const float k = 1 + 0.5f * static_cast<float>(i) / 40;
      list.world[0].scale = {k, k};
      list.world[1].scale = {k, k};
      backend.Render(list, true);
      if (i % 10 == 0) {
        plain.Render(list, true);
        const Box b = Extent(backend.targetSurface(), kWhite, 60), want = Extent(plain.targetSurface(), kWhite, 60);
        EXPECT_NEAR(b.maxX - b.minX, want.maxX - want.minX, 2) << "frame " << i;
        EXPECT_NEAR(b.maxY - b.minY, want.maxY - want.minY, 2) << "frame " << i;
        EXPECT_NEAR(b.count, want.count, want.count / 20) << "frame " << i;
      }
    }
    const size_t grown = backend.cachedPictureCount() - atRest, textsGrown = backend.cachedTextCount() - textsAtRest;
    if (near) {
      EXPECT_LE(grown, 5u);  // 80 to 120 px is four steps of the ladder
      EXPECT_LE(textsGrown, 5u);
    } else {
      EXPECT_GE(grown, 30u);
      EXPECT_GE(textsGrown, 8u);
    }
    list.world[0].scale = {1, 1};
    list.world[1].scale = {1, 1};
    backend.Render(list, true);
    EXPECT_EQ(backend.cachedPictureCount() - atRest, grown) << "the size at rest has its exact raster";
    // Shrinking to 0.6 from the size at rest.
    for (int i = 1; i <= 40; ++i) {
      const float k = 1 - 0.4f * static_cast<float>(i) / 40;
      list.world[0].scale = {k, k};
      backend.Render(list, true);
    }
    const size_t shrunk = backend.cachedPictureCount() - atRest - grown;
    if (near) {
      EXPECT_LE(shrunk, 4u);  // 80 to 48 px: borrowed from 80, then from steps of 64 and 51
    } else {
      EXPECT_GE(shrunk, 10u);
    }
  }
}

TEST(PictureLadder, StepsCoverEverySizeANinthApartAtMost) {
  int last = 0;
  for (int px = 1; px <= 4096; ++px) {
    const int up = PictureCache::LadderUp(px);
    ASSERT_GE(up, px);
    ASSERT_LE(up, px <= 8 ? px : static_cast<int>(px * 1.1225) + 1) << px;
    ASSERT_GE(up, last) << "the ladder never goes down";
    ASSERT_EQ(PictureCache::LadderUp(up), up) << "a step is its own step: " << px;
    last = up;
  }
}

// ---- lights ---------------------------------------------------------------------

TEST_F(SdlRender, LightIsASoftAdditiveGlowWithinItsRange) {
  SdlBackend backend(Offscreen());
  eng::DrawList list = sdltest::EmptyList();
  eng::WorldItem light;
  light.kind = eng::WorldItem::Kind::Light;
  light.size = 1;  // 80 px
  light.color = {1, 1, 0, 1};
  list.world.push_back(light);
  backend.Render(list, true);
  const SDL_Surface* s = backend.targetSurface();
  // The points lie 0, 40 and 70 pixels from the centre of an 80 pixel radius, so each must be
  // darker than the one before. The point at 330, 90 pixels out, must be plain background.
  const Rgb centre = PixelAt(s, 240, 400), mid = PixelAt(s, 280, 400), edge = PixelAt(s, 310, 400);
  EXPECT_GT(centre.r, 230) << ToString(centre);
  EXPECT_GT(centre.r, mid.r);
  EXPECT_GT(mid.r, edge.r);
  EXPECT_GE(edge.r, kBackgroundRgb.r);
  EXPECT_NEAR(centre.b, kBackgroundRgb.b, 2) << "a yellow light adds no blue";
  EXPECT_TRUE(Near(PixelAt(s, 330, 400), kBackgroundRgb, 1)) << "beyond the range";

  // Alpha scales how much light is added; at a quarter the centre must drop by more than 60
  // levels.
  list.world[0].color.a = 0.25f;  // weaker
  backend.Render(list, true);
  EXPECT_LT(PixelAt(s, 240, 400).r, centre.r - 60);
}

// ---- bad pictures -----------------------------------------------------------------

TEST_F(SdlRender, MissingOrBrokenPicturesAreLoggedOnceAndNotDrawn) {
  SdlBackend backend(Offscreen());
  eng::DrawList list = sdltest::EmptyList();
  list.world.push_back(sdltest::Sprite("no_such_picture", {0, 0}));
  list.world.push_back(sdltest::Sprite("sizeless", {1, 0}));
  list.world.push_back(sdltest::Sprite("../escape", {-1, 0}));
  list.ui.push_back(sdltest::Image("no_such_picture", {0, 0, 100, 100}));
  // The missing name is asked for twice in each of three frames, from the world and from the
  // canvas, and still may give only one log line.
  for (int i = 0; i < 3; ++i) backend.Render(list, true);
  EXPECT_EQ(LogLinesContaining(backend, "no_such_picture"), 1);
  EXPECT_EQ(LogLinesContaining(backend, "sizeless"), 1);
  EXPECT_EQ(LogLinesContaining(backend, "../escape"), 1);
  EXPECT_EQ(backend.log().lines().size(), 3u);
  // An exact match everywhere: a picture that cannot be used leaves no placeholder behind.
  EXPECT_EQ(CountNear(backend.targetSurface(), kBackgroundRgb, 0, 0, 480, 800, 0), 480 * 800);
}

// ---- caches -----------------------------------------------------------------------

TEST_F(SdlRender, PicturesAreRasterisedAtWholeSizesAndTurnedOnesShareSteps) {
  SdlBackend backend(Offscreen());
  eng::DrawList list = sdltest::EmptyList();
  list.world.push_back(sdltest::Sprite("square", {0, 0}));
  for (float scale : {1.0f, 1.004f}) {  // 80 and 80.3 px: both drawn 80 px wide, one picture
    list.world[0].scale = {scale, scale};
    backend.Render(list, true);
  }
  EXPECT_EQ(backend.cachedPictureCount(), 1u);
  list.world[0].scale = {2, 2};
  backend.Render(list, true);
  EXPECT_EQ(backend.cachedPictureCount(), 2u);
  // A flip of the same size needs no new upright picture.
  list.world[0].scale = {-2, 2};
  // The mirrored sprite must be drawn from the 160 pixel raster already cached, so the count stays
  // at 2.
  backend.Render(list, true);
  EXPECT_EQ(backend.cachedPictureCount(), 2u);
  // A turning, growing picture that the renderer turns reuses a handful of
  // sizes, each rounded down.
  SdlBackend::Options o = Offscreen();
  // With this off the renderer turns the picture while drawing, so the raster's size need not
  // match the shown size exactly and can be shared between nearby sizes.
  o.preRotate = false;
  SdlBackend turnsEachFrame(o);
  list.world[0].rotation = 10;
  for (float scale : {1.06f, 1.07f, 1.08f, 1.09f}) {  // 84.8 .. 87.2 px: one 84 px picture
    list.world[0].scale = {scale, scale};
    turnsEachFrame.Render(list, true);
  }
  EXPECT_EQ(turnsEachFrame.cachedPictureCount(), 1u);
  // The pixel total shows which size was kept: 84 is below all four sizes, so the picture is never
  // made larger than it is drawn.
  EXPECT_EQ(turnsEachFrame.cachedPicturePixels(), 84u * 84);
  // Turned before it is drawn, it is drawn at whole sizes: 85, 86 (twice)
  // and 87 px, each turned from an upright raster of its size.
  const size_t turned = backend.cachedTurnedCount();
  for (float scale : {1.06f, 1.07f, 1.08f, 1.09f}) {
    list.world[0].scale = {scale, scale};
    backend.Render(list, true);
  }
  // The sizes 84.8, 85.6, 86.4 and 87.2 round to 85, 86, 86 and 87, so four frames make three
  // turned pictures.
  EXPECT_EQ(backend.cachedTurnedCount(), turned + 3);
  // The two upright sizes from before are still cached, and each of the three new turned sizes
  // needed an upright raster of its own.
  EXPECT_EQ(backend.cachedPictureCount(), 2u + 3);
}

// However a picture is stretched, its raster is no larger than it is shown:
// a square on a wide strip is rasterised as the strip.
TEST_F(SdlRender, NoPictureIsRasterisedLargerThanItIsShown) {
  SdlBackend backend(Offscreen(960, 1600));
  eng::DrawList list = sdltest::EmptyList();
  list.ui.push_back(sdltest::Image("square", {10, 10, 400.3f, 20.6f}));  // 800.6 x 41.2 px
  backend.Render(list, true);
  ASSERT_EQ(backend.cachedPictureCount(), 1u);
  // The canvas is doubled, so the strip is 800.6 by 41.2 pixels, and rounding up gives the most it
  // may take. A square raster of that width would need about 640,000 pixels instead of some
  // 33,000.
  EXPECT_LE(backend.cachedPicturePixels(), 801u * 42);
  EXPECT_GT(backend.cachedPicturePixels(), 700u * 36) << "rasterised far below its size";
  // The strip is filled from end to end, not a square in its middle.
  const int y = static_cast<int>(2 * (10 + 20.6f / 2));
  // The strip runs from x 20 to 820.6, so these 6 pixel probes sit just inside its two ends. A
  // square kept in proportion would cover only about 41 pixels in the middle.
  EXPECT_GT(CountNear(backend.targetSurface(), sdltest::kWhite, 24, y, 6, 1, 40), 0) << "left end empty";
  EXPECT_GT(CountNear(backend.targetSurface(), sdltest::kWhite, 814, y, 6, 1, 40), 0) << "right end empty";
  list.world.push_back(sdltest::Sprite("square", {0, 0}));
  list.world[0].scale = {3.0f, 0.2f};  // 240 x 16 px, turned
  list.world[0].rotation = 30;
  backend.Render(list, true);
  // Adds the turned sprite to the strip's share: 1600 / 10 = 160 pixels per unit, so 3 by 0.2
  // units are 480 by 32 pixels.
  EXPECT_LE(backend.cachedPicturePixels(), 801u * 42 + 480 * 32);
}

TEST_F(SdlRender, AFillBlendsOverItsRectangleAndCostsNoPicture) {
  // A dim as large as a screen is; at 960x1600 the canvas is scaled by 2.
  SdlBackend backend(Offscreen(960, 1600));
  eng::DrawList list = sdltest::EmptyList();
  list.ui.push_back(sdltest::Image("square", {100, 100, 100, 100}));
  eng::UIItem dim;
  dim.kind = eng::UIItem::Kind::Fill;
  // Far wider than the 480 pixel canvas, so it must be cut at both sides. Its rows 200 to 600
  // become 400 to 1200 on the surface.
  dim.rect = {-760, 200, 2000, 400};
  dim.color = {0, 0, 1, 0.5f};
  list.ui.push_back(dim);
  backend.Render(list, true);
  const SDL_Surface* s = backend.targetSurface();
  EXPECT_TRUE(Near(PixelAt(s, 20, 300), kBackgroundRgb)) << "above the fill";
  // Half of the background's 51 is 25.5, rounded to 26 in red and green; blue is 25.5 + 127.5 =
  // 153.
  EXPECT_TRUE(Near(PixelAt(s, 20, 500), {26, 26, 153})) << ToString(PixelAt(s, 20, 500));
  // Row 1199 is the last one inside the fill and column 959 the last of the surface.
  EXPECT_TRUE(Near(PixelAt(s, 959, 1199), {26, 26, 153})) << "the fill runs to its last whole pixel";
  EXPECT_TRUE(Near(PixelAt(s, 20, 1200), kBackgroundRgb)) << "below the fill";
  EXPECT_EQ(backend.cachedPictureCount(), 1u) << "only the square is a picture";
}

TEST_F(SdlRender, CachesEvictTheLeastRecentlyUsedAndStillDraw) {
  SdlBackend::Options o = Offscreen();
  // Small limits that the six sizes and six labels below are sure to pass, so eviction happens
  // within a few frames.
  o.textureCacheLimit = 3;
  o.textCacheLimit = 2;
  SdlBackend backend(o);
  eng::DrawList list = sdltest::EmptyList();
  list.world.push_back(sdltest::Sprite("square", {0, 0}, {0, 1, 0, 1}));
  eng::UIItem label;
  label.kind = eng::UIItem::Kind::Text;
  label.rect = {0, 0, 480, 60};
  label.fontSize = 30;
  label.outline = false;
  for (int i = 1; i <= 6; ++i) {
    list.world[0].scale = {static_cast<float>(i) * 0.5f, static_cast<float>(i) * 0.5f};
    label.text = std::to_string(i * 111);
    list.ui = {label};
    backend.Render(list, true);
    // Checked after each frame, because a cache that is trimmed only at the end would pass a
    // single check after the loop.
    EXPECT_LE(backend.cachedPictureCount(), 3u);
    EXPECT_LE(backend.cachedTextCount(), 2u);
  }
  EXPECT_EQ(backend.cachedPictureCount(), 3u);
  // The first size was evicted long ago: it comes back right.
  list.world[0].scale = {0.5f, 0.5f};
  backend.Render(list, true);
  // Half a unit is 40 pixels. A small square has more edge for its area, hence 6 percent here
  // where larger ones get 4.
  EXPECT_NEAR(CountNear(backend.targetSurface(), kGreen, 0, 0, 480, 800), 40 * 40, 40 * 40 * 0.06);
}

// ---- frame pacing ----------------------------------------------------------------

TEST_F(SdlRender, UnchangedFramesAreNotRedrawnUnlessTheWindowNeedsIt) {
  SdlBackend backend(Offscreen());
  eng::DrawList list = sdltest::EmptyList();
  list.world.push_back(sdltest::Sprite("square", {0, 0}, {1, 0, 0, 1}));
  SDL_Surface* s = backend.targetSurface();
  const SDL_Rect mark{0, 0, 10, 10};
  auto marked = [&] { return Near(PixelAt(s, 5, 5), {255, 0, 255}, 0); };

  backend.Render(list, true);
  // Paints straight on the surface, behind the backend's back. The magenta stays until the backend
  // draws that corner again, which makes it a detector for redraws.
  SDL_FillRect(s, &mark, SDL_MapRGB(s->format, 255, 0, 255));
  // The second argument tells the backend whether the list has changed since the last call; false
  // lets it skip the drawing.
  backend.Render(list, false);
  EXPECT_TRUE(marked()) << "an unchanged frame was drawn again";

  // A change elsewhere redraws only around it: the mark stays, the sprite moves.
  eng::DrawList moved = list;
  moved.world[0].position.x = 1;
  backend.Render(moved, true);
  EXPECT_TRUE(marked()) << "a small change redrew the whole picture";
  EXPECT_TRUE(Near(PixelAt(s, 240 + 80, 400), {255, 0, 0})) << "the moved sprite is not drawn";
  // Pixel 205 was inside the old square, 200 to 280, and is outside the new one, 280 to 360, so
  // the redrawn area must cover both places.
  EXPECT_TRUE(Near(PixelAt(s, 240 - 35, 400), kBackgroundRgb)) << "the sprite's old place is not cleared";
  // The next call says the list is unchanged, so it has to be the one that was drawn last.
  list = moved;

  SDL_FillRect(s, &mark, SDL_MapRGB(s->format, 255, 0, 255));
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  eng::InputState in;
  // The event has to be remembered by the backend, since the following Render is told that nothing
  // changed and yet must draw.
  backend.HandleEvent(exposed, in);
  backend.Render(list, false);
  EXPECT_FALSE(marked()) << "an exposed window was not drawn again";
}

// A saved screenshot read back in the surfaces' layout; null if unreadable.
SDL_Surface* LoadShot(const std::string& path) {
  SDL_Surface* png = IMG_Load(path.c_str());
  if (!png) return nullptr;
  // The caller owns the returned surface and has to free it. The loaded PNG may come in another
  // pixel layout, so it is converted before its pixels are read, and it is freed whether or not
  // the conversion worked.
  SDL_Surface* shot = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(png);
  return shot;
}

// ---- screenshots ---------------------------------------------------------------------

TEST_F(SdlRender, ScreenshotSavesTheFrameShown) {
  SdlBackend backend(Offscreen());
  const std::string path = assets_.dir() + "/shot.png";
  // A screenshot needs a rendered frame: before the first Render the call returns false.
  EXPECT_FALSE(backend.SaveScreenshot(path)) << "nothing shown yet";
  eng::DrawList list = sdltest::EmptyList();
  list.world.push_back(sdltest::Sprite("halves", {1, 1}));
  backend.Render(list, true);
  ASSERT_TRUE(backend.SaveScreenshot(path)) << backend.log().lines().back();
  SDL_Surface* shot = LoadShot(path);
  ASSERT_NE(shot, nullptr) << IMG_GetError();
  EXPECT_EQ(shot->w, 480);
  EXPECT_EQ(shot->h, 800);
  // The points are a green one, a blue one and a background one. PNG loses nothing, so file and
  // surface must agree exactly.
  for (auto [x, y] : {std::pair{300, 320}, {340, 320}, {10, 10}})
    EXPECT_TRUE(Near(PixelAt(shot, x, y), PixelAt(backend.targetSurface(), x, y), 0)) << x << "," << y;
  EXPECT_TRUE(Near(PixelAt(shot, 300, 320), kGreen, 6));
  SDL_FreeSurface(shot);
}

// A real (hidden) window on SDL's dummy video driver: the software renderer
// fallback and the redraw-then-read screenshot path.
TEST_F(SdlRender, HiddenWindowRendersAndSavesAScreenshot) {
  sdltest::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  {
    SdlBackend::Options o;
    o.assetsDir = assets_.dir();
    o.fontFile = sdltest::FontFile();
    o.hidden = true;
    SdlBackend backend(o);
    if (!backend.ok()) {
      GTEST_SKIP() << "no dummy video driver here: " << backend.error();
    }
    eng::InputState in;
    backend.PollInput(in);
    EXPECT_EQ(in.screenWidth, 480);
    EXPECT_EQ(in.screenHeight, 800);
    eng::DrawList list = sdltest::EmptyList();
    list.world.push_back(sdltest::Sprite("square", {0, 0}, {0, 0, 1, 1}));
    backend.Render(list, true);
    const std::string path = assets_.dir() + "/window.png";
    ASSERT_TRUE(backend.SaveScreenshot(path));
    SDL_Surface* shot = LoadShot(path);
    ASSERT_NE(shot, nullptr) << IMG_GetError();
    EXPECT_TRUE(Near(PixelAt(shot, 240, 400), kBlue)) << ToString(PixelAt(shot, 240, 400));
    EXPECT_TRUE(Near(PixelAt(shot, 240, 300), kBackgroundRgb)) << ToString(PixelAt(shot, 240, 300));
    SDL_FreeSurface(shot);
  }
}

// facet opens its window after starting on the first frame's pictures: they
// are rasterised while the window system starts, and the frame takes them.
TEST_F(SdlRender, DeferredWindowDrawsPicturesRasterisedBeforeItOpened) {
  sdltest::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  SdlBackend::Options o;
  o.assetsDir = assets_.dir();
  o.fontFile = sdltest::FontFile();
  o.hidden = true;
  o.deferWindow = true;
  SdlBackend backend(o);
  ASSERT_TRUE(backend.ok()) << backend.error();
  eng::DrawList list = sdltest::EmptyList();
  list.world.push_back(sdltest::Sprite("square", {-1, 0}, {0, 0, 1, 1}));
  list.world.push_back(sdltest::Sprite("halves", {1.5f, 0}));
  backend.LookAhead(list);
  EXPECT_TRUE(backend.lookingAhead()) << "nothing started before the window";
  if (!backend.OpenWindow()) GTEST_SKIP() << "no dummy video driver here: " << backend.error();
  eng::InputState in;
  backend.PollInput(in);
  backend.Render(list, true);
  EXPECT_EQ(backend.preparedTaken(), 2) << "the window's frame rasterised them again";
  EXPECT_FALSE(backend.lookingAhead());
  const std::string path = assets_.dir() + "/deferred.png";
  ASSERT_TRUE(backend.SaveScreenshot(path));
  SDL_Surface* shot = LoadShot(path);
  ASSERT_NE(shot, nullptr) << IMG_GetError();
  EXPECT_TRUE(Near(PixelAt(shot, 240 - 60, 400), kBlue)) << ToString(PixelAt(shot, 240 - 60, 400));
  EXPECT_TRUE(Near(PixelAt(shot, 240, 300), kBackgroundRgb)) << ToString(PixelAt(shot, 240, 300));
  SDL_FreeSurface(shot);
}

// Where there are no threads (the web) the first frame's look ahead
// rasterises on the caller's thread: the frame takes the same pictures.
TEST_F(SdlRender, TheFirstFrameLooksAheadWithOrWithoutThreads) {
  eng::DrawList list = sdltest::EmptyList();
  list.world.push_back(sdltest::Sprite("square", {-1, 0}, {0, 0, 1, 1}));
  list.world.push_back(sdltest::Sprite("halves", {1.5f, 0}));
  SdlBackend::Options threaded = Offscreen();
  SdlBackend::Options onCaller = Offscreen();
  onCaller.lookAheadThreads = 0;
  SdlBackend a(threaded), b(onCaller);
  ASSERT_TRUE(a.ok() && b.ok()) << a.error() << b.error();
  a.Render(list, true);
  b.Render(list, true);
  EXPECT_EQ(a.preparedTaken(), 2);
  EXPECT_EQ(b.preparedTaken(), 2);
  EXPECT_FALSE(b.lookingAhead());
  const SDL_Surface* sa = a.targetSurface();
  const SDL_Surface* sb = b.targetSurface();
  ASSERT_EQ(sa->pitch, sb->pitch);
  EXPECT_EQ(std::memcmp(sa->pixels, sb->pixels, static_cast<size_t>(sa->pitch) * sa->h), 0);
  EXPECT_TRUE(Near(PixelAt(sb, 240 - 60, 400), sdltest::kBlue)) << ToString(PixelAt(sb, 240 - 60, 400));
}

}  // namespace

namespace {

// A disabled button's picture and label are drawn without their colours.
TEST_F(SdlRender, GreyedCanvasItemsLoseTheirColours) {
  SdlBackend backend(Offscreen());
  ASSERT_TRUE(backend.ok()) << backend.error();
  eng::DrawList list = sdltest::EmptyList();
  list.ui.push_back(sdltest::Image("halves", {40, 40, 100, 100}));
  list.ui.push_back(sdltest::Image("halves", {240, 40, 100, 100}));
  list.ui.back().greyed = true;
  backend.Render(list, true);
  const SDL_Surface* s = backend.targetSurface();
  // The same place in both copies, 20 pixels in from the left, is the green half; 320 is in the
  // blue half of the greyed one.
  const Rgb green = PixelAt(s, 60, 90), grey = PixelAt(s, 260, 90), greyBlue = PixelAt(s, 320, 90);
  // The first picture keeps its colour although both use "halves", so greying one item must not
  // change a cached picture the other shares.
  EXPECT_TRUE(Near(green, kGreen)) << ToString(green);
  EXPECT_TRUE(grey.r == grey.g && grey.g == grey.b) << ToString(grey);
  EXPECT_TRUE(greyBlue.r == greyBlue.g && greyBlue.g == greyBlue.b) << ToString(greyBlue);
  // Greying keeps a difference in lightness, so the two halves can still be told apart; one flat
  // grey would fail.
  EXPECT_GT(grey.g, greyBlue.g) << "green is lighter than blue, and stays so";
}

}  // namespace
