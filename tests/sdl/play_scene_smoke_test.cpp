// The real play scene rendered through the SDL backend into a memory
// surface: the picture is not blank and the board shows the jewel colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "backends/sdl/sdl_backend.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "scenes/scenes.h"
#include "booted_play.h"
#include "sdl_test_support.h"
#include "shell/game_services.h"

namespace {

// Hue in degrees and saturation of a pixel.
std::pair<float, float> HueSat(sdltest::Rgb c) {
  const float r = static_cast<float>(c.r) / 255, g = static_cast<float>(c.g) / 255, b = static_cast<float>(c.b) / 255;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  if (d <= 0) return {0, 0};
  float h = mx == r ? std::fmod((g - b) / d, 6.0f) : mx == g ? (b - r) / d + 2 : (r - g) / d + 4;
  h *= 60;
  if (h < 0) h += 360;
  return {h, mx > 0 ? d / mx : 0};
}

}  // namespace

TEST(PlaySceneSmoke, RendersTheDealtBoard) {
  sdltest::BootedPlay play(1, 1, "PlayScene", 7);
  ASSERT_TRUE(play.booted);
  eng::Engine& engine = play.engine;
  SdlBackend::Options o = sdltest::OffscreenOptions();
  SdlBackend backend(o);
  ASSERT_TRUE(backend.ok()) << backend.error();
  for (int i = 0; i < 150; ++i) engine.Frame(backend);  // 2.5 s: dealt, shown, playing

  const SDL_Surface* s = backend.targetSurface();
  ASSERT_NE(s, nullptr);
  std::set<int> colours;
  for (int y = 0; y < s->h; y += 7)
    for (int x = 0; x < s->w; x += 7) {
      const sdltest::Rgb c = sdltest::PixelAt(s, x, y);
      colours.insert((c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4));
    }
  EXPECT_GT(colours.size(), 60u) << "the frame looks blank";

  // Every jewel's centre shows a saturated colour; their hues fall into
  // several clearly different groups.
  JewelSpawner* spawner = JewelSpawner::spawn.find(engine);
  ASSERT_NE(spawner, nullptr);
  int jewels = 0, coloured = 0;
  std::set<int> hueBins;
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 9; ++y) {
      const JewelObj* j = spawner->JewelGribScript[x][y].get();
      if (!j) continue;
      ++jewels;
      const eng::Vec2 p = engine.WorldToScreen(j->entity().position().xy());
      const auto [hue, sat] = HueSat(sdltest::PixelAt(s, static_cast<int>(p.x), static_cast<int>(p.y)));
      if (sat > 0.3f) {
        ++coloured;
        hueBins.insert(static_cast<int>(hue / 30));
      }
    }
  EXPECT_GE(jewels, 60);
  EXPECT_GE(coloured, jewels * 9 / 10);
  EXPECT_GE(hueBins.size(), 5u);
}
