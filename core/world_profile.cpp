/*
 * Holds one constant profile per world, built on first use, and picks by mode: 10 gives the
 * secondary, any other value the primary.
 */
#include "core/world_profile.h"

#include "core/stored_keys.h"

const WorldProfile& WorldProfile::Primary() {
  // Values follow the field order of the struct. The leading :: reaches the global keys, which the
  // members of the same name would hide.
  static const WorldProfile p{1,         "MapScene",      "PlayScene",     "Maps/", ::KEY_DATA,  ::KEY_FRISTTIME,
                              ::KEY_LASTPOS, ::KEY_LASTPOSX, "JewelStar", 250.0f,  33834.01f, false};
  return p;
}

const WorldProfile& WorldProfile::Secondary() {
  static const WorldProfile p{10,         "MapScene1",      "PlayScene1",     "Maps1/", ::KEY_DATA1, ::KEY_FRISTTIME1,
                              ::KEY_LASTPOS1, ::KEY_LASTPOSX1, "JewelStar1", 300.0f,   33834.5f,  true};
  return p;
}

const WorldProfile& WorldProfile::ForMode(int mode) { return mode == 10 ? Secondary() : Primary(); }
