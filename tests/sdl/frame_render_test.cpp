// The board's frame drawn by the SDL backend at several window sizes: the
// pieces meet without a seam where two cells' pieces join. A band's shading
// runs across it, never along it, so along its middle every pixel is alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "backends/sdl/sdl_backend.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "scenes/scenes.h"
#include "booted_play.h"
#include "sdl_test_support.h"
#include "shell/game_services.h"

namespace {

using sdltest::Recorder;

int Brightness(sdltest::Rgb c) { return c.r + c.g + c.b; }

struct Size {
  int w, h;
};

TEST(FrameRender, PiecesJoinWithoutSeamsAtEveryScale) {
  for (const Size size : {Size{480, 800}, Size{420, 700}, Size{540, 900}, Size{600, 1000}, Size{720, 1200}}) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    sdltest::BootedPlay play(1, 8, "PlayScene", 5);
    ASSERT_TRUE(play.booted);
    eng::Engine& engine = play.engine;
    SdlBackend::Options o = sdltest::OffscreenOptions(size.w, size.h);
    SdlBackend backend(o);
    ASSERT_TRUE(backend.ok()) << backend.error();
    Recorder recorder(backend);
    for (int i = 0; i < 90; ++i) engine.Frame(recorder);
    const SDL_Surface* s = backend.targetSurface();

    // Side bands of neighbouring cells: walk across their joint along the
    // band's middle; a seam is a pixel darker or lighter than the band around
    // it (a dark line, or a column the rasteriser left half covered).
    int joints = 0;
    for (const eng::WorldItem& a : recorder.last.world)
      for (const eng::WorldItem& b : recorder.last.world) {
        const bool vertical = a.picture == "border_left" || a.picture == "border_right";
        const bool horizontal = a.picture == "border_top" || a.picture == "border_bottom";
        if ((!vertical && !horizontal) || b.picture != a.picture) continue;
        const eng::Vec2 d = b.position.xy() - a.position.xy();
        if (vertical ? (d.x != 0 || d.y < 0.99f || d.y > 1.01f) : (d.y != 0 || d.x < 0.99f || d.x > 1.01f)) continue;
        const eng::Vec2 joint = engine.WorldToScreen((a.position.xy() + b.position.xy()) * 0.5f);
        std::vector<int> line;
        for (int k = -12; k <= 12; ++k) {
          const int x = static_cast<int>(joint.x) + (vertical ? 0 : k), y = static_cast<int>(joint.y) + (vertical ? k : 0);
          line.push_back(Brightness(sdltest::PixelAt(s, x, y)));
        }
        std::vector<int> sorted = line;
        std::sort(sorted.begin(), sorted.end());
        const int typical = sorted[sorted.size() / 2];
        EXPECT_GE(sorted.front(), typical * 99 / 100)
            << a.picture << " joint at screen " << joint.x << "," << joint.y << " has a dark seam: "
            << ::testing::PrintToString(line);
        EXPECT_LE(sorted.back(), typical * 101 / 100)
            << a.picture << " joint at screen " << joint.x << "," << joint.y << " has a light seam: "
            << ::testing::PrintToString(line);
        ++joints;
      }
    EXPECT_GT(joints, 10) << "the level's frame has straight runs";
  }
}

}  // namespace

namespace {

// A phone taller than 480:800 (19.5:9): the background reaches the window's
// top and bottom, while the board and the canvas keep the middle.
TEST(FrameRender, TallScreenIsFilledAndThePlayAreaCentred) {
  sdltest::BootedPlay play(1, 8, "PlayScene", 5);
  ASSERT_TRUE(play.booted);
  eng::Engine& engine = play.engine;
  SdlBackend::Options o = sdltest::OffscreenOptions(480, 1040);
  SdlBackend backend(o);
  ASSERT_TRUE(backend.ok()) << backend.error();
  Recorder recorder(backend);
  for (int i = 0; i < 90; ++i) engine.Frame(recorder);
  EXPECT_EQ(engine.screenWidth(), 480);
  EXPECT_EQ(engine.screenHeight(), 800) << "the game sees the 480:800 middle";
  const SDL_Surface* s = backend.targetSurface();

  // No black bar: every row, the first and last included, shows the background.
  int blackRows = 0;
  for (int y = 0; y < s->h; ++y) {
    int dark = 0;
    for (int x = 0; x < s->w; x += 8) dark += Brightness(sdltest::PixelAt(s, x, y)) < 30;
    blackRows += dark * 8 > s->w / 2;
  }
  EXPECT_EQ(blackRows, 0);

  // The frame's gold, found on screen, is centred across and down the window.
  int minX = s->w, maxX = -1, minY = s->h, maxY = -1;
  for (const eng::WorldItem& w : recorder.last.world) {
    if (w.picture.rfind("border_", 0) != 0) continue;
    const eng::Vec2 p = engine.WorldToScreen(w.position.xy());
    const sdltest::Rgb c = sdltest::PixelAt(s, static_cast<int>(p.x), static_cast<int>(p.y) + 120);
    EXPECT_GT(c.r, c.b + 60) << "no gold frame at " << p.x << "," << p.y + 120 << ": " << sdltest::ToString(c);
    minX = std::min(minX, static_cast<int>(p.x)), maxX = std::max(maxX, static_cast<int>(p.x));
    minY = std::min(minY, static_cast<int>(p.y) + 120), maxY = std::max(maxY, static_cast<int>(p.y) + 120);
  }
  ASSERT_GE(maxX, 0);
  EXPECT_NEAR((minX + maxX) / 2.0, 240, 4);
  EXPECT_NEAR((minY + maxY) / 2.0, 520, 40) << "the board sits in the middle of the window";
}

TEST(FrameRender, WorldAreaReachesTheEdgesOfTallScreensOnly) {
  struct Case {
    int outW, outH;
    SdlBackend::DrawArea area;
  };
  const Case cases[] = {
      {480, 800, {0, 0, 480, 800, 0, 800}},
      {480, 1040, {0, 0, 480, 1040, 120, 800}},     // 19.5:9
      {1080, 2340, {0, 0, 1080, 2340, 270, 1800}},  // 19.5:9 at full size
      {480, 1200, {0, 40, 480, 1120, 160, 800}},    // past 21:9 the rest stays black
      {1000, 800, {260, 0, 480, 800, 0, 800}},      // wider: bars at the sides
  };
  for (const Case& c : cases)
    EXPECT_EQ(SdlBackend::StageArea(c.outW, c.outH), c.area) << c.outW << "x" << c.outH;
}

}  // namespace
