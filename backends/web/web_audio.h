// Audio out in the browser: plat::Mixer driven from SDL's audio callback,
// which Emscripten runs on the page's main thread (there are no others).
//
// The device opens once, at Start, and stays open: each close and reopen
// would be a new AudioContext, which a phone may refuse without a touch. The
// browser starts the context at the first touch or key (SDL asks it to);
// until then SDL does not call, and the mix waits. Before Start the mixer is
// moved on by the clock, as a sleeping device's is on the desktop. When no
// device opens, the mixer plays to nobody.
#pragma once

#include <SDL.h>

#include "engine/log.h"
#include "platform/audio_out.h"
#include "platform/mixer.h"

class WebAudioOut final : public plat::AudioOut {
 public:
  static constexpr int kDeviceFrames = 2048;

  WebAudioOut();
  ~WebAudioOut() override;
  WebAudioOut(const WebAudioOut&) = delete;
  WebAudioOut& operator=(const WebAudioOut&) = delete;

  // Opens the device; false (and silent from then on) when none opens.
  bool Start();
  eng::Log& log() { return log_; }

  int AddClip(plat::AudioClip clip) override;
  void PlayMusic(int clip) override;
  void PlayEffect(int clip, float volume) override;
  void SetMuted(plat::AudioSource source, bool muted) override;
  bool IsMuted(plat::AudioSource source) const override;
  void SetPaused(bool paused) override;

 private:
  static void Callback(void* self, Uint8* stream, int bytes);
  void FollowClock();

  eng::Log log_;
  plat::Mixer mixer_;
  SDL_AudioDeviceID device_ = 0;
  bool audioInit_ = false;
  bool failed_ = false;
  double clockMark_ = 0;  // seconds the mixer has been moved on to while no device runs
};
