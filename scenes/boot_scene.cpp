#include "scenes/boot_scene.h"

#include "core/world_profile.h"

namespace scenes {
namespace {

bool IsPlayScene(const std::string& name) {
  return name == WorldProfile::Primary().PlaySceneName || name == WorldProfile::Secondary().PlaySceneName;
}

}  // namespace

BootPlan PlanBoot(const eng::SceneRegistry& registry, const BootOptions& options) {
  BootPlan plan;
  plan.level = options.level.value_or(1);
  const bool wantsGame = options.mode || options.level || options.jewels;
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
  plan.mode = options.mode.value_or(sceneMode);
  return plan;
}

}  // namespace scenes
