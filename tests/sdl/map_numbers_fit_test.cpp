// The level map's numbers as the SDL backend draws them at the 480 x 800
// reference size: every number from 1 to 2000 fits inside its button's face
// and stays above the button's stars.
#include <gtest/gtest.h>

#include "booted_play.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "backends/sdl/sdl_backend.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/text_mesh.h"
#include "progress/data_loader.h"

namespace {

// DejaVu Sans Bold, as the backend draws world texts: the em is the capital
// height over 0.729; a digit's ink runs from the baseline, 0.346 em below
// the drawn line's middle, to 0.383 em above it.
constexpr float kCapHeight = 0.729f;
constexpr float kInkBelow = 0.346f, kInkAbove = 0.383f;
// The room on a face: the won medal's inscribed circle, 44 of its picture's
// 70 half-units (the open disc's rim lies further out).
constexpr float kFaceRoom = 0.7f * 44 / 70;
// A star picture is 0.8 units; its points reach 34 of its 40 half-units.
constexpr float kStarReach = 0.4f * 34 / 40;

TEST(MapNumbers, EveryNumberFitsInsideItsFaceAboveItsStars) {
  for (const char* scene : {"MapScene", "MapScene1"}) {
    SCOPED_TRACE(scene);
    sdltest::BootedPlay map(1, 1, scene, 3);
    ASSERT_TRUE(map.booted);
    eng::Engine& engine = map.engine;
    for (int i = 0; i < 160 && !DataLoader::Data(engine).done; ++i) engine.Step(1.0 / 60.0, {});
    ASSERT_TRUE(DataLoader::Data(engine).done);
    SdlBackend backend(sdltest::OffscreenOptions());
    ASSERT_TRUE(backend.ok()) << backend.error();
    const eng::Camera* camera = engine.mainCamera();
    ASSERT_NE(camera, nullptr);
    const float ppu = 800 / (2 * camera->orthographicSize);  // screen pixels per map unit

    int measured = 0;
    float worst = 0;
    std::string worstText;
    for (const eng::EntityRef& ref : DataLoader::Data(engine).listmap) {
      const eng::Entity* button = ref.get();
      ASSERT_NE(button, nullptr);
      const eng::Entity* label = button->child(1);
      const eng::TextMesh* text = label->Get<eng::TextMesh>();
      ASSERT_EQ(text->text, button->name());
      const eng::Vec3 scale = label->lossyScale();
      const float em = text->characterSize * scale.y * ppu / kCapHeight;  // pixels
      const int px = static_cast<int>(std::lround(em));
      const SDL_Point size = backend.TextSize(text->text, px, text->outline);
      ASSERT_GT(size.x, 0) << "no font to measure with";
      const float outline = text->outline ? std::max(1.0f, std::round(static_cast<float>(px) / 14)) / ppu : 0;
      // The ink's box in map units, from the button's place.
      const float halfW = static_cast<float>(size.x) * (em / static_cast<float>(px)) * scale.x / scale.y / ppu / 2;
      const float y = label->position().y - button->position().y;
      const float top = y + kInkAbove * em / ppu + outline, bottom = y - kInkBelow * em / ppu - outline;
      const float room = kFaceRoom * button->child(0)->lossyScale().x;
      const float reach = std::hypot(halfW, std::max(std::fabs(top), std::fabs(bottom)));
      EXPECT_LE(reach, room) << "\"" << text->text << "\" reaches " << reach << " of a face of " << room;
      if (reach > worst) worst = reach, worstText = text->text;
      for (int s = 2; s <= 4; ++s) {
        const eng::Entity* star = button->child(s);
        const float starTop = star->position().y - button->position().y + kStarReach * star->lossyScale().y;
        EXPECT_LE(starTop, bottom) << "\"" << text->text << "\" runs into its stars";
      }
      ++measured;
    }
    EXPECT_EQ(measured, 2000);
    std::printf("%s: the widest number, \"%s\", reaches %.3f units\n", scene, worstText.c_str(), worst);
  }
}

}  // namespace
