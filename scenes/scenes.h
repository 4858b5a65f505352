// Every scene of the game, assembled in code, by name.
#pragma once

#include "engine/scene_registry.h"

namespace scenes {

void RegisterAll(eng::SceneRegistry& registry);

}  // namespace scenes
