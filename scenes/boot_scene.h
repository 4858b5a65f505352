// Which scene a main boots, from its command line. With no option that asks
// for a game, the start-up scene; with --mode, --level or --jewels, a play
// scene as those options say; --scene names any scene. The persistent
// controllers come first in every case, from the registry's boot prelude.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/resources.h"
#include "engine/scene_registry.h"

namespace scenes {

// The first scene of the game, which no operation loads by name.
constexpr const char* kStartScene = "LoadWaiting";

struct BootOptions {
  std::optional<std::string> scene;  // --scene
  std::optional<int> mode;           // --mode: 0, 1 or 10
  std::optional<int> level;          // --level
  bool jewels = false;               // --jewels: a layout needs a board
};

struct BootPlan {
  std::string scene;
  // A play scene needs the play state filled (PreparePlayState) before it
  // is built.
  bool playState = false;
  int mode = 1;
  int level = 1;
};

BootPlan PlanBoot(const eng::SceneRegistry& registry, const BootOptions& options);

// Why the planned play scene cannot be played (a level past the last one, a
// level file missing or damaged in `assets`), as a sentence for the user;
// empty when it can. Asked before the window opens.
std::string BootLevelProblem(const BootPlan& plan, const eng::Resources& assets);

// The command as the user typed it (argv[0] without its folder), for usage
// lines and messages; `fallback` when there is none.
std::string ProgramName(const char* argv0, std::string_view fallback);

}  // namespace scenes
