// The vertical scroll view, in the units of the level map: a content about
// 68,000 canvas units tall whose position maps to a camera height.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/input.h"
#include "engine/scroll_view.h"
#include "engine/ui.h"
#include "engine/ui_blocker.h"

namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr float kOrigin = 33834.01f;       // position at camera height 0
constexpr double kPerUnit = 0.009990171;   // map units per canvas unit
constexpr float kHalfRange = 33834.5f;     // the view's own ends: +-this

eng::InputState At(eng::Vec2 p, bool pressed, bool held, bool released, float wheel = 0) {
  eng::InputState in;
  in.pointerPosition = p;
  in.pointerPressed = pressed;
  in.pointerHeld = held;
  in.pointerReleased = released;
  in.wheelSteps = wheel;
  return in;
}

class Pressable : public eng::BehaviourOf<Pressable> {
 public:
  void OnPointerDown() override { ++downs; }
  void OnPointerUp(bool) override { ++ups; }
  int downs = 0, ups = 0;
};

struct MapView {
  MapView() {
    view = engine.Create("Scroll View");
    view->Add<eng::UIRect>(eng::Vec2{0.5f, 0.5f}, eng::Vec2{0, 0}, eng::Vec2{480, 800});
    content = engine.Create("Content", view);
    content->Add<eng::UIRect>(eng::Vec2{0.5f, 0.5f}, eng::Vec2{0, -kOrigin},
                              eng::Vec2{480, 2 * kHalfRange + 800});
    scroll = view->Add<eng::ScrollView>();
    scroll->content = content->ref();
    scroll->onValueChanged = [this] { ++changes; };
    engine.Step(kStep, {});
  }
  double CameraHeight() const { return -kPerUnit * (static_cast<double>(scroll->position()) - kOrigin); }
  // Press at `from`, hold through evenly spaced points to `to` over `frames`, release there.
  void Drag(eng::Vec2 from, eng::Vec2 to, int frames, int stillFrames = 0) {
    engine.Step(kStep, At(from, true, true, false));
    for (int i = 1; i <= frames; ++i) engine.Step(kStep, At(from + (to - from) * (float(i) / frames), false, true, false));
    for (int i = 0; i < stillFrames; ++i) engine.Step(kStep, At(to, false, true, false));
    engine.Step(kStep, At(to, false, false, true));
  }
  void Idle(int frames) {
    for (int i = 0; i < frames; ++i) engine.Step(kStep, {});
  }
  eng::Engine engine;
  eng::Entity* view;
  eng::Entity* content;
  eng::ScrollView* scroll;
  int changes = 0;
};

TEST(ScrollView, EndsFollowTheContentAndPositionsHoldAtMapScale) {
  MapView m;
  EXPECT_FLOAT_EQ(m.scroll->maxPosition(), kHalfRange);
  EXPECT_FLOAT_EQ(m.scroll->minPosition(), -kHalfRange);
  EXPECT_FLOAT_EQ(m.scroll->position(), kOrigin);
  m.scroll->SetPosition(1e6f);
  EXPECT_FLOAT_EQ(m.scroll->position(), kHalfRange);
  m.scroll->SetPosition(-1e6f);
  EXPECT_FLOAT_EQ(m.scroll->position(), -kHalfRange);
  EXPECT_EQ(m.changes, 0) << "SetPosition does not notify";
  // Every camera height of the map survives the trip through the content's float offset.
  for (double h : {0.0, 0.37, 331.8, 663.6685, 664.296}) {
    m.scroll->SetPosition(static_cast<float>(kOrigin - h / kPerUnit));
    EXPECT_NEAR(m.CameraHeight(), h, 1e-4) << h;
  }
  // A content shorter than the view stays top-aligned.
  m.content->Get<eng::UIRect>()->size.y = 300;
  EXPECT_FLOAT_EQ(m.scroll->minPosition(), m.scroll->maxPosition());
  EXPECT_FLOAT_EQ(m.scroll->maxPosition(), 250);
}

TEST(ScrollView, TremblingTapMovesNothingAndADragFollowsPastTheThreshold) {
  MapView m;
  m.Drag({240, 400}, {245, 405}, 6);  // 7 units of tremble
  EXPECT_FLOAT_EQ(m.scroll->position(), kOrigin);
  EXPECT_EQ(m.changes, 0);
  m.Idle(30);
  EXPECT_FLOAT_EQ(m.scroll->position(), kOrigin);

  // Down by 200 in steps of 10 held still before release: the content follows
  // from the first step past 8, so 190 of it, and does not coast.
  const double before = m.CameraHeight();
  m.Drag({240, 300}, {240, 500}, 20, 12);
  EXPECT_NEAR(m.scroll->position(), kOrigin - 190, 0.01);
  EXPECT_GT(m.CameraHeight(), before) << "dragging down shows the map further up";
  EXPECT_EQ(m.changes, 19);
  m.Idle(30);
  EXPECT_NEAR(m.scroll->position(), kOrigin - 190, 0.01) << "a finger held still before release throws nothing";
  // Up by as much brings it back; the pointer leaving the view does not end the drag.
  m.Drag({240, 500}, {240, 300 - 8}, 20, 12);
  m.Drag({240, 790}, {240, 1200}, 20, 12);
  EXPECT_LT(m.scroll->position(), kOrigin - 190);
}

TEST(ScrollView, FlingCoastsSlowsAndAPressStopsIt) {
  MapView m;
  m.Drag({240, 200}, {240, 600}, 10);  // 40 units a frame: 2400 a second
  const float released = m.scroll->position();
  EXPECT_LT(m.scroll->velocity(), -2000);
  m.Idle(1);
  const float speedFirst = m.scroll->velocity();
  EXPECT_LT(m.scroll->position(), released - 20);
  m.Idle(20);
  const float speedLater = m.scroll->velocity();
  EXPECT_LT(speedLater, 0) << "still coasting";
  EXPECT_NEAR(speedLater / speedFirst, std::pow(m.scroll->decelerationRate, 20.0 / 60), 0.01)
      << "losing all but decelerationRate of its speed a second";
  // A press stops it at once, and it stays stopped when released without a drag.
  m.engine.Step(kStep, At({240, 400}, true, true, false));
  const float pressedAt = m.scroll->position();
  EXPECT_EQ(m.scroll->velocity(), 0);
  m.engine.Step(kStep, At({240, 400}, false, false, true));
  m.Idle(30);
  EXPECT_EQ(m.scroll->position(), pressedAt);

  // Unhindered, a fling dies out by itself; one thrown at an end stops there.
  m.Drag({240, 200}, {240, 600}, 10);
  m.Idle(600);
  EXPECT_EQ(m.scroll->velocity(), 0);
  m.scroll->SetPosition(-kHalfRange + 100);
  m.Drag({240, 200}, {240, 600}, 10);
  m.Idle(60);
  EXPECT_FLOAT_EQ(m.scroll->position(), -kHalfRange);
  EXPECT_EQ(m.scroll->velocity(), 0);
}

TEST(ScrollView, WheelStepsShowContentFurtherUpAndClampAtTheEnds) {
  MapView m;
  m.engine.Step(kStep, At({240, 400}, false, false, false, 1));
  EXPECT_FLOAT_EQ(m.scroll->position(), kOrigin - m.scroll->wheelStep);
  EXPECT_EQ(m.changes, 1);
  m.engine.Step(kStep, At({240, 400}, false, false, false, -3));
  EXPECT_FLOAT_EQ(m.scroll->position(), kHalfRange) << "clamped at the bottom end";
  m.engine.Step(kStep, At({240, 400}, false, false, false, -1));
  EXPECT_EQ(m.changes, 2) << "nothing moved at the end: no notification";
  m.engine.Step(kStep, At({240, 900}, false, false, false, 1));
  EXPECT_FLOAT_EQ(m.scroll->position(), kHalfRange) << "the wheel outside the view does nothing";
}

TEST(ScrollView, DragStartingOnAWorldColliderScrollsAndTheColliderHearsIt) {
  MapView m;
  eng::Entity* cam = m.engine.Create("Camera");
  cam->Add<eng::Camera>();
  eng::Entity* button = m.engine.Create("1");
  button->Add<eng::BoxCollider2D>(eng::Vec2{2, 2});
  auto* pressable = button->Add<Pressable>();
  m.Drag({240, 400}, {240, 600}, 10);
  EXPECT_EQ(pressable->downs, 1);
  EXPECT_EQ(pressable->ups, 1);
  EXPECT_LT(m.scroll->position(), kOrigin - 150);
}

TEST(ScrollView, CanvasInputAboveTheViewTakesPressAndWheel) {
  MapView m;
  eng::Entity* fade = m.engine.Create("fade");
  auto* blocker = fade->Add<eng::UIInputBlocker>();
  m.Drag({240, 200}, {240, 600}, 10);
  m.engine.Step(kStep, At({240, 400}, false, false, false, 1));
  EXPECT_FLOAT_EQ(m.scroll->position(), kOrigin);
  blocker->blocking = false;
  m.engine.Step(kStep, At({240, 400}, false, false, false, 1));
  EXPECT_FLOAT_EQ(m.scroll->position(), kOrigin - m.scroll->wheelStep);

  // A button inside the content does not keep the view from dragging.
  eng::Entity* inner = m.engine.Create("inner", m.content);
  inner->Add<eng::UIRect>(eng::Vec2{0.5f, 0.5f}, eng::Vec2{0, 0}, eng::Vec2{480, 68000});
  inner->Add<eng::UIButton>();
  m.Drag({240, 200}, {240, 600}, 10, 12);
  EXPECT_LT(m.scroll->position(), kOrigin - m.scroll->wheelStep - 300);
}

TEST(ScrollView, FollowsAnOffsetWrittenFromOutside) {
  MapView m;
  m.content->Get<eng::UIRect>()->offset.y = -1000;  // as a remembered map position puts it
  m.engine.Step(kStep, At({240, 400}, false, false, false, 1));
  EXPECT_FLOAT_EQ(m.scroll->position(), 1000 - m.scroll->wheelStep);
}

}  // namespace
