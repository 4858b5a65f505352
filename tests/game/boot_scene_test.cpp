/*
 * Runs PlanBoot over a table of command-line options and compares the plan with the one expected.
 * Every row gets its own registry holding PlayScene and, if the row asks for it, the start scene,
 * so no row depends on an earlier one.
 */
#include "scenes/boot_scene.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/scene_registry.h"

namespace {

struct BootCase {
  const char* name;
  scenes::BootOptions options;
  // When false, kStartScene is left unregistered, and a boot without options must fall back to
  // PlayScene.
  bool startSceneExists;
  scenes::BootPlan want;
};

TEST(PlanBoot, StartUpSceneUnlessTheCommandLineAsksForAGameOrAScene) {
  const BootCase cases[] = {
      {"no options", {}, true, {"LoadWaiting", false, 1, 1}},
      {"no options before the start-up scene exists", {}, false, {"PlayScene", true, 1, 1}},
      {"a mode", {std::nullopt, 10, std::nullopt, false}, true, {"PlayScene1", true, 10, 1}},
      {"classic", {std::nullopt, 0, std::nullopt, false}, true, {"PlayScene", true, 0, 1}},
      {"a level", {std::nullopt, std::nullopt, 7, false}, true, {"PlayScene", true, 1, 7}},
      {"a jewel layout", {std::nullopt, std::nullopt, std::nullopt, true}, true, {"PlayScene", true, 1, 1}},
      {"the second world's play scene by name", {"PlayScene1", std::nullopt, 3, false}, true,
       {"PlayScene1", true, 10, 3}},
      {"a menu scene by name", {"HomeScene", 10, std::nullopt, false}, true, {"HomeScene", false, 10, 1}},
      {"a scene that does not exist", {"Nowhere", std::nullopt, std::nullopt, false}, true,
       {"Nowhere", false, 1, 1}},
  };
  for (const BootCase& c : cases) {
    eng::SceneRegistry registry;
    registry.Add("PlayScene", [](eng::Engine&) {});
    if (c.startSceneExists) registry.Add(scenes::kStartScene, [](eng::Engine&) {});
    const scenes::BootPlan plan = scenes::PlanBoot(registry, c.options);
    EXPECT_EQ(plan.scene, c.want.scene) << c.name;
    EXPECT_EQ(plan.playState, c.want.playState) << c.name;
    // Mode and level are compared only when the plan leads to play. The 10 in the HomeScene row,
    // for example, is never checked.
    if (plan.playState) {
      EXPECT_EQ(plan.mode, c.want.mode) << c.name;
      EXPECT_EQ(plan.level, c.want.level) << c.name;
    }
  }
}

}  // namespace
