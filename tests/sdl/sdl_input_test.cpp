// The letterboxed viewport and how SDL events become the engine's input.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/sdl/sdl_backend.h"
#include "engine/draw_list.h"
#include "engine/input.h"
#include "engine/log.h"
#include "platform/audio_out.h"
#include "sdl_test_support.h"

using sdltest::CountNear;
using sdltest::Near;
using sdltest::PixelAt;
using sdltest::ToString;

namespace {

// One output size in pixels and the viewport expected for it, given as x, y, width, height.
struct ViewportCase {
  int outW, outH;
  SdlBackend::Viewport want;
};

// The viewport keeps the 3:5 shape of the 480x800 reference window and splits the space left over
// evenly. At 1920x1080 the height limits it: 1080 * 3 / 5 = 648 wide, so x = (1920 - 648) / 2 =
// 636. At 100x2000 the width limits it: 100 * 5 / 3 is rounded to 167 high, and the 916.5 above it
// is cut to 916.
TEST(SdlViewport, KeepsThePortraitShapeCentredWithBars) {
  const std::vector<ViewportCase> cases = {
      {480, 800, {0, 0, 480, 800}},     // the reference window
      {960, 1600, {0, 0, 960, 1600}},   // high DPI: the same shape, real pixels
      {1000, 1000, {200, 0, 600, 1000}},  // square: bars left and right
      {1920, 1080, {636, 0, 648, 1080}},  // landscape
      {1080, 1920, {0, 60, 1080, 1800}},  // a taller phone: bars above and below
      {100, 2000, {0, 916, 100, 167}},
      {0, 0, {0, 0, 1, 1}},  // a minimised window must not divide by zero
  };
  for (const ViewportCase& c : cases) {
    const SdlBackend::Viewport v = SdlBackend::LetterboxViewport(c.outW, c.outH);
    EXPECT_EQ(v, c.want) << c.outW << "x" << c.outH << " gave " << v.x << "," << v.y << " " << v.w << "x" << v.h;
  }
}

// Runs a real backend on an offscreen square surface, so that window and viewport coordinates
// differ: a window x is 200 more than the pointer x the engine sees, while y is the same in both.
class SdlInput : public ::testing::Test {
 protected:
  // Options() reads assets_ while backend_ is being built, so assets_ has to be declared before
  // backend_.
  SdlInput() : backend_(Options()) {}
  void SetUp() override {
    backend_.log().SetEcho(false);
    // A fatal failure here makes gtest skip the test body, so no test runs on a backend that
    // failed to start.
    ASSERT_TRUE(backend_.ok()) << backend_.error();
  }
  SdlBackend::Options Options() const {
    SdlBackend::Options o;
    o.assetsDir = assets_.dir();
    o.fontFile = sdltest::FontFile();
    o.offscreenSurface = true;
    o.width = 1000;  // viewport 600x1000 at x 200
    o.height = 1000;
    return o;
  }
  // One frame's worth of events, as the engine would see them.
  eng::InputState Feed(const std::vector<SDL_Event>& events) {
    // Only what belongs to a single frame is cleared. pointerHeld, pointerPosition and minimized
    // stay in state_, so a test can press in one Feed and expect the pointer still held in the
    // next.
    state_.pointerPressed = state_.pointerReleased = state_.backPressed = state_.focusLost = false;
    state_.wheelSteps = 0;
    for (const SDL_Event& e : events) backend_.HandleEvent(e, state_);
    return state_;
  }

  sdltest::TempAssets assets_;
  SdlBackend backend_;
  eng::InputState state_;
};

// Motion and button events use different members of the SDL_Event union, so the type picks which
// one is filled; `button` is ignored for a motion. A `which` of SDL_TOUCH_MOUSEID marks the event
// as a touch's copy.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

// Finger positions are fractions of the window, not pixels: in the 1000x1000 window (0.5, 0.25) is
// pixel (500, 250), which is (300, 250) in the viewport.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touch;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// Only the scancode is set; the keycode stays zero, so these tests rely on the backend going by
// scancode.
SDL_Event Key(SDL_Scancode code, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = code;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

TEST_F(SdlInput, SquareWindowDrawsTheGameBetweenBlackBars) {
  eng::InputState in;
  backend_.PollInput(in);
  EXPECT_EQ(in.screenWidth, 600);
  EXPECT_EQ(in.screenHeight, 1000);
  eng::DrawList list = sdltest::EmptyList();
  list.world.push_back(sdltest::Sprite("square", {0, 0}, {1, 0, 0, 1}));
  backend_.Render(list, true);
  const SDL_Surface* s = backend_.targetSurface();
  // The count has to equal the bar's whole area, so a single stray pixel drawn outside the
  // viewport fails.
  EXPECT_EQ(CountNear(s, sdltest::kBlack, 0, 0, 200, 1000, 0), 200 * 1000) << "left bar";
  EXPECT_EQ(CountNear(s, sdltest::kBlack, 800, 0, 200, 1000, 0), 200 * 1000) << "right bar";
  // The viewport covers x 200 to 799, so 201 and 798 lie just inside its edges.
  EXPECT_TRUE(Near(PixelAt(s, 201, 5), sdltest::kBackgroundRgb)) << ToString(PixelAt(s, 201, 5));
  EXPECT_TRUE(Near(PixelAt(s, 798, 995), sdltest::kBackgroundRgb)) << ToString(PixelAt(s, 798, 995));
  // 100 pixels per unit now; the world origin is the window's centre.
  EXPECT_TRUE(Near(PixelAt(s, 500, 500), {255, 0, 0}));
  // One unit square is 100 x 100 pixels; 4 percent leaves room for 400 pixels of difference, as at
  // blended edges.
  EXPECT_NEAR(CountNear(s, {255, 0, 0}, 0, 0, 1000, 1000), 100 * 100, 100 * 100 * 0.04);
}

TEST_F(SdlInput, MouseClickIsOnePointerInViewportPixels) {
  eng::InputState in = Feed({Mouse(SDL_MOUSEBUTTONDOWN, 300, 500)});
  EXPECT_TRUE(in.pointerPressed);
  EXPECT_TRUE(in.pointerHeld);
  EXPECT_FALSE(in.pointerReleased);
  // Window x 300 less the 200 pixel bar gives 100.
  EXPECT_EQ(in.pointerPosition, (eng::Vec2{100, 500}));

  in = Feed({Mouse(SDL_MOUSEMOTION, 350, 520)});
  EXPECT_FALSE(in.pointerPressed);
  EXPECT_TRUE(in.pointerHeld);
  EXPECT_EQ(in.pointerPosition, (eng::Vec2{150, 520}));

  // Other buttons neither press nor release.
  in = Feed({Mouse(SDL_MOUSEBUTTONUP, 350, 520, 0, SDL_BUTTON_RIGHT)});
  EXPECT_TRUE(in.pointerHeld);
  EXPECT_FALSE(in.pointerReleased);

  in = Feed({Mouse(SDL_MOUSEBUTTONUP, 360, 530)});
  EXPECT_TRUE(in.pointerReleased);
  EXPECT_FALSE(in.pointerHeld);
  EXPECT_EQ(in.pointerPosition, (eng::Vec2{160, 530}));

  // Down and up within one frame is still a whole click.
  in = Feed({Mouse(SDL_MOUSEBUTTONDOWN, 250, 10), Mouse(SDL_MOUSEBUTTONUP, 250, 10)});
  EXPECT_TRUE(in.pointerPressed);
  EXPECT_TRUE(in.pointerReleased);
  EXPECT_FALSE(in.pointerHeld);
}

TEST_F(SdlInput, OneFingerIsOnePointerAndItsMouseCopiesAreIgnored) {
  // SDL sends each touch twice: first as a mouse event from SDL_TOUCH_MOUSEID
  // (rounded to whole points), then as a finger. Only the finger counts.
  eng::InputState in = Feed({Mouse(SDL_MOUSEBUTTONDOWN, 700, 50, SDL_TOUCH_MOUSEID)});
  EXPECT_FALSE(in.pointerPressed) << "a touch's mouse copy pressed";
  in = Feed({Mouse(SDL_MOUSEMOTION, 501, 251, SDL_TOUCH_MOUSEID), Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f)});
  EXPECT_TRUE(in.pointerPressed);
  EXPECT_EQ(in.pointerPosition, (eng::Vec2{300, 250}));

  // A second finger, and the mouse copies, change nothing.
  in = Feed({Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), Finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f),
             Mouse(SDL_MOUSEMOTION, 900, 900, SDL_TOUCH_MOUSEID), Finger(SDL_FINGERUP, 8, 0.8f, 0.8f),
             Mouse(SDL_MOUSEBUTTONUP, 900, 900, SDL_TOUCH_MOUSEID)});
  EXPECT_FALSE(in.pointerPressed);
  EXPECT_FALSE(in.pointerReleased);
  EXPECT_TRUE(in.pointerHeld);
  EXPECT_EQ(in.pointerPosition, (eng::Vec2{300, 250}));

  // A real mouse cannot take over a held finger.
  in = Feed({Mouse(SDL_MOUSEBUTTONDOWN, 100, 100), Mouse(SDL_MOUSEMOTION, 120, 100)});
  EXPECT_FALSE(in.pointerPressed);
  EXPECT_EQ(in.pointerPosition, (eng::Vec2{300, 250}));

  in = Feed({Finger(SDL_FINGERMOTION, 7, 0.6f, 0.5f), Mouse(SDL_MOUSEBUTTONUP, 601, 501, SDL_TOUCH_MOUSEID),
             Finger(SDL_FINGERUP, 7, 0.6f, 0.5f)});
  // The finger moves and lifts in one frame, and the release keeps the last place: 0.6 * 1000 -
  // 200 = 400, and 0.5 * 1000 = 500.
  EXPECT_TRUE(in.pointerReleased);
  EXPECT_FALSE(in.pointerHeld);
  EXPECT_EQ(in.pointerPosition, (eng::Vec2{400, 500}));
  Feed({Mouse(SDL_MOUSEBUTTONUP, 120, 100)});  // the ignored mouse press lets go

  // Touches that SDL made up from the mouse are not fingers.
  in = Feed({Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)});
  EXPECT_FALSE(in.pointerPressed);
  // The next finger is the pointer again.
  in = Feed({Finger(SDL_FINGERDOWN, 9, 0.2f, 0.1f)});
  EXPECT_TRUE(in.pointerPressed);
  // 0.2 * 1000 - 200 = 0, exactly the viewport's left edge.
  EXPECT_EQ(in.pointerPosition, (eng::Vec2{0, 100}));
}

TEST_F(SdlInput, BackKeysAndClosing) {
  struct Case {
    const char* name;
    SDL_Event event;
    bool back, quit;
  };
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  const std::vector<Case> cases = {
      {"escape", Key(SDL_SCANCODE_ESCAPE), true, false},
      {"phone back", Key(SDL_SCANCODE_AC_BACK), true, false},
      {"held escape repeating", Key(SDL_SCANCODE_ESCAPE, true), false, false},
      {"another key", Key(SDL_SCANCODE_SPACE), false, false},
      {"quit", quit, false, true},
      {"window closed", close, false, true},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh state instead of going through Feed, which does not clear quit: one
    // closing event would otherwise show in the cases after it.
    eng::InputState in;
    backend_.HandleEvent(c.event, in);
    EXPECT_EQ(in.backPressed, c.back) << c.name;
    EXPECT_EQ(in.quit, c.quit) << c.name;
  }
}

SDL_Event Window(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  return e;
}

SDL_Event App(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

TEST_F(SdlInput, WindowEventsFillFocusLossAndMinimisingAndPauseTheAudio) {
  plat::SilentAudioOut audio;
  backend_.SetAudioOut(&audio);
  struct Case {
    const char* name;
    SDL_Event event;
    bool focusLost, minimized;
  };
  // In order: each frame starts from the one before.
  const std::vector<Case> cases = {
      {"focus lost", Window(SDL_WINDOWEVENT_FOCUS_LOST), true, false},
      {"focus back", Window(SDL_WINDOWEVENT_FOCUS_GAINED), false, false},
      {"minimised", Window(SDL_WINDOWEVENT_MINIMIZED), false, true},
      {"still minimised", Window(SDL_WINDOWEVENT_EXPOSED), false, true},
      {"restored", Window(SDL_WINDOWEVENT_RESTORED), false, false},
      {"hidden", Window(SDL_WINDOWEVENT_HIDDEN), false, true},
      {"shown", Window(SDL_WINDOWEVENT_SHOWN), false, false},
      {"to the background", App(SDL_APP_DIDENTERBACKGROUND), true, true},
      {"to the foreground", App(SDL_APP_DIDENTERFOREGROUND), false, false},
  };
  for (const Case& c : cases) {
    // Feed clears focusLost but leaves minimized alone, so the "still minimised" row passes only
    // if an unrelated window event does not touch the flag.
    const eng::InputState in = Feed({c.event});
    EXPECT_EQ(in.focusLost, c.focusLost) << c.name;
    EXPECT_EQ(in.minimized, c.minimized) << c.name;
    // The audio pauses with minimized, not with focusLost: a window that merely lost focus plays
    // on.
    EXPECT_EQ(audio.paused, c.minimized) << c.name;
  }
}

SDL_Event Wheel(float y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.which = which;
  e.wheel.preciseY = y;
  // The whole-number field loses the fraction, 0.5 becoming 0, so a sum of 1.5 can only come from
  // preciseY.
  e.wheel.y = static_cast<Sint32>(y);
  e.wheel.direction = direction;
  return e;
}

TEST_F(SdlInput, WheelNotchesOfAFrameAddUpAwayFromThePlayerPositive) {
  EXPECT_FLOAT_EQ(Feed({Wheel(1), Wheel(0.5f)}).wheelSteps, 1.5f);
  EXPECT_FLOAT_EQ(Feed({Wheel(-2)}).wheelSteps, -2);
  // A flipped wheel reports the opposite sign, so 1 has to be turned back into -1.
  EXPECT_FLOAT_EQ(Feed({Wheel(1, SDL_MOUSEWHEEL_FLIPPED)}).wheelSteps, -1);
  EXPECT_FLOAT_EQ(Feed({Wheel(3, SDL_MOUSEWHEEL_NORMAL, SDL_TOUCH_MOUSEID)}).wheelSteps, 0);
  // A frame without wheel events reads zero: steps are not carried over from the frame before.
  EXPECT_FLOAT_EQ(Feed({}).wheelSteps, 0);
}

TEST_F(SdlInput, FrameDeltaIsRealTimeClampedToATenthOfASecond) {
  const double first = backend_.FrameDelta();
  EXPECT_GE(first, 0.0);
  EXPECT_LE(first, 0.1);
  SDL_Delay(150);
  // The delta is measured from the previous call. SDL_Delay waits at least the time asked for, so
  // 150 ms is surely past the limit and the result is exactly 0.1.
  EXPECT_DOUBLE_EQ(backend_.FrameDelta(), 0.1);
  SDL_Delay(20);
  const double d = backend_.FrameDelta();
  // One millisecond of slack below the 20 ms wait allows for timer rounding; a slow machine may
  // wait longer, so above it only the clamp is a sure bound.
  EXPECT_GE(d, 0.019);
  EXPECT_LE(d, 0.1);
}

}  // namespace
