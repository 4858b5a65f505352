// Reader and writer of one world's progress text: 2000 records, each written
// as "Locked,Stars,HightScore,Background," with nothing between records.
// Make a new one for every save and every load.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "core/world_profile.h"
#include "engine/log.h"
#include "platform/settings_store.h"

class PlayerUtils {
 public:
  static constexpr int kLevels = 2000;

  PlayerUtils(plat::SettingsStore& store, const WorldProfile& world);

  const eng::StoredKey& KEY_DATA;  // the world's entry of core/stored_keys.h
  std::string data;  // what Save has written so far
  std::vector<std::string> dataSplit;
  Player p;

  // Replaces the stored text with the records of the list, in order.
  void Save(const std::vector<Player>& list);

  // Exactly 2000 records. A stored text that cannot be read in full is kept
  // as the newest damaged copy of KEY_DATA, repaired (every readable record
  // survives, the rest take their defaults), written back and reported in one
  // line of `log`. Stars and backgrounds outside 0-3 and scores below 0 or past
  // the int range are clamped the same way. Fields past the 8000th are never
  // split off, whatever the text's length.
  std::vector<Player> Load(eng::Log& log);

  // True when the text's first record reads: it holds a player's progress.
  static bool ReadsAsProgress(std::string_view text);

 private:
  plat::SettingsStore& store_;
};
