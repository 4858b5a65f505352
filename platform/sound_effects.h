// The game's short sound effects: their order (the index of each clip that
// SynthesizeEffects makes and SoundController plays) and their names.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace plat {

enum class SoundEffect : int { Click, JewelCrash, LockCrash, IceCrash, Win, Lose, StarIn, Fire, Gun, Boom, Tick };

inline constexpr std::array<std::string_view, 11> kSoundEffectNames = {
    "Click", "JewelCrash", "LockCrash", "IceCrash", "Win", "Lose", "StarIn", "Fire", "Gun", "Boom", "Tick"};

constexpr size_t Index(SoundEffect e) { return static_cast<size_t>(e); }
constexpr std::string_view Name(SoundEffect e) { return kSoundEffectNames[Index(e)]; }

}  // namespace plat
