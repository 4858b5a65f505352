// What a map scene does to its world's progress store before it loads the
// records: seed it on the first opening, extend a text that is too short.
#pragma once

#include "core/world_profile.h"
#include "engine/log.h"
#include "platform/settings_store.h"

// Each repair is told in one line of `log`.
void PrepareProgressStore(plat::SettingsStore& store, const WorldProfile& world, eng::Log& log);
