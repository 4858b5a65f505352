// The play scene's texts as the SDL backend draws them at the 480 x 800
// reference size: every text fits its own box, and every button label leaves
// a margin on both sides of its button; so do the longest progress texts of
// the home screen and the map.
#include <gtest/gtest.h>

#include "booted_play.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "backends/sdl/sdl_backend.h"
#include "core/records.h"
#include "core/stored_keys.h"
#include "core/world_profile.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "platform/settings_store_keys.h"
#include "progress/player_utils.h"
#include "scenes/scenes.h"
#include "shell/game_services.h"

namespace {

// The share of a button's height kept clear between its label and each end:
// the plate is a pill whose round ends take about half its height.
constexpr float kLabelMargin = 0.3f;

TEST(LabelsFit, EveryTextFitsItsBoxAndButtonLabelsKeepAMargin) {
  struct Case {
    int mode, level;
    const char* scene;
  };
  for (const Case c : {Case{1, 1, "PlayScene"}, Case{10, 1, "PlayScene1"}, Case{0, 1, "PlayScene"}}) {
    SCOPED_TRACE(c.mode);
    // A new player's: the goal and first-time cards are filled in and measured too.
    sdltest::BootedPlay play(c.mode, c.level, c.scene, 3, false);
    ASSERT_TRUE(play.booted);
    eng::Engine& engine = play.engine;
    SdlBackend::Options o = sdltest::OffscreenOptions();
    SdlBackend backend(o);
    ASSERT_TRUE(backend.ok()) << backend.error();
    // Played until the texts hold what a player reads (the level, the goal, the seconds).
    for (int i = 0; i < 150; ++i) engine.Frame(backend);

    int labels = 0;
    for (const auto& owned : engine.entities()) {
      const eng::Entity& e = *owned;
      const eng::UIText* text = e.Get<eng::UIText>();
      if (!text || text->text.empty() || e.destroyed()) continue;
      const SDL_Point size = backend.TextSize(text->text, static_cast<int>(std::lround(text->fontSize)), text->outline);
      ASSERT_GT(size.x, 0) << "no font to measure with";
      const eng::Rect box = engine.CanvasRect(e);
      EXPECT_LE(static_cast<float>(size.x), box.w) << e.name() << " \"" << text->text << "\" overflows its box";
      const eng::Entity* parent = e.parent();
      if (!parent || !parent->Get<eng::UIButton>()) continue;
      ++labels;
      const eng::Rect button = engine.CanvasRect(*parent);
      EXPECT_LE(static_cast<float>(size.x) + 2 * kLabelMargin * button.h, button.w)
          << parent->name() << ": \"" << text->text << "\" is " << size.x << " px wide on a " << button.w
          << " px button";
    }
    EXPECT_GE(labels, 7) << "the pause, win and lose buttons were measured";
  }
}

// The longest texts the home screen's continue button and the map's top bar
// can hold (level 2000, 6000 stars) fit their boxes as drawn, at the
// reference size and on a tall phone.
TEST(LabelsFit, TheLongestProgressTextsFitOnTheHomeAndTheMap) {
  for (const int height : {800, 1040}) {
    SCOPED_TRACE(height);
    eng::SceneRegistry registry;
    scenes::RegisterAll(registry);
    GameServices services = GameServices::ForTests();
    eng::Engine engine(&registry, 1);
    engine.log().SetEcho(false);
    engine.resources().SetRoot(sdltest::GameAssets());
    services.ProvideTo(engine);
    std::vector<Player> all(PlayerUtils::kLevels);
    for (Player& p : all) p.Stars = 3;
    PlayerUtils(*services.settings, WorldProfile::Secondary()).Save(all);
    plat::WriteMark(*services.settings, KEY_FRISTTIME1, true);
    plat::WriteInt(*services.settings, KEY_LASTWORLD, 1);
    SdlBackend backend(sdltest::OffscreenOptions(480, height));
    ASSERT_TRUE(backend.ok()) << backend.error();

    auto measure = [&](std::vector<std::string> expected) {
      for (const auto& owned : engine.entities()) {
        const eng::Entity& e = *owned;
        const eng::UIText* text = e.Get<eng::UIText>();
        if (!text || text->text.empty() || e.destroyed() || !e.activeInHierarchy()) continue;
        std::erase(expected, text->text);
        const SDL_Point size = backend.TextSize(text->text, static_cast<int>(std::lround(text->fontSize)), text->outline);
        const eng::Rect box = engine.CanvasRect(e);
        EXPECT_LE(static_cast<float>(size.x), box.w) << e.name() << " \"" << text->text << "\" overflows its box";
        const eng::Entity* parent = e.parent();
        if (!parent || !parent->Get<eng::UIButton>()) continue;
        const eng::Rect button = engine.CanvasRect(*parent);
        EXPECT_LE(static_cast<float>(size.x) + 2 * kLabelMargin * button.h, button.w)
            << parent->name() << ": \"" << text->text << "\" is " << size.x << " px wide on a " << button.w
            << " px button";
      }
      EXPECT_TRUE(expected.empty()) << "not shown: " << (expected.empty() ? "" : expected.front());
    };

    ASSERT_TRUE(engine.Boot("HomeScene"));
    for (int i = 0; i < 5; ++i) engine.Frame(backend);
    measure({"PLAY LEVEL 2000", "WORLD 2"});
    engine.LoadScene("MapScene1");
    for (int i = 0; i < 180; ++i) engine.Frame(backend);
    measure({"LEVEL 2000 OF 2000", "6000", "WORLD 2"});
  }
}

}  // namespace
