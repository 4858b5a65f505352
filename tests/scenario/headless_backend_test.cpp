/*
 * Feeds timed script events to a headless backend and checks what input reaches each frame at a
 * fixed step of 1/60 s. Most tests share a fixture: events go into the backend's queue, engine
 * frames poll it, and a recording behaviour stores the input so that assertions can index it by
 * frame number. An event at time t is therefore checked at index t * 60, rounded up. World and
 * board points are also followed through the camera to screen pixels, and points that cannot be
 * converted through the log line they leave. The remaining tests drive the backend directly or
 * look at frame counts and draw lists.
 */
#include "backends/headless/headless_backend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backends/headless/script.h"
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/sprite_renderer.h"

namespace {

using Kind = ScriptEvent::Kind;
using Space = ScriptEvent::Space;

ScriptEvent Event(double time, Kind kind, Space space = Space::Screen, eng::Vec2 at = {}, eng::Vec2 to = {},
                  int line = 0) {
  ScriptEvent ev;
  ev.time = time;
  ev.kind = kind;
  ev.space = space;
  ev.at = at;
  ev.to = to;
  ev.line = line;
  return ev;
}

// The frame (counting from 0) on which a press at `time` is seen.
int PressFrame(double time) {
  // A fresh backend per call makes the count start at 0. The press is in screen space, so no
  // engine or camera is needed. The search covers frames 0 to 999, so a time beyond about 16.6 s
  // would give -1.
  HeadlessBackend backend;
  backend.Queue(Event(time, Kind::Press, Space::Screen, {1, 1}));
  for (int frame = 0; frame < 1000; ++frame) {
    eng::InputState in;
    backend.PollInput(in);
    if (in.pointerPressed) return frame;
  }
  return -1;
}

TEST(HeadlessBackendTiming, AnEventLandsOnTheFirstFrameStartingAtOrAfterIt) {
  struct Case {
    double time;
    int frame;
  };
  // The expected frame is time * 60 rounded up: 0.51 s gives 30.6, hence 31, and 0.001 s gives
  // 0.06, hence 1. 0.0166667 is slightly more than 1/60, so frame 1 has already started and the
  // press waits for frame 2.
  const Case cases[] = {
      {0, 0},          {0.5, 30},      {0.1, 6},  {0.35, 21},    {2.05, 123},
      {1.0 / 60.0, 1}, {0.0166667, 2},                            // just after frame 1 started
      {0.51, 31},      {0.001, 1},     {10, 600}, {0.1 * 3, 18},  // 0.30000000000000004: rounding must not cost a frame
  };
  for (const auto& c : cases) EXPECT_EQ(PressFrame(c.time), c.frame) << "event at " << c.time << " s";
}

class InputRecorder : public eng::BehaviourOf<InputRecorder> {
 public:
  // Points at a vector owned by the fixture. It must be set before the first frame, because Update
  // uses it unchecked.
  std::vector<eng::InputState>* seen = nullptr;
  void Update() override { seen->push_back(engine().input()); }
};

// An engine with a camera and a behaviour that records the input of every
// frame, so seen[k] is what frame k saw.
class HeadlessBackendInput : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.log().SetEcho(false);
    camera = engine.Create("Main Camera");
    // The orthographic size is half the view height, so the 800 pixel screen spans 8 units. The
    // camera's own position lands at the screen centre, (240, 400), and screen y grows downwards.
    camera->Add<eng::Camera>()->orthographicSize = 4;  // 100 screen pixels per world unit
    camera->localPosition = {0, 0, -10};
    engine.Create("Recorder")->Add<InputRecorder>()->seen = &seen;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(backend);
  }
  // For points that went through the camera, where float arithmetic may leave a small error.
  // Screen-space points are compared exactly.
  static bool Near(eng::Vec2 a, eng::Vec2 b) { return eng::Vec2::Distance(a, b) < 1e-3f; }

  // Declared before the backend, which keeps its address, so the engine is built first and
  // destroyed last.
  eng::Engine engine;
  HeadlessBackend backend{&engine};
  eng::Entity* camera = nullptr;
  std::vector<eng::InputState> seen;
};

TEST_F(HeadlessBackendInput, PressHoldAndReleaseReachBehavioursOnTheirFrames) {
  // At 60 frames a second these fall on frames 30, 36, 45 and 60; the assertions below look at
  // those frames and their neighbours.
  backend.Queue(Event(0.5, Kind::Press, Space::Screen, {100, 200}));
  backend.Queue(Event(0.6, Kind::Move, Space::Screen, {110, 210}));
  backend.Queue(Event(0.75, Kind::Release, Space::Screen, {120, 220}));
  backend.Queue(Event(1, Kind::Back));
  Frames(70);
  ASSERT_EQ(seen.size(), 70u);
  EXPECT_FALSE(seen[29].pointerPressed || seen[29].pointerHeld);
  EXPECT_TRUE(seen[30].pointerPressed && seen[30].pointerHeld);
  EXPECT_EQ(seen[30].pointerPosition, eng::Vec2(100, 200));
  EXPECT_FALSE(seen[31].pointerPressed);  // a press lasts one frame, the hold goes on
  EXPECT_TRUE(seen[31].pointerHeld);
  EXPECT_EQ(seen[36].pointerPosition, eng::Vec2(110, 210));
  EXPECT_TRUE(seen[44].pointerHeld);
  EXPECT_TRUE(seen[45].pointerReleased);
  EXPECT_FALSE(seen[45].pointerHeld);
  EXPECT_EQ(seen[45].pointerPosition, eng::Vec2(120, 220));
  EXPECT_FALSE(seen[46].pointerReleased);
  EXPECT_FALSE(seen[59].backPressed);
  EXPECT_TRUE(seen[60].backPressed);
  EXPECT_FALSE(seen[61].backPressed);
  for (const auto& in : seen) {
    EXPECT_EQ(in.screenWidth, 480);
    EXPECT_EQ(in.screenHeight, 800);
  }
  EXPECT_EQ(backend.pendingEvents(), 0u);
  EXPECT_EQ(engine.time().frameCount, 70u);
  EXPECT_NEAR(engine.time().unscaledTime, 70.0 / 60.0, 1e-9);
}

TEST_F(HeadlessBackendInput, EventsApplyInTimeOrderAndSameTimeInQueueOrder) {
  // Queued ahead of the earlier press on purpose: by time, the press belongs to frame 6 and this
  // release to frame 12.
  backend.Queue(Event(0.2, Kind::Release, Space::Screen, {5, 5}));
  backend.Queue(Event(0.1, Kind::Press, Space::Screen, {5, 5}));
  // Both fall on frame 30, so queue order alone decides. If the release were applied first, the
  // pointer would end up held at (7, 7).
  backend.Queue(Event(0.5, Kind::Press, Space::Screen, {7, 7}));
  backend.Queue(Event(0.5, Kind::Release, Space::Screen, {8, 8}));
  Frames(31);
  EXPECT_TRUE(seen[6].pointerPressed);
  EXPECT_TRUE(seen[11].pointerHeld);
  EXPECT_TRUE(seen[12].pointerReleased);
  // Down and up within one frame: both edges, not held, at the last point.
  EXPECT_TRUE(seen[30].pointerPressed);
  EXPECT_TRUE(seen[30].pointerReleased);
  EXPECT_FALSE(seen[30].pointerHeld);
  EXPECT_EQ(seen[30].pointerPosition, eng::Vec2(8, 8));
}

TEST_F(HeadlessBackendInput, WorldPointsUseTheCameraAtTheMomentTheyApply) {
  camera->localPosition = {2, 1, -10};
  backend.Queue(Event(0, Kind::Press, Space::World, {2, 1}));
  // One unit right of and one below the camera at (2, 1), so 100 pixels each way from the centre:
  // (340, 500).
  backend.Queue(Event(0.1, Kind::Move, Space::World, {3, 0}));
  backend.Queue(Event(0.5, Kind::Release, Space::World, {3, 0}));
  Frames(10);
  // Frames 0 to 9 have run and the release is due on frame 30. Its world point is now the camera's
  // centre, so it must read (240, 400); converting it when queued would have given (340, 500).
  camera->localPosition = {3, 0, -10};  // the camera moves before the release
  Frames(30);
  EXPECT_TRUE(Near(seen[0].pointerPosition, {240, 400})) << seen[0].pointerPosition.x;
  EXPECT_TRUE(Near(seen[6].pointerPosition, {340, 500}))
      << seen[6].pointerPosition.x << "," << seen[6].pointerPosition.y;
  EXPECT_TRUE(seen[30].pointerReleased);
  EXPECT_TRUE(Near(seen[30].pointerPosition, {240, 400}))
      << seen[30].pointerPosition.x << "," << seen[30].pointerPosition.y;
}

// Pointer positions reach the game finite: a world point past what the
// screen's floats hold is skipped, a drag between the farthest points keeps
// between them.
TEST_F(HeadlessBackendInput, PointerPositionsStayFiniteAtTheEdgesOfFloatRange) {
  // 3e38 fits in a float, but at 100 pixels per unit the screen position does not.
  backend.Queue(Event(0, Kind::Press, Space::World, {3e38f, 0}, {}, 2));
  backend.Queue(Event(0.1, Kind::Release, Space::World, {0, -3e38f}, {}, 3));
  // The end points are 6.8e38 apart on each axis, more than a float can hold, so interpolating
  // through their plain float difference would give infinity. With 0.05 s, or three frames, the
  // press comes on frame 12 and the release on frame 15.
  ScriptEvent drag = Event(0.2, Kind::Drag, Space::Screen, {3.4e38f, -3.4e38f}, {-3.4e38f, 3.4e38f});
  drag.duration = 0.05;
  backend.Queue(drag);
  Frames(20);
  for (std::size_t f = 0; f < 12; ++f) EXPECT_FALSE(seen[f].pointerPressed || seen[f].pointerReleased) << f;
  EXPECT_TRUE(seen[12].pointerPressed);
  EXPECT_TRUE(seen[15].pointerReleased);
  EXPECT_EQ(seen[15].pointerPosition, eng::Vec2(-3.4e38f, 3.4e38f));
  for (const auto& in : seen)
    EXPECT_TRUE(std::isfinite(in.pointerPosition.x) && std::isfinite(in.pointerPosition.y))
        << in.pointerPosition.x << "," << in.pointerPosition.y;
  const std::vector<std::string> want = {
      "script line 2: pressw 3e+38 0: the point lies beyond any screen; skipped",
      "script line 3: releasew 0 -3e+38: the point lies beyond any screen; skipped",
  };
  EXPECT_EQ(engine.log().lines(), want);
}

// Cell (x, y) of a 7 by 9 board centred on the world origin, one unit apart.
std::optional<eng::Vec2> TestBoard(eng::Engine&, int x, int y) {
  if (x < 0 || x >= 7 || y < 0 || y >= 9) return std::nullopt;
  return eng::Vec2(static_cast<float>(x - 3), static_cast<float>(y - 4));
}

TEST_F(HeadlessBackendInput, TapPressesOnACellAndReleasesOneFrameLater) {
  backend.SetBoardToWorld(TestBoard);
  // Cell (4, 6) is world (1, 2), which is 100 pixels right of and 200 above the screen centre:
  // (340, 200).
  backend.Queue(Event(0.5, Kind::Tap, Space::Board, {4, 6}));
  Frames(30);
  EXPECT_FALSE(seen[29].pointerPressed);
  Frames(1);
  // Frame 30 has applied the press, while the release waits in the queue for frame 31 and still
  // counts as pending.
  EXPECT_EQ(backend.pendingEvents(), 1u);  // the release
  Frames(2);
  EXPECT_TRUE(seen[30].pointerPressed && seen[30].pointerHeld && !seen[30].pointerReleased);
  EXPECT_TRUE(Near(seen[30].pointerPosition, {340, 200}));
  EXPECT_TRUE(seen[31].pointerReleased && !seen[31].pointerHeld && !seen[31].pointerPressed);
  EXPECT_TRUE(Near(seen[31].pointerPosition, {340, 200}));
  EXPECT_FALSE(seen[32].pointerReleased || seen[32].pointerHeld);
  EXPECT_EQ(backend.pendingEvents(), 0u);
}

TEST_F(HeadlessBackendInput, SwapDragsFromTheFirstCellToTheSecondOverThreeFrames) {
  backend.SetBoardToWorld(TestBoard);
  // The cells map to world (0, 0) and (0, 1), so the pointer goes from (240, 400) up to (240,
  // 300): press on frame 60, move on 61, release on 62.
  backend.Queue(Event(1, Kind::Swap, Space::Board, {3, 4}, {3, 5}));
  backend.Queue(Event(1, Kind::Back));  // same frame, independent of the drag
  Frames(64);
  EXPECT_TRUE(seen[60].pointerPressed && seen[60].pointerHeld);
  EXPECT_TRUE(seen[60].backPressed);
  EXPECT_TRUE(Near(seen[60].pointerPosition, {240, 400}));
  EXPECT_FALSE(seen[61].pointerPressed || seen[61].pointerReleased);
  EXPECT_TRUE(seen[61].pointerHeld);
  EXPECT_TRUE(Near(seen[61].pointerPosition, {240, 300}));
  EXPECT_TRUE(seen[62].pointerReleased && !seen[62].pointerHeld);
  EXPECT_TRUE(Near(seen[62].pointerPosition, {240, 300}));
  EXPECT_FALSE(seen[63].pointerReleased);
}

TEST_F(HeadlessBackendInput, BoardGesturesWithoutACellAreSkippedWithALogLine) {
  backend.SetBoardToWorld(TestBoard);
  // Rows end at 8, so the target does not exist. The first cell does, yet the whole gesture must
  // be dropped, since a press alone would leave the pointer held.
  backend.Queue(Event(0, Kind::Swap, Space::Board, {3, 4}, {3, 9}, 12));
  backend.Queue(Event(0.1, Kind::Tap, Space::Board, {-1, 0}));
  // Cells no int holds, queued from code: no cell either, not an overflow.
  backend.Queue(Event(0.1, Kind::Swap, Space::Board, {3, 4}, {3e9f, -3e9f}));
  // 2^31, one more than a 32-bit int can hold. Converting such a float to int is undefined
  // behaviour, so the range has to be checked first.
  backend.Queue(Event(0.1, Kind::Tap, Space::Board, {2147483648.0f, 0}));
  Frames(10);
  // Without a mapping the reason logged is a different one, as the last expected line shows. The
  // tap at 0.2 s is due on frame 12, within the second ten frames.
  backend.SetBoardToWorld(nullptr);
  backend.Queue(Event(0.2, Kind::Tap, Space::Board, {1, 1}, {}, 3));
  Frames(10);
  for (const auto& in : seen) EXPECT_FALSE(in.pointerPressed || in.pointerHeld || in.pointerReleased);
  EXPECT_EQ(backend.pendingEvents(), 0u);
  const std::vector<std::string> want = {
      "script line 12: swap 3 4 3 9: there is no board cell 3,9 now; skipped",
      "scripted tap -1 0: there is no board cell -1,0 now; skipped",
      "scripted swap 3 4 3e+09 -3e+09: there is no board cell 3e+09,-3e+09 now; skipped",
      "scripted tap 2147483648 0: there is no board cell 2147483648,0 now; skipped",
      "script line 3: tap 1 1: board coordinates are not available; skipped",
  };
  EXPECT_EQ(engine.log().lines(), want);
}

TEST(HeadlessBackendTiming, FramesInRoundsUpAndSaturates) {
  // Times too long to count are capped here. NaN and negative times give 0, and 0.1 * 3 must stay
  // at 18 although the product is slightly above 0.3.
  constexpr uint64_t kMax = HeadlessBackend::kMaxFrames;
  const struct {
    double seconds;
    uint64_t frames;
  } cases[] = {
      {0, 0},         {-1, 0},           {std::nan(""), 0},     {1.0 / 60.0, 1},   {0.5, 30},
      {0.1 * 3, 18},  {0.0166667, 2},    {86400, 5184000},      {1e15, kMax},      {1e18, kMax},
      {1e300, kMax},  {HUGE_VAL, kMax},  {-HUGE_VAL, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(HeadlessBackend::FramesIn(c.seconds), c.frames) << c.seconds << " s";
}

TEST(HeadlessBackendNoEngine, WorldPointsNeedAnEngine) {
  HeadlessBackend backend;
  // With no engine to log to, the backend writes to a log of its own. The event is consumed and
  // reported, and no press reaches the input.
  backend.log().SetEcho(false);
  backend.Queue(Event(0, Kind::Press, Space::World, {1.5f, -2}, {}, 4));
  eng::InputState in;
  backend.PollInput(in);
  EXPECT_FALSE(in.pointerPressed);
  ASSERT_EQ(backend.log().lines().size(), 1u);
  EXPECT_EQ(backend.log().lines()[0], "script line 4: pressw 1.5 -2: world coordinates need an engine; skipped");
  EXPECT_DOUBLE_EQ(backend.FrameDelta(), 1.0 / 60.0);
}

TEST(HeadlessBackendRender, CountsFramesAndKeepsTheLastDrawList) {
  eng::Engine engine;
  HeadlessBackend backend(&engine);
  auto* sprite = engine.Create("Jewel")->Add<eng::SpriteRenderer>(eng::Picture("jewel_1"));
  engine.Frame(backend);
  EXPECT_TRUE(backend.lastDrawList().world.empty()) << "no draw list is built unless asked for";
  EXPECT_EQ(backend.changedFrames(), 0);
  backend.KeepDrawLists(true);
  for (int i = 0; i < 2; ++i) engine.Frame(backend);
  // The first frame counts as rendered although its list was not kept. Of the two kept frames, the
  // first counts as a change and the second, being identical, does not.
  EXPECT_EQ(backend.renderedFrames(), 3);
  EXPECT_EQ(backend.changedFrames(), 1);
  ASSERT_EQ(backend.lastDrawList().world.size(), 1u);
  EXPECT_EQ(backend.lastDrawList().world[0].picture, "jewel_1");
  sprite->picture = "jewel_2";
  engine.Frame(backend);
  EXPECT_EQ(backend.renderedFrames(), 4);
  EXPECT_EQ(backend.changedFrames(), 2);
  ASSERT_EQ(backend.lastDrawList().world.size(), 1u);
  EXPECT_EQ(backend.lastDrawList().world[0].picture, "jewel_2");
  // Disabling the renderer is enough to take the sprite out of the next list; its entity stays in
  // the engine.
  sprite->enabled = false;
  engine.Frame(backend);
  EXPECT_TRUE(backend.lastDrawList().world.empty());
}

}  // namespace
