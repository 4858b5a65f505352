// Progress texts: the map's preparation and Load always give 2000 records
// that the map can index, and a repaired text reads back clean.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/world_profile.h"
#include "engine/log.h"
#include "fuzz/fuzz_check.h"
#include "platform/settings_store.h"
#include "progress/player_utils.h"
#include "progress/progress_prep.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eng::Log log;
  log.SetEcho(false);
  const std::string text(reinterpret_cast<const char*>(data), size);
  const WorldProfile& world = WorldProfile::Primary();
  for (const bool marked : {false, true}) {
    log.Clear();
    plat::SettingsStore store;
    store.SetString(world.KEY_DATA.name, text);
    if (marked) store.SetInt(world.KEY_FRISTTIME.name, 1);
    PrepareProgressStore(store, world, log);
    const std::vector<Player> list = PlayerUtils(store, world).Load(log);
    FUZZ_CHECK(list.size() == 2000);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Player& p = list[i];
      FUZZ_CHECK(p.Level == static_cast<int>(i) + 1);
      FUZZ_CHECK(p.Stars >= 0 && p.Stars <= 3);
      FUZZ_CHECK(p.Background >= 0 && p.Background <= 3);
      FUZZ_CHECK(p.HightScore >= 0);
    }
    FUZZ_CHECK(!list[0].Locked || store.HasKey(plat::SettingsStore::DamagedKey(world.KEY_DATA.name, 0)) ||
               PlayerUtils::ReadsAsProgress(text));
    // What Load wrote back (if anything) is read as the same records, silently.
    log.Clear();
    FUZZ_CHECK(PlayerUtils(store, world).Load(log) == list);
    FUZZ_CHECK(log.lines().empty());
  }
  return 0;
}
