// Every scene of the game, assembled in code, by name.
#pragma once

#include "engine/scene_registry.h"

namespace scenes {

void RegisterAll(eng::SceneRegistry& registry);

// The scene that the game opens with.
constexpr const char* kFirstScene = "PlayScene";

}  // namespace scenes
