// Audio out through SDL_mixer: music loops on its own channel, effects mix on
// the others. The device is opened apart from video; when none opens, the
// output records calls silently like plat::SilentAudioOut.
#pragma once

#include <SDL_mixer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "platform/audio_out.h"

class SdlAudioOut final : public plat::AudioOut {
 public:
  static constexpr int kMusicChannel = 0;
  static constexpr int kEffectChannels = 16;  // channels 1..16

  SdlAudioOut();
  ~SdlAudioOut() override;
  SdlAudioOut(const SdlAudioOut&) = delete;
  SdlAudioOut& operator=(const SdlAudioOut&) = delete;

  int AddClip(plat::AudioClip clip) override;
  void PlayMusic(int clip) override;
  void PlayEffect(int clip, float volume) override;
  void SetMuted(plat::AudioSource source, bool muted) override;
  bool IsMuted(plat::AudioSource source) const override;
  bool Audible() const override { return open_; }

  // False when no device opened and the output is silent.
  bool deviceOpen() const { return open_; }
  // What went wrong with the device, pictures or fonts; echoed to stderr.
  eng::Log& log() const { return log_; }

 private:
  mutable eng::Log log_;
  struct Clip {
    std::string name;
    std::vector<uint8_t> pcm;  // in the device's format; the chunk points into it
    Mix_Chunk* chunk = nullptr;
  };
  bool ValidClip(int clip, const char* what) const;
  void ApplyEffectVolumes();

  bool open_ = false;
  bool audioInit_ = false;
  plat::SilentAudioOut silent_;
  int frequency_ = plat::kAudioRate;
  uint16_t format_ = AUDIO_S16SYS;
  int channels_ = 1;
  std::vector<std::unique_ptr<Clip>> clips_;
  bool muted_[2] = {false, false};
  int effectVolume_[kEffectChannels + 1] = {};  // wanted volume per channel, kept while muted
};
