// Which scene a main boots, from its command line. With no option that asks
// for a game, the start-up scene; with --mode, --level or --jewels, a play
// scene as those options say; --scene names any scene. The persistent
// controllers come first in every case, from the registry's boot prelude.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/resources.h"
#include "engine/scene_registry.h"

namespace scenes {

// The first scene of the game, which no operation loads by name.
constexpr const char* kStartScene = "LoadWaiting";

// The modes a boot can ask for: classic play, then each world's level games
// (0, 1 and 10).
constexpr int kClassicMode = 0;
std::array<int, 3> PlayModes();

// The level a play scene opens when none is asked for.
constexpr int kDefaultLevel = 1;

struct BootOptions {
  std::optional<std::string> scene;  // --scene
  std::optional<int> mode;           // --mode: one of PlayModes()
  std::optional<int> level;          // --level
  bool jewels = false;               // --jewels: a layout needs a board
};

struct BootPlan {
  std::string scene;
  // A play scene needs the play state filled (PreparePlayState) before it
  // is built.
  bool playState = false;
  int mode = 1;
  int level = kDefaultLevel;
};

// `options.mode`, when given, is one of PlayModes().
BootPlan PlanBoot(const eng::SceneRegistry& registry, const BootOptions& options);

// Why the planned play scene cannot be played (a level past the last one, a
// level file missing or damaged in `assets`), as a sentence for the user;
// empty when it can. Asked before the window opens.
std::string BootLevelProblem(const BootPlan& plan, const eng::Resources& assets);

}  // namespace scenes
