/*
 * Bundles the platform services of a run, hands them to the engine, and can set up the play state
 * without going through the menus.
 */
#include "shell/game_services.h"

#include <algorithm>

#include "board/player_info.h"
#include "core/stored_keys.h"
#include "platform/settings_store_keys.h"
#include "progress/world_lists.h"

GameServices GameServices::ForTests() {
  GameServices s;
  s.settings = std::make_unique<plat::SettingsStore>();
  s.ads = std::make_unique<plat::RecordingAdvertising>();
  s.url = std::make_unique<plat::RecordingUrlOpener>();
  s.audio = std::make_unique<plat::SilentAudioOut>();
  return s;
}

// The engine receives raw pointers while ownership stays here, so this object must outlive their
// use and stay at its address, as `platform` is a direct member. Empty services are skipped.
void GameServices::ProvideTo(eng::Engine& engine) {
  if (settings) {
    settings->SetLog(&engine.log());
    engine.Provide<plat::SettingsStore>(settings.get());
  }
  if (ads) engine.Provide<plat::Advertising>(ads.get());
  if (url) engine.Provide<plat::UrlOpener>(url.get());
  if (audio) engine.Provide<plat::AudioOut>(audio.get());
  engine.Provide<plat::PlatformFacts>(&platform);
}

void PreparePlayState(eng::Engine& engine, int mode, int level, plat::SettingsStore& settings) {
  // Set first, because the level-game test and the profile lookup below depend on the engine's
  // current mode.
  PLayerInfo::MODE(engine) = static_cast<unsigned char>(mode);
  if (!PLayerInfo::IsLevelGame(engine)) {
    Player p;
    p.Level = std::max(1, level);
    p.HightScore = plat::ReadInt(settings, KEY_CLASSIC_HISCORE);
    PLayerInfo::MapPlayer(engine) = p;
    return;
  }
  std::vector<Player>& list = LoadedWorldList(engine, settings, PLayerInfo::Profile(engine));
  // Levels count from 1 and the list from 0: with 50 records, level 0 gives index 0 and level 80
  // gives index 49.
  const int index = std::clamp(level, 1, static_cast<int>(list.size())) - 1;
  PLayerInfo::MapPlayer(engine) = list[static_cast<size_t>(index)];
}
