/*
 * Holds the two worlds' lists in one object of the engine's run registry and fills a list from the
 * store on demand.
 */
#include "progress/world_lists.h"

#include <cstddef>

#include "progress/player_utils.h"
#include "progress/progress_prep.h"

namespace {
struct WorldLists {
  std::vector<Player> primary;
  std::vector<Player> secondary;
};
}  // namespace

std::vector<Player>& WorldList(eng::Engine& engine, const WorldProfile& world) {
  WorldLists& lists = engine.runRegistry().Get<WorldLists>();
  return world.secondary ? lists.secondary : lists.primary;
}

std::vector<Player>& LoadedWorldList(eng::Engine& engine, plat::SettingsStore& store, const WorldProfile& world) {
  std::vector<Player>& list = WorldList(engine, world);
  // The size doubles as the loaded mark: an empty or partial list is read again.
  if (list.size() != static_cast<std::size_t>(PlayerUtils::kLevels)) {
    // The same preparation the map does: a fresh store is seeded, a short text extended.
    PrepareProgressStore(store, world, engine.log());
    // Must follow the preparation, so that Load reads the seeded or extended text.
    list = PlayerUtils(store, world).Load(engine.log());
  }
  return list;
}
