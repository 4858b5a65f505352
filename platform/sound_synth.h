// The game's sounds, synthesized at start-up: no recorded audio ships with it.
#pragma once

#include <vector>

#include "platform/audio_out.h"
#include "platform/sound_effects.h"

namespace plat {

// Short effects, peaking near -8 dBFS so several can overlap; the output's
// limiter catches larger pile-ups. In the order and with the names of
// SoundEffect (platform/sound_effects.h).
std::vector<AudioClip> SynthesizeEffects();

// Background loops, peaking near -14 dBFS, whose notes ring on across the
// loop point into the start, so they repeat without a seam or a gap. 0 "MenuMusic" (calm), 1 "PlayMusic" (livelier).
std::vector<AudioClip> SynthesizeMusic();

}  // namespace plat
