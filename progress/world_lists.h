// The in-memory progress list of each world: 2000 records that the map scene
// fills and that the win screen and the skip-level reward change and save.
#pragma once

#include <vector>

#include "core/records.h"
#include "core/world_profile.h"
#include "engine/engine.h"
#include "platform/settings_store.h"

// The list of a world (its MyData), kept by the engine across scene loads;
// empty until something loads it.
std::vector<Player>& WorldList(eng::Engine& engine, const WorldProfile& world);

// The same list, loaded from the store first when it does not hold all 2000
// records (a play scene started without its map), so that a save never
// writes an empty or partial list.
std::vector<Player>& LoadedWorldList(eng::Engine& engine, plat::SettingsStore& store, const WorldProfile& world);

// The highest level of the list that is not locked (1 to 2000); 0 when every
// one is.
int HighestOpenLevel(const std::vector<Player>& list);
// The stars of every level of the list, each counted as 0 to 3.
int TotalStars(const std::vector<Player>& list);

// The world's highest open level as the home screen tells it: a world never
// opened starts at level 1 and is not seeded here (its first map does that,
// and resets the rate mark); otherwise the world's list, loaded as a play
// scene would when it is not in memory.
int HighestOpenLevelOf(eng::Engine& engine, plat::SettingsStore& store, const WorldProfile& world);
