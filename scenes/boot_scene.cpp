/*
 * Turns the command-line options into a boot plan and checks that a planned play scene can be
 * played. PlanBoot picks the scene first, then takes the play state from the scene's name and the
 * mode from the option or, without one, from the scene. BootLevelProblem works on the finished
 * plan, checks the level number before it reads the level file, and returns the first problem
 * found.
 */
#include "scenes/boot_scene.h"

#include <algorithm>
#include <cassert>
#include <climits>

#include "board/grib_manager.h"
#include "core/world_profile.h"
#include "flow/timer.h"
#include "progress/player_utils.h"

namespace scenes {
namespace {

bool IsPlayScene(const std::string& name) {
  return name == WorldProfile::Primary().PlaySceneName || name == WorldProfile::Secondary().PlaySceneName;
}

}  // namespace

std::array<int, 3> PlayModes() {
  return {kClassicMode, WorldProfile::Primary().LevelMode, WorldProfile::Secondary().LevelMode};
}

BootPlan PlanBoot(const eng::SceneRegistry& registry, const BootOptions& options) {
  // Used only by the assert, which NDEBUG removes; the attribute keeps that build free of an
  // unused-variable warning.
  [[maybe_unused]] const std::array<int, 3> modes = PlayModes();
  assert((!options.mode || std::find(modes.begin(), modes.end(), *options.mode) != modes.end()) &&
         "PlanBoot: the mode is none of PlayModes()");
  BootPlan plan;
  plan.level = options.level.value_or(kDefaultLevel);
  // What counts is that an option was given, not its value: --level 1 and --mode 0 ask for a game
  // too.
  const bool wantsGame = options.mode || options.level || options.jewels;
  // A named scene wins over the options that ask for a game; those still set the plan's level and
  // mode.
  if (options.scene) {
    plan.scene = *options.scene;
  } else if (wantsGame || !registry.Find(kStartScene)) {
    // Without the start-up scene registered, ./play opens a level as it did
    // before there was one.
    plan.scene = WorldProfile::ForMode(options.mode.value_or(1)).PlaySceneName;
  } else {
    plan.scene = kStartScene;
  }
  plan.playState = IsPlayScene(plan.scene);
  // A play scene named alone plays its own world.
  const int sceneMode = plan.scene == WorldProfile::Secondary().PlaySceneName ? WorldProfile::Secondary().LevelMode
                                                                               : WorldProfile::Primary().LevelMode;
  // The second world's play scene named without --mode gives mode 10, and a scene that is no play
  // scene gets mode 1. A given mode is kept whatever the scene.
  plan.mode = options.mode.value_or(sceneMode);
  return plan;
}

std::string BootLevelProblem(const BootPlan& plan, const eng::Resources& assets) {
  if (!plan.playState) return {};
  const WorldProfile& world = WorldProfile::ForMode(plan.mode);
  const bool levelGame = world.IsLevelGame(plan.mode);
  const std::string level = std::to_string(plan.level);
  if (levelGame && plan.level > PlayerUtils::kLevels)
    return "level " + level + " does not exist: the " + (world.secondary ? "second" : "first") +
           " world has levels 1 to " + std::to_string(PlayerUtils::kLevels);
  // The classic target, level x 5000, must stay a whole number of points.
  constexpr int kLastClassicLevel = INT_MAX / Timer::ClassicBaseScore;
  // At 5000 points a level the last one is 429496, with a target of 2147480000; the next would
  // pass INT_MAX.
  if (!levelGame && plan.level > kLastClassicLevel)
    return "classic level " + level + " does not exist: classic play goes up to level " +
           std::to_string(kLastClassicLevel);
  // A record's level file is named after its number (PlayerUtils).
  std::string error;
  // Classic play reads the same map at every level, so its level number matters only to the check
  // above.
  const std::string mapName = levelGame ? level : std::string(WorldProfile::kClassicMapName);
  if (!GribManager::ReadLevelFile(assets, world.MapFolder, mapName, error))
    return (levelGame ? "level " + level + " cannot be played: " : std::string("classic play cannot start: ")) + error;
  return {};
}

}  // namespace scenes
