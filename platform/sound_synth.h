// The game's sounds, synthesized at start-up: no recorded audio ships with it.
#pragma once

#include <memory>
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

// The same clips, the same samples, made a step at a time: each Step is a
// few thousand samples of one note (well under a millisecond here), for a
// caller without threads that must stop often.
std::unique_ptr<ClipSteps> EffectSteps();
std::unique_ptr<ClipSteps> MusicSteps();

}  // namespace plat
