// Audio out through an SDL audio device: a shell around plat::Mixer, which
// does all the mixing. The shell owns the device, the lock that every call
// and SDL's audio thread take, and a keeper thread.
//
// The device runs only while something can be heard. After idleSeconds of
// mixing with nothing audible (no effect, the music muted or none, or
// paused) the keeper closes it, so SDL's audio thread stops waking; the next
// audible sound opens it again on that thread, never on the caller's. While
// it sleeps the mixer is moved on by the clock, so muted music keeps its
// place and is heard from there when unmuted. When no device opens, the
// output records calls silently like plat::SilentAudioOut.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "platform/audio_out.h"
#include "platform/mixer.h"

class SdlAudioOut final : public plat::AudioOut {
 public:
  static constexpr int kEffectVoices = plat::Mixer::kEffectVoices;
  static constexpr double kIdleSeconds = 0.5;
  // About 46 ms a buffer, the size SDL games commonly mix in: a sound asked
  // for is heard within about a buffer and a half, and the audio thread
  // wakes 22 times a second while the music plays (43 with half the size).
  static constexpr int kDeviceFrames = 2048;
  using Clock = std::function<double()>;  // seconds, steady

  // What the game runs with; tests shorten the waits and drive the clock.
  struct Timing {
    double idleSeconds = kIdleSeconds;
    int deviceFrames = kDeviceFrames;
    Clock clock;  // SDL's performance counter when empty; read on any thread
  };

  SdlAudioOut();
  explicit SdlAudioOut(Timing timing);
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
    bool deviceWanted = false;   // the keeper is asked to have it running
    int music = -1;              // the looping clip, -1 for none
    double musicSeconds = 0;     // its place in the loop
    std::vector<float> effectVolumes;  // one per effect playing, as asked for
  };
  State state();

 private:
  static void Callback(void* self, Uint8* stream, int bytes);  // on SDL's audio thread
  // Moves the mixer on by the clock while the device sleeps.
  void FollowClockLocked();
  // Asks the keeper for a running device when something can be heard.
  void WakeLocked();
  bool OpenDevice();
  void Keep();  // the keeper thread

  mutable eng::Log log_;
  const Timing timing_;
  const size_t idleFrames_;
  bool open_ = false;
  bool audioInit_ = false;
  plat::SilentAudioOut silent_;

  mutable std::mutex mutex_;  // everything below; the callback holds it while mixing
  std::condition_variable keeperWake_;
  plat::Mixer mixer_;
  SDL_AudioDeviceID device_ = 0;
  bool running_ = false;      // device_ is open
  bool wantRunning_ = false;  // the keeper should open (true) or close (false) it
  bool stopping_ = false;
  double clockMark_ = 0;      // the clock's reading the mixer has been moved on to
  std::thread keeper_;
};
