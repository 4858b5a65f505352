// The platform services one run of the game uses, provided to the engine so
// behaviours can reach them through Engine::Service<T>().
#pragma once

#include <memory>
#include <string>

#include "engine/engine.h"
#include "platform/advertising.h"
#include "platform/audio_out.h"
#include "platform/platform_facts.h"
#include "platform/settings_store.h"
#include "platform/url_opener.h"

struct GameServices {
  std::unique_ptr<plat::SettingsStore> settings;
  std::unique_ptr<plat::Advertising> ads;
  std::unique_ptr<plat::UrlOpener> url;
  std::unique_ptr<plat::AudioOut> audio;
  plat::PlatformFacts platform;

  // Memory-only settings, recording ads and URL opener, silent audio.
  static GameServices ForTests();
  // Also makes the engine's log the one the settings store tells.
  void ProvideTo(eng::Engine& engine);
};

// Fills the play state for a play scene started directly (the runner's
// --mode/--level, or ./play): mode 0 classic, 1 or 10 a level of that world.
void PreparePlayState(eng::Engine& engine, int mode, int level, plat::SettingsStore& settings);
