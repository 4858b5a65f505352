// Sleeping until the window system has something: a quiet wait lasts its
// time, and anything already waiting or arriving ends it early, on SDL's own
// wait (the dummy driver) and on the X11 connection when a display is there.
#include "backends/sdl/window_wait.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "backends/sdl/sdl_backend.h"
#include "engine/draw_list.h"
#include "engine/input.h"
#include "sdl_test_support.h"

namespace {

double Seconds() { return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency()); }

// Failed, not skipped: a skip here went unseen on every headless machine.
constexpr const char* kNoDisplay = "no X display (DISPLAY unset): ./test runs these under xvfb-run -a";

bool HaveXDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

void DrainAll() {
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
  }
}

// Runs the checks on a hidden window of the named video driver.
void CheckWaits(const char* driver, bool expectPolling) {
  sdltest::ScopedEnv video("SDL_VIDEODRIVER", driver);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << driver << ": " << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("wait", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  WindowWait wait;
  wait.Attach(window);
  EXPECT_EQ(wait.polling(), expectPolling);
  // A new window brings the window system's events for a while.
  bool quiet = false;
  for (int i = 0; i < 50 && !quiet; ++i) {
    DrainAll();
    quiet = wait.Wait(20);
  }
  ASSERT_TRUE(quiet) << "the window system never went quiet";

  double start = Seconds();
  EXPECT_TRUE(wait.Wait(40)) << "nothing came";
  EXPECT_GE(Seconds() - start, 0.03) << "a quiet wait ends early";

  SDL_Event user{};
  user.type = SDL_USEREVENT;
  ASSERT_EQ(SDL_PushEvent(&user), 1);
  start = Seconds();
  EXPECT_FALSE(wait.Wait(2000)) << "an event SDL holds already";
  EXPECT_LT(Seconds() - start, 1.0);
  DrainAll();

  // The window shown: the window system answers with events of its own.
  SDL_ShowWindow(window);
  start = Seconds();
  bool woke = false;
  for (int i = 0; i < 20 && !woke; ++i) woke = !wait.Wait(2000);
  EXPECT_TRUE(woke);
  EXPECT_LT(Seconds() - start, 10.0);

  EXPECT_FALSE(wait.Wait(0)) << "no time, no wait";
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(WindowWait, SDLsOwnWaitWithoutADisplayConnection) { CheckWaits("dummy", false); }

TEST(WindowWait, PollsTheX11ConnectionWhenThereIsOne) {
  ASSERT_TRUE(HaveXDisplay()) << kNoDisplay;
  CheckWaits("x11", true);
}

// SDL turns a termination signal into a quit only when its queue is pumped.
// A signal taken by another thread leaves the main thread's poll asleep; a
// still screen whose polls come back quiet must still pump now and then.
TEST(WindowWait, ATerminationSignalTakenByAnotherThreadStillQuitsAStillScreen) {
  ASSERT_TRUE(HaveXDisplay()) << kNoDisplay;
  sdltest::ScopedEnv video("SDL_VIDEODRIVER", "x11");
  sdltest::TempAssets assets;
  SdlBackend::Options o;
  o.assetsDir = assets.dir();
  o.fontFile = sdltest::FontFile();
  o.hidden = true;
  o.softwareRenderer = true;
  SdlBackend backend(o);
  ASSERT_TRUE(backend.ok()) << backend.error();
  const eng::DrawList list = sdltest::EmptyList();
  eng::InputState input;
  for (int i = 0; i < 4; ++i) {  // still: the backend rests between steps
    backend.PollInput(input);
    backend.Render(list, i == 0);
  }
  ASSERT_FALSE(input.quit);
  std::thread([] { std::raise(SIGTERM); }).join();  // that thread takes it
  const double start = Seconds();
  for (int i = 0; i < 5 && !input.quit; ++i) {
    backend.PollInput(input);
    backend.Render(list, false);
  }
  EXPECT_TRUE(input.quit);
  EXPECT_LT(Seconds() - start, 2.5);
}

}  // namespace
