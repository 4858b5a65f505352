// The play scene of a world (the primary world's also hosts classic play).
#pragma once

#include "engine/engine.h"

namespace scenes {

void BuildPlayScene(eng::Engine& engine, bool secondary);

}  // namespace scenes
