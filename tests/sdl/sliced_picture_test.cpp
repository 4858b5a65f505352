// Nine-sliced UI pictures: how an axis is cut, corners that keep their pixels
// at any size, raster memory bounded by the border, a match with the plain
// drawing, redraws in parts, and the pause screen's cost on a phone screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "backends/sdl/sdl_backend.h"
#include "backends/sdl/sliced_picture.h"
#include "booted_play.h"
#include "engine/engine.h"
#include "flow/timer.h"
#include "scenes/ui_builder.h"
#include "sdl_test_support.h"

namespace {

using sliced::Axis;
using sliced::PlanAxis;

TEST(SliceAxis, CutsCornersAtScaleAndAThinMiddle) {
  struct Case {
    const char* what;
    float units, start, end, ppu;
    int shown;
    int raster[3], onScreen[3];
  };
  const Case cases[] = {
      {"a panel", 400, 40, 40, 2.25f, 900, {90, 4, 90}, {90, 720, 90}},
      {"one border only", 100, 20, 0, 2, 300, {40, 4, 0}, {40, 260, 0}},
      {"a middle thinner than the strip", 100, 20, 20, 2, 82, {40, 2, 40}, {40, 2, 40}},
      {"too small for its borders: they shrink, the middle goes", 100, 30, 10, 2, 40, {30, 0, 10}, {30, 0, 10}},
      {"not sliced: the whole picture at its size", 64, 0, 0, 2, 135, {0, 135, 0}, {0, 135, 0}},
      {"a runaway size is capped, then stretched", 64, 0, 0, 2, 9000, {0, sliced::kMaxPiecePixels, 0}, {0, 9000, 0}},
  };
  for (const Case& c : cases) {
    const Axis a = PlanAxis(c.units, c.start, c.end, c.ppu, c.shown);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(a.raster[i], c.raster[i]) << c.what << ", piece " << i;
      EXPECT_EQ(a.shown[i], c.onScreen[i]) << c.what << ", piece " << i;
    }
    EXPECT_EQ(a.shown[0] + a.shown[1] + a.shown[2], c.shown) << c.what << ": the pieces cover the rectangle";
  }
  // The corners come from the picture's edges and the strip from its middle,
  // between them, at the corners' scale.
  const Axis a = PlanAxis(400, 40, 60, 2, 1000);
  EXPECT_FLOAT_EQ(a.from[0], 0);
  EXPECT_FLOAT_EQ(a.to[0], 40);
  EXPECT_FLOAT_EQ(a.from[2], 340);
  EXPECT_FLOAT_EQ(a.to[2], 400);
  EXPECT_FLOAT_EQ(a.from[1], 189);
  EXPECT_FLOAT_EQ(a.to[1], 191);
}

// A 100x100 plate: a white rim 6 units wide with rounded corners, a flat blue
// inside, and a red mark in the top left corner that tells the corners apart.
constexpr const char* kPlateSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
  <rect x="0" y="0" width="100" height="100" rx="18" fill="#ffffff"/>
  <rect x="6" y="6" width="88" height="88" rx="12" fill="#2040a0"/>
  <circle cx="14" cy="14" r="4" fill="#ff0000"/>
</svg>)";
constexpr eng::SliceBorder kPlateSlice{24, 24, 24, 24};

class SlicedPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(std::filesystem::path(assets_.dir()) / "art/plate.svg") << kPlateSvg;
  }
  // 960x1600: two pixels per canvas pixel.
  SdlBackend::Options Offscreen(const std::string& dir = "") const {
    SdlBackend::Options o;
    o.assetsDir = dir.empty() ? assets_.dir() : dir;
    o.fontFile = sdltest::FontFile();
    o.offscreenSurface = true;
    o.fixedStep = 1.0 / 60;
    o.width = 960;
    o.height = 1600;
    return o;
  }
  static eng::UIItem Plate(eng::Rect rect, const std::string& picture = "plate",
                           eng::SliceBorder slice = kPlateSlice) {
    eng::UIItem item = sdltest::Image(picture, rect);
    item.slice = slice;
    return item;
  }
  sdltest::TempAssets assets_;
};

// Pixels in a w x h box at (ax, ay) in one surface that differ from the box at
// (bx, by) in the other by more than `tolerance` in a channel.
int BoxDifference(const SDL_Surface* a, int ax, int ay, const SDL_Surface* b, int bx, int by, int w, int h,
                  int tolerance = 0) {
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      n += !sdltest::Near(sdltest::PixelAt(a, ax + x, ay + y), sdltest::PixelAt(b, bx + x, by + y), tolerance);
  return n;
}

TEST_F(SlicedPicture, CornersKeepTheirPixelsAtAnySizeAndTheRasterStaysSmall) {
  const int corner = 48;  // 24 units, one canvas pixel each, two screen pixels each
  const size_t bound = static_cast<size_t>(2 * corner + sliced::kMiddlePixels) * (2 * corner + sliced::kMiddlePixels);
  SdlBackend small(Offscreen()), big(Offscreen());
  eng::DrawList a = sdltest::EmptyList(), b = sdltest::EmptyList();
  a.ui.push_back(Plate({20, 30, 120, 90}));
  b.ui.push_back(Plate({50, 60, 400, 700}));
  small.Render(a, true);
  big.Render(b, true);
  ASSERT_EQ(small.cachedPictureCount(), 1u);
  ASSERT_EQ(big.cachedPictureCount(), 1u);
  EXPECT_LE(small.cachedPicturePixels(), bound);
  EXPECT_EQ(big.cachedPicturePixels(), small.cachedPicturePixels()) << "the raster does not grow with the rectangle";

  // Corner by corner, pixel for pixel.
  const SDL_Surface* s = small.targetSurface();
  const SDL_Surface* t = big.targetSurface();
  const int sx0 = 40, sy0 = 60, sx1 = 280, sy1 = 240;    // the small plate's pixel edges
  const int bx0 = 100, by0 = 120, bx1 = 900, by1 = 1520;  // the big one's
  EXPECT_EQ(BoxDifference(s, sx0, sy0, t, bx0, by0, corner, corner), 0) << "top left";
  EXPECT_EQ(BoxDifference(s, sx1 - corner, sy0, t, bx1 - corner, by0, corner, corner), 0) << "top right";
  EXPECT_EQ(BoxDifference(s, sx0, sy1 - corner, t, bx0, by1 - corner, corner, corner), 0) << "bottom left";
  EXPECT_EQ(BoxDifference(s, sx1 - corner, sy1 - corner, t, bx1 - corner, by1 - corner, corner, corner), 0)
      << "bottom right";
  // The mark stays in the top left, and the rim is as wide on the big plate.
  EXPECT_GT(sdltest::CountNear(t, {255, 0, 0}, bx0 + 20, by0 + 20, 16, 16, 40), 100);
  EXPECT_EQ(sdltest::CountNear(t, {255, 0, 0}, bx1 - corner, by0, corner, corner, 40), 0);
  const int rimSmall = sdltest::CountNear(s, sdltest::kWhite, sx0, (sy0 + sy1) / 2, 30, 1, 8);
  const int midY = (by0 + by1) / 2;
  EXPECT_EQ(sdltest::CountNear(t, sdltest::kWhite, bx0, midY, 30, 1, 8), rimSmall);
  EXPECT_GE(rimSmall, 11) << "a rim of 6 units, 12 pixels";
  EXPECT_TRUE(sdltest::Near(sdltest::PixelAt(t, 500, midY), {0x20, 0x40, 0xa0}, 2)) << "a flat middle";
}

// Drawn at the picture's own proportions, the sliced plate is the plain
// plate: the pieces meet without seams. The game's panel is checked too.
TEST_F(SlicedPicture, MatchesThePlainDrawingOfAFlatPlate) {
  struct Case {
    const char* picture;
    std::string dir;
    eng::Rect rect;
    eng::SliceBorder slice;
  };
  const Case cases[] = {
      {"plate", assets_.dir(), {40, 40, 100, 100}, kPlateSlice},
      {"ui_panel", sdltest::GameAssets(), {20, 10, 400, 420}, ui::kPanelSlice},
      {"ui_button", sdltest::GameAssets(), {40, 500, 200, 64}, ui::kButtonSlice},
  };
  for (const Case& c : cases) {
    SdlBackend sliced(Offscreen(c.dir)), plain(Offscreen(c.dir));
    eng::DrawList a = sdltest::EmptyList(), b = sdltest::EmptyList();
    a.ui.push_back(Plate(c.rect, c.picture, c.slice));
    b.ui.push_back(sdltest::Image(c.picture, c.rect));
    sliced.Render(a, true);
    plain.Render(b, true);
    const int x = static_cast<int>(c.rect.x * 2), y = static_cast<int>(c.rect.y * 2);
    const int w = static_cast<int>(c.rect.w * 2), h = static_cast<int>(c.rect.h * 2);
    const int off = BoxDifference(sliced.targetSurface(), x, y, plain.targetSurface(), x, y, w, h, 6);
    EXPECT_LE(off, w * h / 500) << c.picture << ": " << off << " pixels differ";
    EXPECT_LT(sliced.cachedPicturePixels(), plain.cachedPicturePixels() / 2) << c.picture;
  }
}

// A sliced plate under a moving item: the parts redrawn match a whole redraw,
// and a greyed plate comes from its own colourless raster.
TEST_F(SlicedPicture, RedrawsInPartsExactlyAndGreysWhenAsked) {
  eng::DrawList list = sdltest::EmptyList();
  list.ui.push_back(Plate({40, 60, 400, 500}));
  list.ui.push_back(sdltest::Image("square", {100, 200, 30, 30}));
  SdlBackend stepwise(Offscreen());
  stepwise.Render(list, true);
  for (float x : {130.0f, 217.5f, 390.0f}) {
    list.ui[1].rect.x = x;
    stepwise.Render(list, true);
  }
  EXPECT_EQ(stepwise.partialRedraws(), 3);
  SdlBackend whole(Offscreen());
  whole.Render(list, true);
  EXPECT_EQ(BoxDifference(stepwise.targetSurface(), 0, 0, whole.targetSurface(), 0, 0, 960, 1600), 0);

  list.ui[0].greyed = true;
  whole.Render(list, true);
  EXPECT_EQ(whole.cachedPictureCount(), 3u) << "plate, grey plate, square";
  const sdltest::Rgb middle = sdltest::PixelAt(whole.targetSurface(), 480, 600);
  EXPECT_TRUE(middle.r == middle.g && middle.g == middle.b) << sdltest::ToString(middle);
}

// At 1080x1920 the pause costs only the rasters of what it shows, and
// opening and closing it again costs nothing more.
TEST(SlicedPause, ThePauseScreenCostsLittleAndNothingMoreWhenReopened) {
  sdltest::BootedPlay play(1, 1, "PlayScene", 7);
  ASSERT_TRUE(play.booted);
  eng::Engine& engine = play.engine;
  SdlBackend backend(sdltest::OffscreenOptions(1080, 1920));
  ASSERT_TRUE(backend.ok()) << backend.error();
  for (int i = 0; i < 150; ++i) engine.Frame(backend);
  Timer& timer = Timer::timer(engine);
  const size_t before = backend.cachedPicturePixels();
  size_t opened = 0, texts = 0;
  for (int round = 0; round < 10; ++round) {
    timer.Pause();
    for (int i = 0; i < 3; ++i) engine.Frame(backend);
    ASSERT_TRUE(timer.PauseUI->activeSelf());
    if (round == 0) {
      opened = backend.cachedPicturePixels();
      texts = backend.cachedTextCount();
    }
    EXPECT_EQ(backend.cachedPicturePixels(), opened) << "round " << round;
    EXPECT_EQ(backend.cachedTextCount(), texts) << "round " << round;
    timer.Resume();
    // The clock is held, so that only the pause changes what is drawn.
    engine.time().timeScale = 0;
    engine.Frame(backend);
  }
  // The panel alone was 900x1035 pixels when drawn whole.
  EXPECT_LT(opened - before, 200'000u) << "pictures added by the pause";
}

}  // namespace
