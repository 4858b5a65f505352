// Audio out through SDL_mixer: music loops on its own channel, effects mix on
// the others. The mix is made in floating point, which does not clip while
// channels are summed, and a limiter keeps the sum under full scale. The device is opened apart from video; when none opens, the
// output records calls silently like plat::SilentAudioOut.
#pragma once

#include <SDL_mixer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "platform/audio_out.h"
#include "platform/sound_limiter.h"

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
  void SetPaused(bool paused) override;
  bool paused() const { return paused_; }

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
  static void Limit(void* self, Uint8* stream, int bytes);  // the mixer's post-mix hook, on the audio thread
  void ApplyEffectVolumes();

  bool open_ = false;
  bool audioInit_ = false;
  plat::SilentAudioOut silent_;
  int frequency_ = plat::kAudioRate;
  uint16_t format_ = AUDIO_S16SYS;
  int channels_ = 1;
  std::vector<std::unique_ptr<Clip>> clips_;
  bool muted_[2] = {false, false};
  bool paused_ = false;
  int pendingMusic_ = -1;  // asked for while paused
  int effectVolume_[kEffectChannels + 1] = {};  // wanted volume per channel, kept while muted
  plat::SoundLimiter limiter_;
};
