// The window part alone, over a memory surface: no display.
#include "backends/sdl/sdl_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The surface is 600 wide but Poll reports 480, so mixing up the window's size with the reported
// screen size would show in the width.
TEST(SdlWindow, AnOffscreenWindowNeedsNoDisplayAndKeepsItsPicture) {
  eng::Log log;
  SdlWindow::Options o;
  o.offscreenSurface = true;
  o.width = 600;
  o.height = 800;
  SdlWindow window(o, log);
  EXPECT_FALSE(window.opened());
  ASSERT_TRUE(window.Open()) << window.error();
  EXPECT_TRUE(window.Open()) << "once open, open";
  ASSERT_NE(window.renderer(), nullptr);
  ASSERT_NE(window.surface(), nullptr);
  EXPECT_EQ(window.surface()->w, 600);
  EXPECT_TRUE(window.keepsPicture());
  EXPECT_EQ(window.drawArea(), stage::StageArea(600, 800));
  EXPECT_EQ(window.viewport(), stage::LetterboxViewport(600, 800));
  eng::InputState in;
  window.Poll(in, false);
  EXPECT_EQ(in.screenWidth, 480);
  EXPECT_EQ(in.screenHeight, 800);
}

// Events that lose the picture ask for a whole frame until one is done; a
// device reset loses the textures too, told once.
TEST(SdlWindow, LostPicturesAskForAWholeFrame) {
  eng::Log log;
  SdlWindow::Options o;
  o.offscreenSurface = true;
  SdlWindow window(o, log);
  ASSERT_TRUE(window.Open()) << window.error();
  eng::InputState in;
  const eng::DrawList list;
  EXPECT_TRUE(window.redrawNeeded()) << "nothing is up yet";
  window.Present(window.drawArea(), nullptr);
  // Finishing a frame is what withdraws the request for a whole redraw.
  window.FrameDone(list);
  EXPECT_FALSE(window.redrawNeeded());

  // Both events are built by hand and passed straight to HandleEvent, so the test does not depend
  // on SDL's queue or a real window.
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  window.HandleEvent(exposed, in);
  EXPECT_TRUE(window.redrawNeeded());
  EXPECT_FALSE(window.TakeTexturesLost());
  // Clears the request left by the exposure, so the one checked after the reset can only come from
  // the reset.
  window.FrameDone(list);

  SDL_Event reset{};
  reset.type = SDL_RENDER_DEVICE_RESET;
  window.HandleEvent(reset, in);
  EXPECT_TRUE(window.redrawNeeded());
  EXPECT_TRUE(window.TakeTexturesLost());
  EXPECT_FALSE(window.TakeTexturesLost());
}

// The three calls follow each other without a wait, so measured time would hardly come to a
// sixtieth of a second each. Equal results show that the fixed step replaces the clock, from the
// first frame on.
TEST(SdlWindow, AFixedStepIsEveryFramesTime) {
  eng::Log log;
  SdlWindow::Options o;
  o.offscreenSurface = true;
  o.fixedStep = 1.0 / 60;
  SdlWindow window(o, log);
  ASSERT_TRUE(window.Open()) << window.error();
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(window.FrameDelta(), 1.0 / 60);
}

}  // namespace
