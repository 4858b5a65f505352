// The play state: the choice a menu hands to the play scene (the level's
// record, the mode, the background). One per engine, in its run registry,
// so it survives scene loads; reached through PLayerInfo::MapPlayer(engine),
// MODE(engine) and BACKGROUND(engine).
#pragma once

#include "core/records.h"

struct PlayState {
  Player MapPlayer;
  unsigned char MODE = 1;
  int BACKGROUND = 0;
};
