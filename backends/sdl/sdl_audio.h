// Audio out through an SDL audio device, mixed by our own callback: the
// music loops on one voice, effects mix on up to kEffectVoices others. Clips
// stay 16-bit mono as made (a quarter of the device's float stereo); the mix
// is summed in floating point, which does not clip while voices add up, and
// a limiter keeps the sum under full scale.
//
// The device runs only while something can be heard. After kIdleSeconds
// with nothing audible (no effect, the music muted or none, or paused) a
// keeper thread closes it, so SDL's audio thread stops waking; the next
// audible sound opens it again on that thread, never on the caller's. Muted
// music keeps its place by the clock meanwhile and is heard from there when
// unmuted. When no device opens, the output records calls silently like
// plat::SilentAudioOut.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "platform/audio_out.h"
#include "platform/sound_limiter.h"

class SdlAudioOut final : public plat::AudioOut {
 public:
  static constexpr int kEffectVoices = 16;
  static constexpr double kIdleSeconds = 0.5;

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
  bool paused() const;

  // False when no device opened and the output is silent.
  bool deviceOpen() const { return open_; }
  // What went wrong with the device, pictures or fonts; echoed to stderr.
  eng::Log& log() const { return log_; }

  // What the mix holds now (tests).
  struct State {
    bool deviceRunning = false;  // the SDL device is open and its thread runs
    int music = -1;              // the looping clip, -1 for none
    double musicSeconds = 0;     // its place in the loop
    std::vector<float> effectVolumes;  // one per effect playing, as asked for
  };
  State state();

 private:
  mutable eng::Log log_;
  struct Voice {
    int clip = -1;
    size_t at = 0;  // next sample
    float volume = 0;
  };
  static void Callback(void* self, Uint8* stream, int bytes);  // on SDL's audio thread
  void Mix(float* out, size_t frames);
  bool AudibleLocked() const;
  // Moves a music that runs without a device on by the clock to now.
  void FollowClockLocked();
  // Asks the keeper for a running device when something can be heard.
  void WakeLocked();
  bool ValidClip(int clip, const char* what) const;
  bool OpenDevice();
  void Keep();  // the keeper thread

  bool open_ = false;
  bool audioInit_ = false;
  plat::SilentAudioOut silent_;

  mutable std::mutex mutex_;  // everything below; the callback holds it while mixing
  std::condition_variable keeperWake_;
  std::vector<std::vector<int16_t>> clips_;
  std::vector<float> peaks_;  // each clip's largest magnitude, on the mix's scale
  std::vector<std::string> names_;
  SDL_AudioDeviceID device_ = 0;
  int channels_ = 2;
  bool running_ = false;      // device_ is open
  bool wantRunning_ = false;  // the keeper should open (true) or close (false) it
  bool stopping_ = false;
  size_t silentFrames_ = 0;   // frames mixed in a row with nothing audible
  int music_ = -1;
  size_t musicAt_ = 0;
  uint64_t clockMark_ = 0;    // when musicAt_ was last moved on by the clock
  int pendingMusic_ = -1;     // asked for while paused
  std::vector<Voice> effects_;  // in the order they started
  bool muted_[2] = {false, false};
  bool paused_ = false;
  plat::SoundLimiter limiter_;
  std::thread keeper_;
};
