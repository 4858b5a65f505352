/*
 * Keeps one progress list for each world in the engine's run registry, and answers questions about
 * them. A list that does not hold exactly kLevels records counts as not loaded, and
 * LoadedWorldList then prepares the store and reads it. Callers get a reference to the shared list
 * itself, so a change made by one is seen by the next.
 */
#include "progress/world_lists.h"

#include <algorithm>
#include <cstddef>

#include "platform/settings_store_keys.h"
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
  if (list.size() != static_cast<std::size_t>(PlayerUtils::kLevels)) {
    // The same preparation the map does: a fresh store is seeded, a short text extended.
    PrepareProgressStore(store, world, engine.log());
    list = PlayerUtils(store, world).Load(engine.log());
  }
  return list;
}

int HighestOpenLevel(const std::vector<Player>& list) {
  // Searches from the end, so locked levels in between do not matter: with 1, 2 and 7 open the
  // answer is 7.
  for (std::size_t i = list.size(); i > 0; --i)
    if (!list[i - 1].Locked) return static_cast<int>(i);
  return 0;
}

int TotalStars(const std::vector<Player>& list) {
  int total = 0;
  for (const Player& p : list) total += std::clamp(p.Stars, 0, 3);
  return total;
}

int HighestOpenLevelOf(eng::Engine& engine, plat::SettingsStore& store, const WorldProfile& world) {
  const std::vector<Player>& list = WorldList(engine, world);
  if (list.size() == static_cast<std::size_t>(PlayerUtils::kLevels)) return HighestOpenLevel(list);
  const std::string* text = plat::FindText(store, world.KEY_DATA);
  // Either sign of earlier play is enough, a set mark or a text that reads although its mark is
  // lost. This must come before LoadedWorldList, which would seed an untouched store.
  if (!plat::ReadMark(store, world.KEY_FRISTTIME) && !(text && PlayerUtils::ReadsAsProgress(*text))) return 1;
  return HighestOpenLevel(LoadedWorldList(engine, store, world));
}
