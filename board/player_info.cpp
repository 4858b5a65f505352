/*
 * Prepares the play scene from the play state, which lives in the engine's run registry and so
 * outlasts this component. Awake publishes the instance and takes over the level's background;
 * Start then resets the score, fills the displays and records the level reached.
 */
#include "board/player_info.h"

#include <string>

#include "core/stored_keys.h"
#include "engine/engine.h"
#include "engine/field_visitor.h"
#include "flow/effect_spawner.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"

PlayState& PLayerInfo::State(eng::Engine& engine) { return engine.runRegistry().Get<PlayState>(); }

void PLayerInfo::Awake() {
  Info.Register(engine(), this);
  BACKGROUND(engine()) = MapPlayer(engine()).Background;
}

void PLayerInfo::Start() {
  // The local name hides the static function, hence the qualified call.
  const Player& MapPlayer = PLayerInfo::MapPlayer(engine());
  Score = 0;
  // The display, the label and the settings store are each optional; a scene without one skips
  // that step.
  if (EffectSpawner* fx = EffectSpawner::effect.find(engine())) {
    fx->SetLevel(MapPlayer.Level);
    fx->SetBest(MapPlayer.HightScore);
    fx->SetScore(Score);
  }
  if (textlv) textlv->text = "LEVEL " + std::to_string(MapPlayer.Level);
  if (auto* settings = engine().FindService<plat::SettingsStore>()) {
    // The stored level never drops: with 12 stored, starting level 5 writes nothing, while level
    // 13 raises it.
    if (plat::ReadInt(*settings, KEY_MAX_LEVEL) <= MapPlayer.Level)
      plat::WriteInt(*settings, KEY_MAX_LEVEL, MapPlayer.Level);
  }
}

void PLayerInfo::Describe(eng::FieldVisitor& out) const {
  const PlayState& state = State(engine());
  const Player& MapPlayer = state.MapPlayer;
  out.Field("MODE", static_cast<int>(state.MODE));
  out.Field("BACKGROUND", state.BACKGROUND);
  out.Field("Score", Score);
  out.Field("MapPlayer.Level", MapPlayer.Level);
  out.Field("MapPlayer.Name", MapPlayer.Name);
  out.Field("MapPlayer.Locked", MapPlayer.Locked);
  out.Field("MapPlayer.Stars", MapPlayer.Stars);
  out.Field("MapPlayer.HightScore", MapPlayer.HightScore);
  out.Field("MapPlayer.Background", MapPlayer.Background);
}
