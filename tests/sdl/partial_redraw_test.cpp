// Drawing only the changed parts of a frame must give exactly the picture a
// whole redraw gives: checked pixel by pixel on hand-made changes and on the
// real play scene, plus the matcher that finds the changed items.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "backends/sdl/dirty_regions.h"
#include "backends/sdl/sdl_backend.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "progress/data_loader.h"
#include "progress/map_state.h"
#include "scenes/scenes.h"
#include "booted_play.h"
#include "sdl_test_support.h"
#include "shell/game_services.h"

namespace {

using sdltest::Recorder;

// Pixels that differ between two surfaces of the same size.
int DifferingPixels(const SDL_Surface* a, const SDL_Surface* b) {
  if (a->w != b->w || a->h != b->h) return a->w * a->h;
  int n = 0;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x) {
      const sdltest::Rgb p = sdltest::PixelAt(a, x, y), q = sdltest::PixelAt(b, x, y);
      n += p.r != q.r || p.g != q.g || p.b != q.b;
    }
  return n;
}

// ---- the matcher ---------------------------------------------------------------

PixelBox B(int x) { return {x, 0, x + 10, 10}; }

struct MatchCase {
  const char* what;
  std::vector<int> before, after;  // items are their own boxes' x
  std::vector<int> dirtyX;
};

TEST(DirtyRegions, OnlyItemsThatLeftOrCameAreMarked) {
  const MatchCase cases[] = {
      {"same lists", {1, 2, 3}, {1, 2, 3}, {}},
      {"one changed in place", {1, 2, 3}, {1, 9, 3}, {2, 9}},
      {"one inserted", {1, 2, 3}, {1, 7, 2, 3}, {7}},
      {"one removed", {1, 2, 3}, {1, 3}, {2}},
      {"two overlapping swap order", {1, 2}, {2, 1}, {1, 1}},
      {"appended at the end", {1, 2}, {1, 2, 5, 6}, {5, 6}},
      {"all gone", {1, 2}, {}, {1, 2}},
  };
  for (const MatchCase& c : cases) {
    std::vector<PixelBox> bb, ab, dirty;
    for (int x : c.before) bb.push_back(B(x * 100));
    for (int x : c.after) ab.push_back(B(x * 100));
    CollectChanges(c.before, bb, c.after, ab, dirty);
    std::vector<int> xs;
    for (const PixelBox& d : dirty) xs.push_back(d.x0 / 100);
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, c.dirtyX) << c.what;
  }
}

TEST(DirtyRegions, MergingJoinsNearBoxesAndGivesUpOnLargeAreas) {
  std::vector<PixelBox> boxes{{0, 0, 10, 10}, {20, 0, 30, 10}, {200, 200, 210, 210}};
  EXPECT_TRUE(MergeBoxes(boxes, 1000 * 1000));
  ASSERT_EQ(boxes.size(), 2u) << "boxes 10 pixels apart are drawn in one pass";
  EXPECT_EQ(boxes[0], (PixelBox{0, 0, 30, 10}));
  EXPECT_EQ(boxes[1], (PixelBox{200, 200, 210, 210}));

  std::vector<PixelBox> big{{0, 0, 100, 60}};
  EXPECT_FALSE(MergeBoxes(big, 100 * 100)) << "60% of the screen is cheaper to draw whole";
}

// ---- pixels --------------------------------------------------------------------

class PartialRedraw : public ::testing::Test {
 protected:
  SdlBackend::Options Offscreen() const {
    SdlBackend::Options o;
    o.assetsDir = assets_.dir();
    o.fontFile = sdltest::FontFile();
    o.offscreenSurface = true;
    return o;
  }
  sdltest::TempAssets assets_;
};

eng::DrawList Scene() {
  eng::DrawList list = sdltest::EmptyList();
  list.world.push_back(sdltest::Sprite("halves", {-1.5f, 2}));
  list.world.push_back(sdltest::Sprite("square", {-1.2f, 2.3f}, {1, 0, 0, 0.6f}));
  eng::WorldItem turned = sdltest::Sprite("bands", {1.3f, -1.1f});
  turned.rotation = 30;
  turned.scale = {1.3f, 0.8f};
  list.world.push_back(turned);
  eng::WorldItem glow;
  glow.kind = eng::WorldItem::Kind::Light;
  glow.position = {0.4f, -3, 0};
  glow.size = 0.9f;
  glow.color = {1, 0.8f, 0.3f, 1};
  list.world.push_back(glow);
  // A jewel half inside a board of two boxes that meet.
  list.clips = {{{-2.5f, -4.5f, -0.31f, -2.4f}, {-0.31f, -4.5f, 0.87f, -3.2f}}};
  eng::WorldItem clipped = sdltest::Sprite("halves", {-0.4f, -3.3f}, {1, 1, 1, 0.8f});
  clipped.clip = 0;
  list.world.push_back(clipped);
  eng::UIItem bar = sdltest::Image("wide", {40, 40, 300, 30}, {0.3f, 0.6f, 1, 1});
  bar.fillAmount = 0.7f;
  list.ui.push_back(bar);
  eng::UIItem text;
  text.kind = eng::UIItem::Kind::Text;
  text.rect = {100, 700, 280, 60};
  text.text = "SCORE 120";
  text.fontSize = 30;
  text.color = {1, 1, 1, 1};
  text.outline = true;
  list.ui.push_back(text);
  return list;
}

struct Change {
  const char* what;
  std::function<void(eng::DrawList&)> apply;
  bool partial;  // drawn in parts, not whole
};

TEST_F(PartialRedraw, GivesThePictureOfAWholeRedraw) {
  const Change changes[] = {
      {"a sprite moves", [](eng::DrawList& l) { l.world[0].position.x += 0.37f; }, true},
      {"a sprite fades", [](eng::DrawList& l) { l.world[1].color.a = 0.2f; }, true},
      {"a sprite goes", [](eng::DrawList& l) { l.world.erase(l.world.begin() + 1); }, true},
      {"a sprite comes", [](eng::DrawList& l) {
         l.world.insert(l.world.begin() + 2, sdltest::Sprite("square", {0.2f, 0.1f}, {0, 1, 0, 1}));
       }, true},
      {"overlapping sprites swap", [](eng::DrawList& l) { std::swap(l.world[0], l.world[1]); }, true},
      {"a turned sprite turns and grows", [](eng::DrawList& l) {
         l.world[2].rotation = -47;
         l.world[2].scale = {1.45f, 0.95f};
       }, true},
      {"the light dims", [](eng::DrawList& l) { l.world[3].color.a = 0.4f; }, true},
      {"the bar shrinks", [](eng::DrawList& l) { l.ui[0].fillAmount = 0.43f; }, true},
      {"the text changes", [](eng::DrawList& l) { l.ui[1].text = "SCORE 1180"; }, true},
      {"a clipped sprite falls across the clip's edge", [](eng::DrawList& l) { l.world[4].position.y += 0.61f; }, true},
      {"a clipped sprite squashes", [](eng::DrawList& l) { l.world[4].scale = {1.1f, 0.87f}; }, true},
      {"the clip's shape changes", [](eng::DrawList& l) { l.clips[0].pop_back(); }, false},
      {"the camera moves", [](eng::DrawList& l) { l.cameraPosition.y += 0.25f; }, false},
  };
  for (const Change& c : changes) {
    eng::DrawList after = Scene();
    c.apply(after);
    SdlBackend stepwise(Offscreen());
    stepwise.Render(Scene(), true);
    stepwise.Render(after, true);
    SdlBackend whole(Offscreen());
    whole.Render(after, true);
    EXPECT_EQ(DifferingPixels(stepwise.targetSurface(), whole.targetSurface()), 0) << c.what;
    EXPECT_EQ(stepwise.partialRedraws(), c.partial ? 1 : 0) << c.what;
  }
}

// A map's worth of items down a column, a caption over them, a bar fixed on
// the canvas at the top, and the camera at `cameraY`: 80 pixels a unit.
eng::DrawList ScrollScene(float cameraY) {
  eng::DrawList list = sdltest::EmptyList();
  list.cameraPosition.y = cameraY;
  for (int i = 0; i < 24; ++i) {
    const float y = -6.0f + 0.83f * static_cast<float>(i);
    list.world.push_back(sdltest::Sprite(i % 2 ? "halves" : "bands", {(i % 3 - 1) * 1.37f, y}));
    eng::WorldItem label;
    label.kind = eng::WorldItem::Kind::Text;
    label.text = std::to_string(i + 1);
    label.size = 0.13f;
    label.color = {1, 1, 1, 1};
    label.position = {(i % 3 - 1) * 1.37f + 0.05f, y + 0.01f, -0.01f};
    list.world.push_back(label);
  }
  eng::WorldItem squashed = sdltest::Sprite("square", {0.6f, 0.3f}, {1, 0.3f, 0.2f, 0.7f});
  squashed.scale = {1.3f, 0.71f};
  list.world.push_back(squashed);
  eng::WorldItem glow;
  glow.kind = eng::WorldItem::Kind::Light;
  glow.position = {-1.1f, 1.7f, 0};
  glow.size = 0.7f;
  glow.color = {1, 0.8f, 0.3f, 0.8f};
  list.world.push_back(glow);
  list.ui.push_back(sdltest::Image("wide", {0, 0, 480, 60}, {0.1f, 0.1f, 0.4f, 1}));
  eng::UIItem title;
  title.kind = eng::UIItem::Kind::Text;
  title.rect = {140, 10, 200, 40};
  title.text = "WORLD 1";
  title.fontSize = 24;
  title.color = {1, 1, 1, 1};
  list.ui.push_back(title);
  return list;
}

// The camera moves by whole pixels, fractions and more than the screen,
// with an item moving at the edge the picture uncovers: moving what is
// drawn and redrawing the rest gives the picture a whole redraw gives.
TEST_F(PartialRedraw, AScrollMovesWhatIsDrawnAndGivesThePictureOfAWholeRedraw) {
  struct Case {
    const char* what;
    float pixels;  // the camera's move up the world, in screen pixels
    bool moveInStrip;
    bool scrolled;  // moved, not drawn whole
  };
  const Case cases[] = {
      {"no move, an item moves", 0, true, true},
      {"a pixel up", 1, false, true},
      {"a pixel down, an item moves", -1, true, true},
      {"under half a pixel", 0.4f, false, true},
      {"under half a pixel, an item moves", 0.4f, true, true},
      {"two and a half pixels", 2.5f, true, true},
      {"a fling's step down", -37.3f, true, true},
      {"a fast step up", 61.25f, true, true},
      {"more than the screen", 900, false, false},
      {"more than the screen down", -1200, true, false},
  };
  for (const float start : {0.0f, 0.0123f, 3.3f}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", from " + std::to_string(start));
      eng::DrawList before = ScrollScene(start), after = ScrollScene(start + c.pixels / 80);
      if (c.moveInStrip) {
        // An item where the uncovered rows meet the moved ones.
        const float edge = start + c.pixels / 80 + (c.pixels >= 0 ? 5 : -5);
        after.world[0].position = {0.2f, edge - (c.pixels >= 0 ? 0.1f : -0.1f), 0};
      }
      SdlBackend stepwise(Offscreen());
      stepwise.Render(before, true);
      stepwise.Render(after, true);
      SdlBackend whole(Offscreen());
      whole.Render(after, true);
      EXPECT_EQ(DifferingPixels(stepwise.targetSurface(), whole.targetSurface()), 0);
      EXPECT_EQ(stepwise.fullRedraws(), c.scrolled ? 1 : 2);
      // Under a pixel the picture need not move: only what changed is drawn.
      if (std::fabs(c.pixels) >= 1) {
        EXPECT_EQ(stepwise.scrolledRedraws(), c.scrolled ? 1 : 0);
      }
    }
  }
}

// A camera that moves sideways, or clip shapes that would move with it, are
// drawn whole.
TEST_F(PartialRedraw, ASidewaysMoveOrAClippedSceneIsDrawnWhole) {
  eng::DrawList sideways = ScrollScene(0);
  sideways.cameraPosition.x += 0.5f;
  eng::DrawList clipped = ScrollScene(0);
  clipped.clips = {{{-2, -2, 2, 2}}};
  clipped.world[4].clip = 0;
  eng::DrawList clippedMoved = clipped;
  clippedMoved.cameraPosition.y += 0.2f;
  for (const auto& [before, after] : {std::pair{ScrollScene(0), sideways}, std::pair{clipped, clippedMoved}}) {
    SdlBackend stepwise(Offscreen());
    stepwise.Render(before, true);
    stepwise.Render(after, true);
    SdlBackend whole(Offscreen());
    whole.Render(after, true);
    EXPECT_EQ(DifferingPixels(stepwise.targetSurface(), whole.targetSurface()), 0);
    EXPECT_EQ(stepwise.scrolledRedraws(), 0);
    EXPECT_EQ(stepwise.fullRedraws(), 2);
  }
}

// A patched list names the only items that changed since the list numbered
// one before it; the backend takes it at its word only when that list is the
// one it drew last. Otherwise (a list it never saw) it compares every item.
TEST_F(PartialRedraw, APatchedListIsTakenInPartOnlyAfterTheListItPatches) {
  eng::DrawList first = Scene();
  first.serial = 1;
  eng::DrawList next = first;  // 2 patches 1: the first sprite moved
  next.serial = 2;
  next.patched = true;
  next.patchedWorld = {0};
  next.world[0].position.x += 0.37f;
  eng::DrawList later = next;  // 4 patches 3, which moved the turned sprite too
  later.serial = 4;
  later.world[0].position.x += 0.2f;
  later.world[2].rotation = -47;
  SdlBackend stepwise(Offscreen());
  stepwise.Render(first, true);
  stepwise.Render(next, true);
  EXPECT_EQ(stepwise.measuredInPart(), 1);
  SdlBackend whole(Offscreen());
  whole.Render(next, true);
  EXPECT_EQ(DifferingPixels(stepwise.targetSurface(), whole.targetSurface()), 0) << "following";
  stepwise.Render(later, true);
  EXPECT_EQ(stepwise.measuredInPart(), 1);
  SdlBackend wholeLater(Offscreen());
  wholeLater.Render(later, true);
  EXPECT_EQ(DifferingPixels(stepwise.targetSurface(), wholeLater.targetSurface()), 0) << "after a list not seen";
  EXPECT_EQ(stepwise.partialRedraws(), 2);
}

// An item of a patched list that changed below what a pixel shows (a turn
// within the same degree, a fade within the same level, a move within the
// same pixel) is not redrawn; one that shows is. Either way the picture is
// the one the list draws whole.
TEST_F(PartialRedraw, AChangeThatDrawsTheSamePixelsIsNotRedrawn) {
  const Change changes[] = {
      {"turned within a degree", [](eng::DrawList& l) { l.world[2].rotation += 0.3f; }, false},
      {"faded within a level", [](eng::DrawList& l) { l.world[2].color.a -= 0.0005f; }, false},
      {"moved within a pixel", [](eng::DrawList& l) { l.world[2].position.x += 0.0004f; }, false},
      {"turned a degree", [](eng::DrawList& l) { l.world[2].rotation += 1; }, true},
      {"faded", [](eng::DrawList& l) { l.world[2].color.a = 0.5f; }, true},
      {"upright, moved a pixel", [](eng::DrawList& l) { l.world[0].position.x += 0.02f; }, true},
  };
  for (const Change& c : changes) {
    eng::DrawList first = Scene();
    first.serial = 1;
    eng::DrawList next = first;
    next.serial = 2;
    next.patched = true;
    next.patchedWorld = {0, 2};
    c.apply(next);
    SdlBackend stepwise(Offscreen());
    stepwise.Render(first, true);
    stepwise.Render(next, true);
    SdlBackend whole(Offscreen());
    whole.Render(next, true);
    EXPECT_EQ(DifferingPixels(stepwise.targetSurface(), whole.targetSurface()), 0) << c.what;
    EXPECT_EQ(stepwise.partialRedraws(), c.partial ? 1 : 0) << c.what;
    EXPECT_EQ(stepwise.changedButSame(), c.partial ? 0 : 1) << c.what;
  }
}

// Keeps a copy of each frame's list so that it can be drawn whole afterwards.
TEST(PartialRedrawPlay, ThePlaySceneDrawnInPartsMatchesAWholeRedraw) {
  sdltest::BootedPlay play(1, 3, "PlayScene", 11);
  ASSERT_TRUE(play.booted);
  eng::Engine& engine = play.engine;
  SdlBackend::Options o = sdltest::OffscreenOptions();
  SdlBackend stepwise(o);
  ASSERT_TRUE(stepwise.ok()) << stepwise.error();
  Recorder recorder(stepwise);
  // The deal, the board coming in, the clock running and the hint wiggling.
  for (int frame = 1; frame <= 480; ++frame) {
    engine.Frame(recorder);
    if (frame % 60 != 0) continue;
    SdlBackend whole(o);
    whole.Render(recorder.last, true);
    ASSERT_EQ(DifferingPixels(stepwise.targetSurface(), whole.targetSurface()), 0) << "frame " << frame;
  }
  EXPECT_GT(stepwise.partialRedraws(), 60) << "the hint and the time bar should redraw in parts";
}

// As the game runs it: the hint's frames take last frame's list with the two
// jewels walked again. Each frame's list is a whole walk's, and the picture
// drawn in parts from them one drawn whole.
TEST(PartialRedrawPlay, PatchedHintFramesMatchAWholeWalk) {
  sdltest::BootedPlay play(1, 3, "PlayScene", 11);
  ASSERT_TRUE(play.booted);
  eng::Engine& engine = play.engine;
  engine.SetPatchClipFrames(true);
  SdlBackend::Options o = sdltest::OffscreenOptions();
  SdlBackend stepwise(o);
  ASSERT_TRUE(stepwise.ok()) << stepwise.error();
  // Walks the whole scene as each list arrives, before the end of the frame.
  class Checking final : public eng::Backend {
   public:
    Checking(eng::Engine& engine, SdlBackend& inner) : engine_(engine), inner_(inner) {}
    void PollInput(eng::InputState& input) override { inner_.PollInput(input); }
    double FrameDelta() override { return inner_.FrameDelta(); }
    void Render(const eng::DrawList& list, bool changed) override {
      eng::DrawList whole;
      engine_.BuildDrawList(whole);
      if (!(whole.world == list.world && whole.ui == list.ui)) ++differing;
      last = list;
      inner_.Render(list, changed);
    }
    int differing = 0;
    eng::DrawList last;

   private:
    eng::Engine& engine_;
    SdlBackend& inner_;
  } checking(engine, stepwise);
  // Through the hint's wiggle the picture is the one the frame's list draws
  // whole, although its items that changed below a pixel are not redrawn.
  for (int frame = 1; frame <= 540; ++frame) {
    engine.Frame(checking);
    if (frame < 400 || frame % 7 != 0) continue;
    SdlBackend drawnWhole(o);
    drawnWhole.Render(checking.last, true);
    ASSERT_EQ(DifferingPixels(stepwise.targetSurface(), drawnWhole.targetSurface()), 0) << "frame " << frame;
  }
  EXPECT_EQ(checking.differing, 0);
  EXPECT_GT(engine.patchedFrames(), 40u) << "the hint's wiggle is patched";
  EXPECT_GT(stepwise.measuredInPart(), 40) << "the patched lists are compared in full";
  EXPECT_GT(stepwise.changedButSame(), 0) << "every change of the wiggle showed";
}

// The game's map dragged up and down and let go, as a finger does, on a
// window of the reference shape and on a taller one (the world drawn on to
// its edges): every frame, scrolled in place, is the one drawn whole.
TEST(PartialRedrawMap, EveryFrameOfADragAndAFlingMatchesAWholeRedraw) {
  for (const auto& [w, h] : {std::pair{480, 800}, std::pair{450, 900}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    sdltest::BootedPlay map(1, 1, "MapScene", 5);
    ASSERT_TRUE(map.booted);
    eng::Engine& engine = map.engine;
    MapState::StarPointMoveIndex(engine) = -1;
    for (int i = 0; i < 200 && !DataLoader::Data(engine).done; ++i) engine.Step(1.0 / 60.0, {});
    ASSERT_TRUE(DataLoader::Data(engine).done);
    const SdlBackend::Options o = sdltest::OffscreenOptions(w, h);
    SdlBackend stepwise(o);
    ASSERT_TRUE(stepwise.ok()) << stepwise.error();
    // A finger down at the middle, up the screen in steps of every size
    // (whole, fractional, fast), back down, then let go mid-swipe.
    class Finger final : public eng::Backend {
     public:
      explicit Finger(SdlBackend& inner) : inner_(inner) {}
      void PollInput(eng::InputState& input) override {
        inner_.PollInput(input);
        input.pointerPressed = frame == 0;
        input.pointerHeld = frame < kLetGo;
        input.pointerReleased = frame == kLetGo;
        const float t = static_cast<float>(std::min(frame, kLetGo));
        y = t < 40 ? 600 - t * t * 0.3f : 120 + (t - 40) * 23.7f;
        input.pointerPosition = {240 * scale, y * scale};  // viewport pixels
        ++frame;
      }
      double FrameDelta() override { return inner_.FrameDelta(); }
      void Render(const eng::DrawList& list, bool changed) override {
        last = list;
        inner_.Render(list, changed);
      }
      const int kLetGo = 52;
      int frame = 0;
      float y = 0, scale = 1;
      eng::DrawList last;

     private:
      SdlBackend& inner_;
    } finger(stepwise);
    finger.scale = std::min(static_cast<float>(w) / 480, static_cast<float>(h) / 800);
    float lowest = 1e9f, highest = -1e9f;
    for (int frame = 0; frame < 150; ++frame) {
      engine.Frame(finger);
      lowest = std::min(lowest, finger.last.cameraPosition.y);
      highest = std::max(highest, finger.last.cameraPosition.y);
      SdlBackend whole(o);
      whole.Render(finger.last, true);
      ASSERT_EQ(DifferingPixels(stepwise.targetSurface(), whole.targetSurface()), 0) << "frame " << frame;
    }
    EXPECT_GT(highest - lowest, 3.0f) << "the map scrolled";
    EXPECT_GT(stepwise.scrolledRedraws(), 60) << "its frames moved what was drawn";
  }
}

}  // namespace

namespace {

// A first frame's pictures are rasterised side by side on several threads;
// the frame must be the one drawn picture by picture, with nothing extra kept.
TEST(PreparedPictures, AFirstFrameRasterisedTogetherMatchesOneDrawnPictureByPicture) {
  sdltest::BootedPlay play(1, 1, "PlayScene", 3);
  ASSERT_TRUE(play.booted);
  SdlBackend probe(sdltest::OffscreenOptions());
  Recorder listed(probe);
  for (int frame = 0; frame < 120; ++frame) play.engine.Frame(listed);  // the board has come in
  const eng::DrawList list = listed.last;
  ASSERT_GT(list.world.size(), 60u);

  SdlBackend together(sdltest::OffscreenOptions());
  together.Render(list, true);
  SdlBackend oneByOne(sdltest::OffscreenOptions());
  oneByOne.Render(sdltest::EmptyList(), true);  // a frame without pictures: no look ahead after it
  oneByOne.Render(list, true);
  EXPECT_EQ(DifferingPixels(together.targetSurface(), oneByOne.targetSurface()), 0);
  EXPECT_EQ(together.cachedPictureCount(), oneByOne.cachedPictureCount());
  EXPECT_GT(together.cachedPictureCount(), 10u);
}

}  // namespace
