// The play state: carries the chosen level (or the classic settings) from the
// menus into the play scene and holds the running score.
#pragma once

#include "core/play_state.h"
#include "core/records.h"
#include "core/world_profile.h"
#include "engine/component.h"
#include "engine/instance.h"
#include "engine/ui.h"

class PLayerInfo : public eng::BehaviourOf<PLayerInfo> {
 public:
  // Required: every play scene has one.
  static constexpr eng::SceneInstance<PLayerInfo> Info{"PLayerInfo.Info"};
  // The play state, kept by the engine across scene loads. MapPlayer is the
  // record of the level being played; the win screen writes it back into
  // the world's list before saving, so a copy carries the changes.
  static Player& MapPlayer(eng::Engine& engine) { return State(engine).MapPlayer; }
  static unsigned char& MODE(eng::Engine& engine) { return State(engine).MODE; }
  static int& BACKGROUND(eng::Engine& engine) { return State(engine).BACKGROUND; }
  static PlayState& State(eng::Engine& engine);

  int Score = 0;
  eng::Ref<eng::UIText> textlv;

  // The profile in force and whether this is a level game of it.
  static const WorldProfile& Profile(eng::Engine& engine) { return WorldProfile::ForMode(MODE(engine)); }
  static bool IsLevelGame(eng::Engine& engine) { return Profile(engine).IsLevelGame(MODE(engine)); }

  void Awake() override;
  void Start() override;
  std::string_view TypeName() const override { return "PLayerInfo"; }
  void Describe(eng::FieldVisitor& out) const override;
};
