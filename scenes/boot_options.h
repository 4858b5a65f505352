// The command-line options that the game's programs share (facet, facet-sim,
// facet-shots), each defined once: its name, its value, its check and its
// help. A program adds the ones it has; where the programs' defaults differ,
// the help tells the program's own: the target's value when the option is
// defined, or `byDefault` ("a fresh store in memory") where there is none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/command_line.h"
#include "scenes/boot_scene.h"

namespace scenes {

// The game's version (the project's), for --version.
std::string_view GameVersion();

// The longest run a command line may ask of the headless runner: a day of
// game time, long but sure to end (1e18 s would not).
constexpr double kMaxRunSeconds = 24 * 60 * 60;

// The default of the programs that find their data as an install does
// (platform/data_folder.h).
inline constexpr std::string_view kInstalledAssetsDefault =
    "$FACET_ASSETS, else ../share/facet beside the program,\nelse the source tree's assets for a build run in place";
eng::CommandOption AssetsOption(std::string& target,
                                std::string_view byDefault = "$FACET_ASSETS, else the source tree's assets");
eng::CommandOption PrefsOption(std::string& target, std::string_view byDefault);
eng::CommandOption SeedOption(std::optional<uint64_t>& target, std::string_view byDefault);
eng::CommandOption SeedOption(uint64_t& target);
// Any scene by name; `help` says what the program does with it.
eng::CommandOption SceneOption(std::optional<std::string>& target, std::string help);
eng::CommandOption SceneOption(std::string& target, std::string help);
// One of PlayModes().
eng::CommandOption ModeOption(BootOptions& target);
// From 1 up; whether the level exists is BootLevelProblem's to say.
eng::CommandOption LevelOption(BootOptions& target);
eng::CommandOption ScriptOption(std::string& target);
// With `boot`, a layout asks for a play scene, since it needs a board.
eng::CommandOption JewelsOption(std::string& target, BootOptions* boot = nullptr);
// Finite seconds from 0 to `maxSeconds`.
eng::CommandOption UntilOption(double& target, double maxSeconds = kMaxRunSeconds);

}  // namespace scenes
