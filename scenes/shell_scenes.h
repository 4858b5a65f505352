// The menu scenes: the start-up scene "LoadWaiting", the consent scene
// "PrivacyDemo" and the home scene "HomeScene", and the boot prelude that
// makes the controllers living for the whole run.
#pragma once

#include "engine/engine.h"
#include "engine/scene_registry.h"

namespace scenes {

// The three scenes and the boot prelude.
void RegisterShellScenes(eng::SceneRegistry& registry);

// The persistent controllers: both worlds' button controllers, music,
// sound and the advertising holder. Each scene that makes them again makes
// copies that remove themselves.
void BuildPersistentControllers(eng::Engine& e);

}  // namespace scenes
