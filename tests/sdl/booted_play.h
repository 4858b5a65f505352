// A real play scene booted in an engine of its own, and the offscreen SDL
// backend options the drawing tests use to show it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "backends/sdl/sdl_backend.h"
#include "engine/engine.h"
#include "engine/scene_registry.h"
#include "flow/tutorial.h"
#include "scenes/scenes.h"
#include "sdl_test_support.h"
#include "shell/game_services.h"

namespace sdltest {

// $FACET_ASSETS when set, else the source tree's assets.
inline std::string GameAssets() {
  const char* env = std::getenv("FACET_ASSETS");
  return env ? env : std::string(FACET_SOURCE_DIR) + "/assets";
}

struct BootedPlay {
  // cardsSeen: a player who has seen every first-time card and caption.
  BootedPlay(int mode, int level, const char* scene, uint64_t seed, bool cardsSeen = true) : engine(&registry, seed) {
    scenes::RegisterAll(registry);
    if (cardsSeen) Tutorial::MarkEverythingSeen(*services.settings);
    engine.log().SetEcho(false);
    engine.resources().SetRoot(GameAssets());
    services.ProvideTo(engine);
    PreparePlayState(engine, mode, level, *services.settings);
    booted = engine.Boot(scene);
  }
  BootedPlay(const BootedPlay&) = delete;
  BootedPlay& operator=(const BootedPlay&) = delete;

  eng::SceneRegistry registry;
  GameServices services = GameServices::ForTests();
  eng::Engine engine;
  bool booted = false;
};

// Passes frames to an SDL backend and keeps the last draw list.
class Recorder final : public eng::Backend {
 public:
  explicit Recorder(SdlBackend& inner) : inner_(inner) {}
  void PollInput(eng::InputState& input) override { inner_.PollInput(input); }
  double FrameDelta() override { return inner_.FrameDelta(); }
  void Render(const eng::DrawList& list, bool changed) override {
    last = list;
    inner_.Render(list, changed);
  }
  eng::DrawList last;

 private:
  SdlBackend& inner_;
};

// Drawn into memory at a fixed 1/60 s step, so frames repeat exactly.
inline SdlBackend::Options OffscreenOptions(int width = 480, int height = 800) {
  SdlBackend::Options o;
  o.assetsDir = GameAssets();
  o.fontFile = sdltest::FontFile();
  o.offscreenSurface = true;
  o.fixedStep = 1.0 / 60;
  o.width = width;
  o.height = height;
  return o;
}

}  // namespace sdltest
