/*
 * Registers the shell, map and play scenes by name; both play entries call BuildPlayScene and
 * differ only in the secondary flag.
 */
#include "scenes/scenes.h"

#include "scenes/map_scene.h"
#include "scenes/play_scene.h"
#include "scenes/shell_scenes.h"

namespace scenes {

void RegisterAll(eng::SceneRegistry& registry) {
  RegisterShellScenes(registry);
  RegisterMapScenes(registry);
  registry.Add("PlayScene", [](eng::Engine& e) { BuildPlayScene(e, false); });
  registry.Add("PlayScene1", [](eng::Engine& e) { BuildPlayScene(e, true); });
}

}  // namespace scenes
