// Reader and writer of one world's progress text: 2000 records, each written
// as "Locked,Stars,HightScore,Background," with nothing between records.
// Make a new one for every save and every load.
#pragma once

#include <cstddef>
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
  // The fields split off: 2000 records and a few that damaged records may have added.
  static constexpr std::size_t kFieldsRead = std::size_t{kLevels} * 4 + 64;

  PlayerUtils(plat::SettingsStore& store, const WorldProfile& world);

  const eng::StoredKey& KEY_DATA;  // the world's entry of core/stored_keys.h
  std::string data;  // what Save has written so far
  std::vector<std::string_view> dataSplit;  // the fields Load read, views of its own copy of the text
  Player p;

  // Replaces the stored text with the records of the list, in order.
  void Save(const std::vector<Player>& list);

  // Exactly 2000 records. A stored text that cannot be read in full is kept
  // as the newest damaged copy of KEY_DATA, repaired, written back and
  // reported in one line of `log`: the reader finds its step again after a
  // damaged record, so a lost or added comma costs that record (at most its
  // neighbour too); a damaged record comes from the store's backup when it
  // has one, else takes its default. When the store itself is damaged, a
  // record out of range also comes from the backup. Otherwise stars and
  // backgrounds outside 0-3 and scores below 0 or past the int range are
  // clamped. Fields past kFieldsRead are never split off.
  std::vector<Player> Load(eng::Log& log);

  // True when the text's first record reads: it holds a player's progress.
  static bool ReadsAsProgress(std::string_view text);

 private:
  plat::SettingsStore& store_;
  std::string loaded_;  // the text Load read: the store's may be repaired under it
};
