// The state of a headless run as one JSON document: the scene, the clock,
// whether the game asked to quit, the entity tree, every named controller's
// fields, the settings, the log and the advertising calls. The format is described in docs/headless.md.
#pragma once

#include <string>

namespace eng {
class Engine;
}
namespace plat {
class SettingsStore;
class RecordingAdvertising;
}  // namespace plat

// `settings` and `ads` may be null; their sections are then empty.
std::string DumpJson(const eng::Engine& engine, const plat::SettingsStore* settings,
                     const plat::RecordingAdvertising* ads);
