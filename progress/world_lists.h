// The in-memory progress list of each world: 2000 records that the map scene
// fills and that the win screen and the skip-level reward change and save.
#pragma once

#include <vector>

#include "core/records.h"
#include "core/world_profile.h"
#include "platform/settings_store.h"

// The class-wide list of a world; empty until something loads it.
std::vector<Player>& WorldList(const WorldProfile& world);

// The same list, loaded from the store first when it does not hold all 2000
// records (a play scene started without its map), so that a save never
// writes an empty or partial list.
std::vector<Player>& LoadedWorldList(plat::SettingsStore& store, const WorldProfile& world);
