// The game's sounds, synthesized at start-up: no recorded audio ships with it.
#pragma once

#include <vector>

#include "platform/audio_out.h"
#include "platform/sound_effects.h"

namespace plat {

// Short effects, peaking near -6 dBFS so several can overlap without clipping,
// in the order and with the names of SoundEffect (platform/sound_effects.h).
std::vector<AudioClip> SynthesizeEffects();

// Background loops, peaking near -12 dBFS, silent at both ends so they repeat
// without a seam. 0 "MenuMusic" (calm), 1 "PlayMusic" (livelier).
std::vector<AudioClip> SynthesizeMusic();

}  // namespace plat
