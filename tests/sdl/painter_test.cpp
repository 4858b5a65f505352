// The painter with the caches and the planner, drawing into a memory
// surface through SDL's software renderer: no window part.
#include "backends/sdl/painter.h"

#include <gtest/gtest.h>

#include "backends/sdl/redraw_planner.h"
#include "sdl_test_support.h"

namespace {

using sdltest::Near;
using sdltest::PixelAt;
using sdltest::ToString;

// The parts as a backend composes them, around one target.
struct Parts {
  explicit Parts(const std::string& assetsDir, bool preRotate = true)
      : pictures(Options(assetsDir), log), texts(16, log), painter(pictures, texts) {
    log.SetEcho(false);
    texts.Open(sdltest::FontFile());
    pictures.Attach(target.renderer, true);
    texts.Attach(target.renderer);
    painter.Attach(target.renderer, target.surface, preRotate);
  }
  static PictureCache::Options Options(const std::string& dir) {
    PictureCache::Options o;
    o.assetsDir = dir;
    return o;
  }
  // A frame as the backend draws it; whether it went in parts.
  bool Draw(const eng::DrawList& list) {
    const bool inPart = planner.Measure(list, area, painter, list.patched);
    const RedrawPlanner::Redraw r = planner.Decide(list, area, true, false, inPart);
    if (r == RedrawPlanner::Redraw::Whole) painter.DrawWhole(list, area);
    if (r == RedrawPlanner::Redraw::Parts)
      painter.DrawParts(list, area, planner.dirty(), planner.worldBoxes(), planner.uiBoxes());
    planner.Remember(list, area, inPart);
    return r == RedrawPlanner::Redraw::Parts;
  }

  sdltest::SoftwareTarget target;
  eng::Log log;
  PictureCache pictures;
  TextCache texts;
  Painter painter;
  RedrawPlanner planner;
  stage::DrawArea area = stage::StageArea(480, 800);
};

class PainterTest : public ::testing::Test {
 protected:
  sdltest::TempAssets assets_;
};

TEST_F(PainterTest, DrawsAListIntoTheRenderersTarget) {
  Parts parts(assets_.dir());
  ASSERT_NE(parts.target.renderer, nullptr) << SDL_GetError();
  eng::DrawList list = sdltest::EmptyList();
  list.world.push_back(sdltest::Sprite("halves", {-1, 0}));  // 80 px a unit: 120..200 across
  eng::UIItem fill;
  fill.kind = eng::UIItem::Kind::Fill;
  fill.rect = {0, 700, 480, 100};
  fill.color = {1, 1, 1, 1};
  list.canvasHeight = 800;
  list.ui.push_back(fill);
  parts.painter.DrawWhole(list, parts.area);
  const SDL_Surface* s = parts.target.surface;
  EXPECT_TRUE(Near(PixelAt(s, 130, 400), sdltest::kGreen)) << ToString(PixelAt(s, 130, 400));
  EXPECT_TRUE(Near(PixelAt(s, 190, 400), sdltest::kBlue)) << ToString(PixelAt(s, 190, 400));
  EXPECT_TRUE(Near(PixelAt(s, 240, 400), sdltest::kBackgroundRgb)) << ToString(PixelAt(s, 240, 400));
  EXPECT_TRUE(Near(PixelAt(s, 10, 750), sdltest::kWhite)) << ToString(PixelAt(s, 10, 750));
}

// A fill over everything hides what is under it, and only that: the items
// after it, and whatever a translucent or smaller fill leaves, still show.
TEST_F(PainterTest, AnOpaqueFillOverEverythingHidesOnlyWhatIsUnderIt) {
  struct Case {
    const char* what;
    eng::Rect rect;
    float alpha;
    int probeY;  // a row of the square's (360..440)
    bool hides;
  };
  const Case cases[] = {
      {"a loading display, larger than the screen", {-80, -200, 640, 1200}, 1.0f, 400, true},
      {"exactly the screen", {0, 0, 480, 800}, 1.0f, 400, true},
      {"translucent", {-80, -200, 640, 1200}, 0.5f, 400, false},
      {"down to the square's middle", {0, 0, 480, 400}, 1.0f, 430, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Parts parts(assets_.dir());
    eng::DrawList list = sdltest::EmptyList();
    list.canvasHeight = 800;
    list.world.push_back(sdltest::Sprite("square", {0, 0}));  // white, 200..280 across, 360..440 down
    eng::UIItem fill;
    fill.kind = eng::UIItem::Kind::Fill;
    fill.rect = c.rect;
    fill.color = {0, 0, 1, c.alpha};
    list.ui.push_back(fill);
    eng::UIItem after = fill;  // drawn over the cover
    after.rect = {0, 700, 480, 100};
    after.color = {0, 1, 0, 1};
    list.ui.push_back(after);
    parts.painter.DrawWhole(list, parts.area);
    const SDL_Surface* s = parts.target.surface;
    const sdltest::Rgb square = PixelAt(s, 240, c.probeY);
    if (c.hides) {
      EXPECT_TRUE(Near(square, sdltest::kBlue)) << ToString(square);
    } else {
      EXPECT_GT(square.r, 100) << "the square shows " << ToString(square);
    }
    EXPECT_TRUE(Near(PixelAt(s, 10, 750), sdltest::kGreen)) << ToString(PixelAt(s, 10, 750));
  }
}

// What the planner is told: an upright picture's box is its pixels and its
// look names its raster; a turn drawn by SDL (no turned rasters) has no look.
TEST_F(PainterTest, MeasuresItemsAsTheyAreDrawn) {
  Parts parts(assets_.dir(), false);
  eng::DrawList list = sdltest::EmptyList();
  list.world.push_back(sdltest::Sprite("square", {0, 0}));
  parts.painter.PlaceClips(list, parts.area);
  Look look;
  EXPECT_EQ(parts.painter.World(list.world[0], list, parts.area, look), (PixelBox{200, 360, 280, 440}));
  EXPECT_TRUE(look.known());
  EXPECT_EQ(look.raster.source, parts.pictures.Source("square"));
  EXPECT_EQ((PixelBox{look.x, look.y, look.x + look.w, look.y + look.h}), (PixelBox{200, 360, 280, 440}));
  EXPECT_EQ(look.rgba, 0xFFFFFFFFu);

  list.world[0].rotation = 30;
  Look turned;
  const PixelBox box = parts.painter.World(list.world[0], list, parts.area, turned);
  EXPECT_FALSE(turned.known());
  EXPECT_FALSE(box.cuttable) << "SDL samples a turned copy differently under a clip";
  EXPECT_TRUE(box.Contains({200, 360, 280, 440}));
}

// A frame drawn in parts over the last one shows what the list drawn whole shows.
TEST_F(PainterTest, PartsOverTheLastFrameMatchTheWhole) {
  eng::DrawList first = sdltest::EmptyList();
  first.world.push_back(sdltest::Sprite("halves", {-1, 0}));
  first.world.push_back(sdltest::Sprite("bands", {1.5f, 2}));
  eng::DrawList next = first;
  next.world[0].position.x = -0.6f;
  next.world[1].rotation = 17;
  Parts stepwise(assets_.dir());
  EXPECT_FALSE(stepwise.Draw(first));
  EXPECT_TRUE(stepwise.Draw(next));
  Parts whole(assets_.dir());
  EXPECT_FALSE(whole.Draw(next));
  const SDL_Surface* a = stepwise.target.surface;
  const SDL_Surface* b = whole.target.surface;
  int differing = 0;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x) {
      const sdltest::Rgb p = PixelAt(a, x, y), q = PixelAt(b, x, y);
      differing += p.r != q.r || p.g != q.g || p.b != q.b;
    }
  EXPECT_EQ(differing, 0);
}

}  // namespace
