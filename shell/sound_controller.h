// The two persistent players: background music and short effects. The first
// instance survives scene loads and registers itself; later copies destroy
// themselves.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/instance.h"
#include "platform/sound_effects.h"

class MusicController : public eng::BehaviourOf<MusicController> {
 public:
  // Checked: a scene booted on its own (a test) may have none.
  static constexpr eng::RunInstance<MusicController> Music{"MusicController.Music"};
  std::vector<int> MusicClips;  // audio clip ids: 0 menu, 1 play

  void Awake() override;
  std::string_view TypeName() const override { return "MusicController"; }
  void Describe(eng::FieldVisitor& out) const override;
  void BG_menu();
  void BG_play();
  void MusicON();
  void MusicOFF();
  // The clip last started, for tools: -1 before any.
  int playing = -1;
};

class SoundController : public eng::BehaviourOf<SoundController> {
 public:
  // Checked: a scene booted on its own (a test) may have none.
  static constexpr eng::RunInstance<SoundController> Sound{"SoundController.Sound"};
  std::vector<int> SoundClips;  // audio clip ids by plat::SoundEffect

  void Awake() override;
  std::string_view TypeName() const override { return "SoundController"; }
  void SoundON();
  void SoundOFF();
  void Click() { Play(plat::SoundEffect::Click); }
  void JewelCrash() { Play(plat::SoundEffect::JewelCrash); }
  void LockCrash() { Play(plat::SoundEffect::LockCrash); }
  void IceCrash() { Play(plat::SoundEffect::IceCrash); }
  void Win() { Play(plat::SoundEffect::Win); }
  void Lose() { Play(plat::SoundEffect::Lose); }
  void StarIn() { Play(plat::SoundEffect::StarIn); }
  void Fire() { Play(plat::SoundEffect::Fire); }
  void Gun() { Play(plat::SoundEffect::Gun); }
  void Boom() { Play(plat::SoundEffect::Boom); }
  void Tick() { Play(plat::SoundEffect::Tick); }

 private:
  void Play(plat::SoundEffect effect);
};

// Calls the sound controller when there is one (a scene built for a test
// may have none).
SoundController* Sounds(eng::Engine& engine);
