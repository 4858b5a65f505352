// The play state: carries the chosen level (or the classic settings) from the
// menus into the play scene and holds the running score.
#pragma once

#include "core/records.h"
#include "core/world_profile.h"
#include "engine/component.h"
#include "engine/ui.h"

class PLayerInfo : public eng::BehaviourOf<PLayerInfo> {
 public:
  static inline eng::Ref<PLayerInfo> Info;
  // The record of the level being played. The win screen writes it back into
  // the world's list before saving, so a copy carries the changes.
  static inline Player MapPlayer;
  static inline unsigned char MODE = 1;
  static inline int BACKGROUND = 0;
  static constexpr const char* KEY_CLASSIC_HISCORE = "classichightscore";

  int Score = 0;
  eng::Ref<eng::UIText> textlv;

  // The profile in force and whether this is a level game of it.
  static const WorldProfile& Profile() { return WorldProfile::ForMode(MODE); }
  static bool IsLevelGame() { return Profile().IsLevelGame(MODE); }

  void Awake() override;
  void Start() override;
  std::string_view TypeName() const override { return "PLayerInfo"; }
  void Describe(eng::FieldVisitor& out) const override;
};
