// Canvas buttons and the mapping between screen and world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/ui.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

eng::InputState Pointer(int w, int h, eng::Vec2 at, bool pressed, bool held, bool released) {
  eng::InputState in;
  in.screenWidth = w;
  in.screenHeight = h;
  in.pointerPosition = at;
  in.pointerPressed = pressed;
  in.pointerHeld = held;
  in.pointerReleased = released;
  return in;
}

// A 200x100 button centred on the canvas: on a 480x800 canvas it spans x
// 140..340 and y 350..450.
struct ButtonScene {
  ButtonScene() {
    button = engine.Create("Play");
    button->Add<eng::UIRect>(eng::Vec2{0.5f, 0.5f}, eng::Vec2{0, 0}, eng::Vec2{200, 100});
    button->Add<eng::UIButton>()->onClick = [this] { ++clicks; };
  }
  // Press, one held frame (the pointer may wander), release, then idle frames.
  void Tap(int w, int h, eng::Vec2 down, eng::Vec2 up) {
    engine.Step(kStep, Pointer(w, h, down, true, true, false));
    engine.Step(kStep, Pointer(w, h, (down + up) * 0.5f, false, true, false));
    engine.Step(kStep, Pointer(w, h, up, false, false, true));
    for (int i = 0; i < 3; ++i) engine.Step(kStep, Pointer(w, h, up, false, false, false));
  }
  eng::Engine engine;
  eng::Entity* button = nullptr;
  int clicks = 0;
};

TEST(CanvasButton, ClicksOnlyWhenPressAndReleaseAreBothInside) {
  struct Case {
    const char* name;
    int w, h;
    eng::Vec2 down, up;
    int clicks;
  };
  const Case cases[] = {
      {"inside, inside", 480, 800, {240, 400}, {250, 420}, 1},
      {"near the corners", 480, 800, {141, 351}, {339, 449}, 1},
      {"inside, released outside", 480, 800, {240, 400}, {240, 600}, 0},
      {"pressed outside, released inside", 480, 800, {240, 600}, {240, 400}, 0},
      {"pressed outside, released outside", 480, 800, {20, 20}, {30, 30}, 0},
      // Twice the resolution: screen pixels are halved to canvas pixels.
      {"hi-res inside", 960, 1600, {480, 800}, {600, 880}, 1},
      {"hi-res released outside", 960, 1600, {480, 800}, {480, 1000}, 0},
      // A wider screen widens the canvas; the anchor follows its centre.
      {"wide screen centre", 960, 800, {480, 400}, {480, 400}, 1},
      {"wide screen, where the narrow centre was", 960, 800, {240, 400}, {240, 400}, 0},
  };
  for (const Case& c : cases) {
    ButtonScene scene;
    scene.Tap(c.w, c.h, c.down, c.up);
    EXPECT_EQ(scene.clicks, c.clicks) << c.name;
  }
}

TEST(CanvasButton, ReleaseOnAnotherButtonClicksNeither) {
  ButtonScene scene;
  int otherClicks = 0;
  eng::Entity* other = scene.engine.Create("Quit");
  other->Add<eng::UIRect>(eng::Vec2{0.5f, 0.5f}, eng::Vec2{0, 200}, eng::Vec2{200, 100});
  other->Add<eng::UIButton>()->onClick = [&] { ++otherClicks; };
  scene.Tap(480, 800, {240, 400}, {240, 600});
  EXPECT_EQ(scene.clicks, 0);
  EXPECT_EQ(otherClicks, 0);
  scene.Tap(480, 800, {240, 600}, {240, 600});
  EXPECT_EQ(otherClicks, 1);

  // A button that is hidden or switched off cannot be clicked.
  other->SetActive(false);
  scene.Tap(480, 800, {240, 600}, {240, 600});
  other->SetActive(true);
  other->Get<eng::UIButton>()->interactable = false;
  scene.Tap(480, 800, {240, 600}, {240, 600});
  EXPECT_EQ(otherClicks, 1);
}

TEST(CanvasButton, HandlerMayDestroyItsOwnButton) {
  ButtonScene scene;
  scene.button->Get<eng::UIButton>()->onClick = [&] {
    ++scene.clicks;
    scene.engine.Destroy(scene.button);
  };
  scene.Tap(480, 800, {240, 400}, {240, 400});
  scene.Tap(480, 800, {240, 400}, {240, 400});
  EXPECT_EQ(scene.clicks, 1);
}

TEST(ScreenMapping, ScreenAndWorldRoundTripThroughTheCamera) {
  eng::Engine engine;
  eng::Entity* cam = engine.Create("Main Camera");
  cam->localPosition = {1, -2, -10};
  auto* camera = cam->Add<eng::Camera>();
  engine.Step(kStep, Pointer(480, 800, {0, 0}, false, false, false));
  const float ortho = camera->orthographicSize;
  const float unit = 2 * ortho / 800;  // world units per screen pixel

  struct Known {
    eng::Vec2 screen, world;
  };
  for (const Known& k : {Known{{240, 400}, {1, -2}}, Known{{0, 0}, {1 - 240 * unit, -2 + ortho}},
                         Known{{480, 800}, {1 + 240 * unit, -2 - ortho}}, Known{{240, 0}, {1, -2 + ortho}}}) {
    const eng::Vec2 w = engine.ScreenToWorld(k.screen);
    EXPECT_NEAR(w.x, k.world.x, 1e-4f) << k.screen.x << "," << k.screen.y;
    EXPECT_NEAR(w.y, k.world.y, 1e-4f) << k.screen.x << "," << k.screen.y;
  }
  for (eng::Vec2 p : {eng::Vec2{0, 0}, eng::Vec2{13, 777}, eng::Vec2{479.5f, 0.5f}, eng::Vec2{-20, 900}}) {
    const eng::Vec2 back = engine.WorldToScreen(engine.ScreenToWorld(p));
    EXPECT_NEAR(back.x, p.x, 1e-3f);
    EXPECT_NEAR(back.y, p.y, 1e-3f);
  }

  // The visible height follows orthographicSize.
  camera->orthographicSize = 5;
  const eng::Vec2 corner = engine.ScreenToWorld({0, 0});
  EXPECT_NEAR(corner.x, 1 - 3, 1e-4f);
  EXPECT_NEAR(corner.y, -2 + 5, 1e-4f);
  const eng::Vec2 s = engine.WorldToScreen({1 + 3, -2 - 5});
  EXPECT_NEAR(s.x, 480, 1e-3f);
  EXPECT_NEAR(s.y, 800, 1e-3f);
}

}  // namespace

namespace {

// The look a button shows, read from the draw list: a plate with a label
// under it, both following the button.
struct Shown {
  eng::Rect plate, label;
  eng::Color plateColor, labelColor;
  bool greyed = false;
};
Shown Look(eng::Engine& engine) {
  eng::DrawList list;
  engine.BuildDrawList(list);
  EXPECT_EQ(list.ui.size(), 2u);
  if (list.ui.size() != 2) return {};
  return {list.ui[0].rect, list.ui[1].rect, list.ui[0].color, list.ui[1].color, list.ui[0].greyed && list.ui[1].greyed};
}

TEST(CanvasButton, ShowsWhenHeldDownAndWhenItCannotBeClicked) {
  ButtonScene scene;
  scene.button->Add<eng::UIImage>("ui_button");
  eng::Entity* label = scene.engine.Create("Label", scene.button);
  label->Add<eng::UIRect>(eng::Vec2{0.5f, 0.5f}, eng::Vec2{0, 20}, eng::Vec2{100, 40});
  label->Add<eng::UIText>("PLAY", 20);
  eng::Engine& e = scene.engine;
  e.Step(kStep, Pointer(480, 800, {0, 0}, false, false, false));
  const Shown up = Look(e);
  EXPECT_FALSE(up.greyed);

  // Held down on it: smaller about the button's centre, children too, and darker.
  e.Step(kStep, Pointer(480, 800, {240, 400}, true, true, false));
  const Shown down = Look(e);
  EXPECT_EQ(e.pressedButton(), scene.button);
  EXPECT_LT(down.plate.w, up.plate.w);
  EXPECT_FLOAT_EQ(down.plate.x + down.plate.w / 2, 240);
  EXPECT_FLOAT_EQ(down.plate.y + down.plate.h / 2, 400);
  EXPECT_LT(down.label.h, up.label.h);
  EXPECT_LT(down.label.y + down.label.h / 2, up.label.y + up.label.h / 2) << "the label moves in towards the centre";
  EXPECT_LT(down.plateColor.r, up.plateColor.r);
  EXPECT_LT(down.labelColor.g, up.labelColor.g);

  // The finger slides off: up again (a release there would not click), and back on: down.
  e.Step(kStep, Pointer(480, 800, {240, 600}, false, true, false));
  EXPECT_EQ(Look(e).plate, up.plate);
  e.Step(kStep, Pointer(480, 800, {240, 410}, false, true, false));
  EXPECT_EQ(Look(e).plate, down.plate);
  e.Step(kStep, Pointer(480, 800, {240, 410}, false, false, true));
  EXPECT_EQ(scene.clicks, 1);
  EXPECT_EQ(Look(e).plate, up.plate) << "released";

  // Not interactable: greyed, and a press shows nothing and clicks nothing.
  scene.button->Get<eng::UIButton>()->interactable = false;
  e.Step(kStep, Pointer(480, 800, {240, 400}, true, true, false));
  const Shown off = Look(e);
  EXPECT_TRUE(off.greyed);
  EXPECT_EQ(off.plate, up.plate);
  EXPECT_EQ(e.pressedButton(), nullptr);

  // A button without a handler (a layer that swallows clicks) never shows a press.
  scene.button->Get<eng::UIButton>()->interactable = true;
  scene.button->Get<eng::UIButton>()->onClick = nullptr;
  e.Step(kStep, Pointer(480, 800, {240, 400}, true, true, false));
  EXPECT_EQ(Look(e).plate, up.plate);
  EXPECT_FALSE(Look(e).greyed);
}

// A sliced image hands its border to the backend in picture units, with the
// canvas pixels a unit covers: one at rest, less under a parent's scale and
// while its button is held down, so the corners shrink with the rest.
TEST(CanvasImage, SliceTravelsWithItsScale) {
  ButtonScene scene;
  eng::Engine& e = scene.engine;
  auto* plate = scene.button->Add<eng::UIImage>("ui_button");
  const eng::SliceBorder border{30, 0, 30, 0};
  plate->slice = border;
  eng::Entity* plain = e.Create("Plain");
  plain->Add<eng::UIRect>(eng::Vec2{0.5f, 0.1f}, eng::Vec2{0, 0}, eng::Vec2{100, 40});
  plain->Add<eng::UIImage>("square");
  auto items = [&e] {
    eng::DrawList list;
    e.BuildDrawList(list);
    EXPECT_EQ(list.ui.size(), 2u);
    return list.ui;
  };
  e.Step(kStep, Pointer(480, 800, {0, 0}, false, false, false));
  std::vector<eng::UIItem> ui = items();
  ASSERT_EQ(ui.size(), 2u);
  EXPECT_EQ(ui[0].slice, border);
  EXPECT_EQ(ui[0].sliceScale, (eng::Vec2{1, 1}));
  EXPECT_TRUE(ui[1].slice.empty()) << "an image without a border is drawn stretched";

  e.Step(kStep, Pointer(480, 800, {240, 400}, true, true, false));
  ui = items();
  ASSERT_EQ(ui.size(), 2u);
  EXPECT_EQ(ui[0].slice, border);
  EXPECT_LT(ui[0].sliceScale.x, 1);
  EXPECT_FLOAT_EQ(ui[0].sliceScale.x * 200, ui[0].rect.w) << "the border shrinks as the rectangle does";
  e.Step(kStep, Pointer(480, 800, {240, 400}, false, false, true));

  scene.button->localScale = {0.5f, 0.25f, 1};
  e.Step(kStep, Pointer(480, 800, {0, 0}, false, false, false));
  ui = items();
  ASSERT_EQ(ui.size(), 2u);
  EXPECT_FLOAT_EQ(ui[0].sliceScale.x, 0.5f);
  EXPECT_FLOAT_EQ(ui[0].sliceScale.y, 0.25f);
}

}  // namespace
