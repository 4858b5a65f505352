// Pointer down / up on world colliders, the switchable input blocker, and
// hit tests on flattened (zero depth scale) elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "engine/ui_blocker.h"
#include "tests/engine/engine_test_support.h"

namespace {

using enginetest::Journal;
using enginetest::kStep;

eng::InputState At(eng::Vec2 p, bool pressed, bool held, bool released) {
  eng::InputState in;
  in.pointerPosition = p;
  in.pointerPressed = pressed;
  in.pointerHeld = held;
  in.pointerReleased = released;
  return in;
}

class Touchable : public eng::BehaviourOf<Touchable> {
 public:
  Touchable(Journal* j, std::string tag) : journal_(j), tag_(std::move(tag)) {}
  void OnPointerDown() override { journal_->Add("down " + tag_); }
  void OnPointerUp(bool inside) override { journal_->Add(std::string(inside ? "up in " : "up out ") + tag_); }

 private:
  Journal* journal_;
  std::string tag_;
};

// A camera at (0, 100): on the 480x800 screen one world unit is 60 pixels
// (orthographic size 6.6667), so world (x, 100 + y) is screen (240 + 60x, 400 - 60y).
struct WorldScene {
  WorldScene() {
    eng::Entity* cam = engine.Create("Camera");
    cam->localPosition = {0, 100, -10};
    cam->Add<eng::Camera>();
  }
  eng::Entity* Button(const std::string& name, eng::Vec3 at) {
    eng::Entity* b = engine.Create(name);
    b->localPosition = at;
    b->Add<eng::BoxCollider2D>(eng::Vec2{1, 1});
    b->Add<Touchable>(&journal, name);
    return b;
  }
  void Tap(eng::Vec2 down, eng::Vec2 up) {
    engine.Step(kStep, At(down, true, true, false));
    engine.Step(kStep, At(up, false, true, false));
    engine.Step(kStep, At(up, false, false, true));
    engine.Step(kStep, At(up, false, false, false));
  }
  eng::Engine engine;
  Journal journal;
};

TEST(WorldPointer, PressAndReleaseReachTheColliderUnderThePointer) {
  WorldScene s;
  s.Button("a", {0, 100, 0});
  s.Button("b", {2, 100, 0});
  s.Tap({240, 400}, {250, 410});  // on a, and still on a
  s.Tap({360, 400}, {240, 400});  // on b, released over a: b hears its release, outside
  s.Tap({240, 200}, {240, 400});  // on nothing: nobody hears anything, not even a's release
  EXPECT_EQ(s.journal.lines, (std::vector<std::string>{"down a", "up in a", "down b", "up out b"}));
}

TEST(WorldPointer, FrontMostColliderTakesThePressAndHiddenOrOffOnesNone) {
  WorldScene s;
  s.Button("back", {0, 100, 1});
  eng::Entity* front = s.Button("front", {0, 100, -1});
  s.Tap({240, 400}, {240, 400});
  front->Get<eng::BoxCollider2D>()->enabled = false;
  s.Tap({240, 400}, {240, 400});
  front->Get<eng::BoxCollider2D>()->enabled = true;
  front->Get<Touchable>()->enabled = false;  // the collider still catches the press; nobody on it listens
  s.Tap({240, 400}, {240, 400});
  EXPECT_EQ(s.journal.lines,
            (std::vector<std::string>{"down front", "up in front", "down back", "up in back"}));
}

// Boxes at one depth that overlap split the overlap at the middle: the
// nearer centre takes the press, on either side, whichever was made last.
TEST(WorldPointer, WhereBoxesOverlapTheNearestCentreWins) {
  WorldScene s;
  s.Button("left", {0, 100, 0});
  s.Button("right", {0.6f, 100, 0});  // the boxes share 0.4 units
  eng::Entity* front = s.Button("front", {1.0f, 100.45f, -1});
  s.Tap({240 + 60 * 0.25f, 400}, {240 + 60 * 0.25f, 400});  // 0.25 from left, 0.35 from right
  s.Tap({240 + 60 * 0.35f, 400}, {240 + 60 * 0.35f, 400});
  s.Tap({240 + 60 * 0.29f, 400}, {240 + 60 * 0.32f, 400});  // pressed on left, released nearer right
  // Nearest right's centre, but in front's box too: depth still comes first.
  s.Tap({240 + 60 * 0.55f, 400 - 60 * 0.05f}, {240 + 60 * 0.55f, 400 - 60 * 0.05f});
  EXPECT_EQ(s.journal.lines, (std::vector<std::string>{"down left", "up in left", "down right", "up in right",
                                                       "down left", "up out left", "down front", "up in front"}));
  EXPECT_EQ(s.engine.OverlapPoint(front->position().xy()), front->Get<eng::BoxCollider2D>());
}

TEST(WorldPointer, PressAndReleaseInOneFrameAndADestroyedColliderAreSafe) {
  WorldScene s;
  eng::Entity* a = s.Button("a", {0, 100, 0});
  s.engine.Step(kStep, At({240, 400}, true, false, true));
  EXPECT_EQ(s.journal.lines, (std::vector<std::string>{"down a", "up in a"}));
  s.engine.Step(kStep, At({240, 400}, true, true, false));
  s.engine.Destroy(a);
  s.engine.Step(kStep, At({240, 400}, false, false, true));  // gone: no release to tell
  EXPECT_EQ(s.journal.lines.size(), 3u);
}

TEST(WorldPointer, CanvasInputAboveTheWorldKeepsThePressFromColliders) {
  WorldScene s;
  s.Button("a", {0, 100, 0});
  int clicks = 0;
  eng::Entity* ui = s.engine.Create("ui");
  ui->Add<eng::UIRect>(eng::Vec2{0.5f, 0.5f}, eng::Vec2{0, 0}, eng::Vec2{100, 100});
  auto* button = ui->Add<eng::UIButton>();
  button->onClick = [&] { ++clicks; };
  // A plain canvas picture takes no input.
  eng::Entity* picture = s.engine.Create("picture");
  picture->Add<eng::UIRect>(eng::Vec2{0.5f, 0.5f}, eng::Vec2{0, 0}, eng::Vec2{400, 400});
  picture->Add<eng::UIImage>(eng::Picture("ui_panel"));

  s.Tap({240, 400}, {240, 400});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(s.journal.lines.empty());
  button->interactable = false;
  s.Tap({240, 400}, {240, 400});
  EXPECT_EQ(s.journal.lines, (std::vector<std::string>{"down a", "up in a"}));
}

TEST(InputBlocker, BlocksWhatLiesUnderItUntilSwitchedOff) {
  WorldScene s;
  s.Button("a", {0, 100, 0});
  int under = 0, over = 0;
  auto button = [&](const char* name, float y, int& count) {
    eng::Entity* b = s.engine.Create(name);
    b->Add<eng::UIRect>(eng::Vec2{0.5f, 0.5f}, eng::Vec2{0, y}, eng::Vec2{200, 60});
    b->Add<eng::UIButton>()->onClick = [&count] { ++count; };
  };
  button("under", -200, under);
  eng::Entity* fade = s.engine.Create("fade");  // no UIRect: the whole screen
  auto* blocker = fade->Add<eng::UIInputBlocker>();
  button("over", 200, over);

  s.Tap({240, 400}, {240, 400});  // the world collider
  s.Tap({240, 200}, {240, 200});  // the button created before the fade
  s.Tap({240, 600}, {240, 600});  // the button created after it: drawn over it, pressable
  EXPECT_TRUE(s.journal.lines.empty());
  EXPECT_EQ(under, 0);
  EXPECT_EQ(over, 1);

  blocker->blocking = false;
  s.Tap({240, 400}, {240, 400});
  s.Tap({240, 200}, {240, 200});
  EXPECT_EQ(s.journal.lines, (std::vector<std::string>{"down a", "up in a"}));
  EXPECT_EQ(under, 1);

  // Switched on between press and release: the press already taken still ends.
  s.engine.Step(kStep, At({240, 400}, true, true, false));
  blocker->blocking = true;
  s.engine.Step(kStep, At({240, 400}, false, false, true));
  EXPECT_EQ(s.journal.lines.back(), "up in a");

  // With a rectangle it blocks only inside it; hidden, it blocks nothing.
  fade->Add<eng::UIRect>(eng::Vec2{0.5f, 0.5f}, eng::Vec2{0, 0}, eng::Vec2{480, 100});
  const size_t heard = s.journal.lines.size();
  s.Tap({240, 400}, {240, 400});
  s.Tap({240, 200}, {240, 200});
  EXPECT_EQ(s.journal.lines.size(), heard);
  EXPECT_EQ(under, 2);
  fade->SetActive(false);
  s.Tap({240, 400}, {240, 400});
  EXPECT_EQ(s.journal.lines.size(), heard + 2);
}

// A panel grown to scale (1.3, 1.3, 0) is flat in depth only: its buttons and
// colliders keep their area.
TEST(ZeroDepthScale, LeavesButtonsAndCollidersPressable) {
  WorldScene s;
  eng::Entity* panel = s.engine.Create("panel");
  panel->Add<eng::UIRect>(eng::Vec2{0.5f, 0.5f}, eng::Vec2{0, 0}, eng::Vec2{300, 300});
  panel->localScale = {1.3f, 1.3f, 0};
  eng::Entity* ok = s.engine.Create("ok", panel);
  ok->Add<eng::UIRect>(eng::Vec2{0.5f, 1.0f}, eng::Vec2{0, -40}, eng::Vec2{100, 40});
  int clicks = 0;
  ok->Add<eng::UIButton>()->onClick = [&] { ++clicks; };
  const eng::Rect r = s.engine.CanvasRect(*ok);
  EXPECT_NEAR(r.w, 130, 1e-3f);
  EXPECT_NEAR(r.h, 52, 1e-3f);
  s.Tap({240, r.y + r.h / 2}, {240, r.y + r.h / 2});
  EXPECT_EQ(clicks, 1);

  eng::Entity* flat = s.engine.Create("flatparent");
  flat->localPosition = {0, 100, 0};
  flat->localScale = {1.3f, 1.3f, 0};
  eng::Entity* button = s.Button("flat", {3, 0, 0});  // world x 3.9 at 1.3
  button->SetParent(flat);
  panel->SetActive(false);
  s.Tap({240 + 60 * 3.9f, 400}, {240 + 60 * 3.9f, 400});
  EXPECT_EQ(s.journal.lines, (std::vector<std::string>{"down flat", "up in flat"}));
}

}  // namespace
