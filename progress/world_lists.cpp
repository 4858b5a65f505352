#include "progress/world_lists.h"

#include <cstddef>

#include "progress/player_utils.h"
#include "progress/progress_prep.h"

std::vector<Player>& WorldList(const WorldProfile& world) {
  static std::vector<Player> primary;
  static std::vector<Player> secondary;
  return world.secondary ? secondary : primary;
}

std::vector<Player>& LoadedWorldList(plat::SettingsStore& store, const WorldProfile& world) {
  std::vector<Player>& list = WorldList(world);
  if (list.size() != static_cast<std::size_t>(PlayerUtils::kLevels)) {
    // The same preparation the map does: a fresh store is seeded, a short text extended.
    PrepareProgressStore(store, world);
    list = PlayerUtils(store, world).Load();
  }
  return list;
}
