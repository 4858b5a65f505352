#include "shell/game_services.h"

#include <algorithm>

#include "core/player_info.h"
#include "progress/map_state.h"
#include "progress/world_lists.h"

GameServices GameServices::ForTests() {
  GameServices s;
  s.settings = std::make_unique<plat::SettingsStore>();
  s.ads = std::make_unique<plat::RecordingAdvertising>();
  s.url = std::make_unique<plat::RecordingUrlOpener>();
  s.audio = std::make_unique<plat::SilentAudioOut>();
  return s;
}

void GameServices::ProvideTo(eng::Engine& engine) {
  if (settings) engine.Provide<plat::SettingsStore>(settings.get());
  if (ads) engine.Provide<plat::Advertising>(ads.get());
  if (url) engine.Provide<plat::UrlOpener>(url.get());
  if (audio) engine.Provide<plat::AudioOut>(audio.get());
}

void PreparePlayState(int mode, int level, plat::SettingsStore& settings) {
  PLayerInfo::MODE = static_cast<unsigned char>(mode);
  if (!PLayerInfo::IsLevelGame()) {
    Player p;
    p.Level = std::max(1, level);
    p.HightScore = settings.GetInt(PLayerInfo::KEY_CLASSIC_HISCORE, 0);
    PLayerInfo::MapPlayer = p;
    return;
  }
  std::vector<Player>& list = LoadedWorldList(settings, PLayerInfo::Profile());
  const int index = std::clamp(level, 1, static_cast<int>(list.size())) - 1;
  PLayerInfo::MapPlayer = list[static_cast<size_t>(index)];
}

void ResetSessionState() {
  WorldList(WorldProfile::Primary()).clear();
  WorldList(WorldProfile::Secondary()).clear();
  MapState::StarPointMoveIndex = 0;
  PLayerInfo::MapPlayer = Player{};
  PLayerInfo::MODE = 1;
  PLayerInfo::BACKGROUND = 0;
}
