// The small scene behaviours: screen fitting, the light animator, the
// template cycler and the background chooser.
#include <gtest/gtest.h>

#include "board/player_info.h"
#include "engine/engine.h"
#include "engine/light.h"
#include "engine/sprite_renderer.h"
#include "shell/demo_controller.h"
#include "shell/light_animation.h"
#include "shell/screen_fit.h"
#include "shell/set_background.h"

namespace {

// Puts small scene components on an engine, runs frames and reads the fields they leave behind.
// The fitting tests pass the window size through the input of Step, and FittedScale does this for
// one component and one frame. The other tests set the component's fields first and then step, or
// call its method as a button would.
eng::InputState Screen(int w, int h) {
  eng::InputState in;
  in.screenWidth = w;
  in.screenHeight = h;
  return in;
}

template <class Fitter>
eng::Vec3 FittedScale(int w, int h) {
  // The engine is local, so the scale is returned by value before the entity goes with it.
  eng::Engine e;
  eng::Entity* ent = e.Create("Fitted");
  ent->Add<Fitter>();
  e.Step(1.0 / 60, Screen(w, h));
  return ent->localScale;
}

}  // namespace

TEST(ScreenFit, MultiResolutionStretchesWidthOnly) {
  const eng::Vec3 phone = FittedScale<MultiResolution>(1080, 1920);
  // The width factor is the screen's aspect over that of 480 x 800. Here 1080 / 1920 = 0.5625, and
  // 0.5625 / 0.6 = 0.9375; for 1200 x 1920 it is 0.625 / 0.6 = 1.0416667.
  EXPECT_NEAR(phone.x, 0.9375f, 1e-5f);
  EXPECT_FLOAT_EQ(phone.y, 1);
  const eng::Vec3 reference = FittedScale<MultiResolution>(480, 800);
  EXPECT_NEAR(reference.x, 1, 1e-6f);
  const eng::Vec3 wide = FittedScale<MultiResolution>(1200, 1920);
  EXPECT_NEAR(wide.x, 1.0416667f, 1e-5f);
  EXPECT_FLOAT_EQ(wide.y, 1);
}

TEST(ScreenFit, ResolutionShrinksOnlyNarrowScreens) {
  eng::Engine e;
  eng::Entity* ent = e.Create("Fitted");
  auto* r = ent->Add<Resolution>();
  e.Step(1.0 / 60, Screen(1080, 1920));
  // The width that a height of 1920 calls for: 1920 * 0.6 = 1152. The screen has 1080, so both
  // axes shrink by 1080 / 1152 = 0.9375. A width of 1200 is above 1152 and leaves the scale at 1.
  EXPECT_NEAR(r->baseRatio, 1152, 1e-3f);
  EXPECT_NEAR(ent->localScale.x, 0.9375f, 1e-5f);
  EXPECT_NEAR(ent->localScale.y, 0.9375f, 1e-5f);
  const eng::Vec3 wide = FittedScale<Resolution>(1200, 1920);
  EXPECT_EQ(wide, eng::Vec3(1, 1, 1));
}

TEST(LightAnimation, EndStates) {
  struct Case {
    bool loop, disable;
    float intensity;
    bool enabled;
  };
  // Curve 0 -> 2 over 0.5 s; default 0.7.
  const Case cases[] = {{false, false, 2.0f, true}, {false, true, 2.0f, false}, {true, false, -1, true}};
  for (const Case& c : cases) {
    eng::Engine e;
    eng::Entity* ent = e.Create("Lamp");
    auto* light = ent->Add<eng::Light>();
    auto* anim = ent->Add<LightAnimation>();
    anim->lightIntenseCurve.keys = {{0, 0}, {0.5f, 2}};
    anim->m_DefaultIntensity = 0.7f;
    anim->m_LoopAnimation = c.loop;
    anim->disableOnAnimEnd = c.disable;
    // 40 frames are about 0.67 s, past the end of the 0.5 s curve.
    for (int i = 0; i < 40; ++i) e.Step(1.0 / 60, {});
    if (c.intensity >= 0) {
      EXPECT_FLOAT_EQ(light->intensity, c.intensity) << c.loop << c.disable;
    }
    EXPECT_EQ(light->enabled, c.enabled) << c.loop << c.disable;
  }
  // Looping: the frame after the end shows the default, then the curve again.
  eng::Engine e;
  eng::Entity* ent = e.Create("Lamp");
  auto* light = ent->Add<eng::Light>();
  auto* anim = ent->Add<LightAnimation>();
  // The curve lasts only about three frames, so ten frames pass its end.
  anim->lightIntenseCurve.keys = {{0, 0}, {0.05f, 1}};
  anim->m_DefaultIntensity = 0.7f;
  anim->m_LoopAnimation = true;
  bool sawDefault = false;
  for (int i = 0; i < 10; ++i) {
    e.Step(1.0 / 60, {});
    // The default may show for a single frame, so a hit in any of them is kept.
    sawDefault |= light->intensity == 0.7f;
  }
  EXPECT_TRUE(sawDefault);
}

TEST(DemoController, WrapsAroundBothWays) {
  eng::Engine e;
  auto* demo = e.Create("Demo")->Add<DemoController>();
  for (const char* name : {"A", "B", "C"}) demo->m_Particles.push_back(e.CreateTemplate(name));
  demo->ChangeParticle(0);
  EXPECT_EQ(demo->index(), 1);  // the first press shows entry 1
  EXPECT_NE(e.Find("B"), nullptr);
  // Two presses from entry 1 go to 2 and then past the end to 0.
  demo->ChangeParticle(0);
  demo->ChangeParticle(0);
  EXPECT_EQ(demo->index(), 0);  // next from the last wraps to 0
  e.Step(1.0 / 60, {});
  EXPECT_NE(e.Find("A"), nullptr);
  EXPECT_EQ(e.Find("C"), nullptr);  // the one shown before is gone
  demo->ChangeParticle(1);
  EXPECT_EQ(demo->index(), 2);  // previous from 0 wraps to the last
}

TEST(SetBackground, ShowsTheRecordsBackground) {
  eng::Engine e;
  // The record is set before the component runs. The renderer starts with bg_0, so finding bg_3
  // shows that the number was used as an index into Background.
  PLayerInfo::BACKGROUND(e) = 3;
  eng::Entity* bg = e.Create("Background");
  auto* sr = bg->Add<eng::SpriteRenderer>("bg_0");
  bg->Add<SetBackground>()->Background = {"bg_0", "bg_1", "bg_2", "bg_3"};
  e.Step(1.0 / 60, {});
  EXPECT_EQ(sr->picture, "bg_3");
}
