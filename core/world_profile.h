// The constants that differ between the two worlds. Mode 0 (classic) and 1
// use the primary world, 10 the secondary world.
#pragma once

#include <string_view>

#include "engine/stored_key.h"

struct WorldProfile {
  unsigned char LevelMode;
  std::string_view MapSceneName;
  std::string_view PlaySceneName;
  std::string_view MapFolder;
  const eng::StoredKey& KEY_DATA;  // entries of core/stored_keys.h
  const eng::StoredKey& KEY_FRISTTIME;
  const eng::StoredKey& KEY_LASTPOS;  // the remembered map position: y
  const eng::StoredKey& KEY_LASTPOSX;  // and x
  std::string_view StarName;
  float DefaultGameTime;
  float MapScrollOrigin;
  bool secondary;

  // The level file of classic play, in the primary world's folder.
  static constexpr std::string_view kClassicMapName = "classic";

  static const WorldProfile& Primary();
  static const WorldProfile& Secondary();
  // The profile in force for a play-state mode.
  static const WorldProfile& ForMode(int mode);
  // True when the mode plays a level game of this profile's world.
  bool IsLevelGame(int mode) const { return mode == LevelMode; }
};
