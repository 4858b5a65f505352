#include "backends/sdl/sdl_audio.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/log.h"

namespace {
double PerformanceSeconds() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}
}  // namespace

SdlAudioOut::SdlAudioOut() : SdlAudioOut(Timing{}) {}

SdlAudioOut::SdlAudioOut(Timing timing)
    : timing_(timing.clock ? std::move(timing) : Timing{timing.idleSeconds, timing.deviceFrames, &PerformanceSeconds}),
      idleFrames_(static_cast<size_t>(std::max(0.0, timing_.idleSeconds) * plat::kAudioRate)),
      mixer_(log_) {
  clockMark_ = timing_.clock();
  std::string failure;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    failure = SDL_GetError();
  } else {
    audioInit_ = true;
    // Opened once to learn that a device works; it closes itself when idle.
    if (OpenDevice())
      open_ = true;
    else
      failure = SDL_GetError();
  }
  if (!open_) {
    log_.Line("audio: no device (" + failure + "); playing silently");
    if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioInit_ = false;
    return;
  }
  keeper_ = std::thread([this] { Keep(); });
}

// The keeper is joined before the device is closed, so it can no longer open, close or replace
// device_. The lock is released by then, because closing waits for a callback that may need it.
SdlAudioOut::~SdlAudioOut() {
  if (!open_) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  keeperWake_.notify_all();
  keeper_.join();
  if (device_) SDL_CloseAudioDevice(device_);
  if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Called without the lock: opening starts SDL's thread, which takes it.
bool SdlAudioOut::OpenDevice() {
  SDL_AudioSpec want{};
  want.freq = plat::kAudioRate;
  want.format = AUDIO_F32SYS;
  want.channels = plat::Mixer::kChannels;
  // Clamped before the cast so the count fits 16 bits: 2048 passes unchanged, 100000 becomes 8192.
  want.samples = static_cast<Uint16>(std::clamp(timing_.deviceFrames, 64, 8192));
  want.callback = &SdlAudioOut::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) return false;
  {
    const std::lock_guard lock(mutex_);
    // Must come before running_ is set: only while that is false does this skip the mixer over the
    // time slept.
    FollowClockLocked();
    device_ = device;
    running_ = wantRunning_ = true;
  }
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void SdlAudioOut::Keep() {
  std::unique_lock lock(mutex_);
  bool reported = false;
  for (;;) {
    // The condition compares states, so a request made while the keeper is busy unlocked is still
    // found here when it returns.
    keeperWake_.wait(lock, [this] { return stopping_ || wantRunning_ != running_; });
    if (stopping_) return;
    if (wantRunning_) {
      lock.unlock();
      const bool opened = OpenDevice();
      const std::string why = opened ? std::string() : SDL_GetError();
      lock.lock();
      if (!opened) {
        // Left true, it would keep the wait's condition true and the loop would retry without
        // pause.
        wantRunning_ = false;  // the next sound tries again
        if (!reported) log_.Line("audio: the device could not be opened again (" + why + ")");
        reported = true;
      }
    } else {
      const SDL_AudioDeviceID device = device_;
      lock.unlock();
      SDL_CloseAudioDevice(device);  // waits for SDL's thread, which may want the lock
      lock.lock();
      device_ = 0;
      running_ = false;
      // Up to here the callback moved the mixer; time asleep counts from now.
      clockMark_ = timing_.clock();
      mixer_.StopEffects();  // none was heard for a while
    }
  }
}

void SdlAudioOut::Callback(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<SdlAudioOut*>(self);
  const std::lock_guard lock(out->mutex_);
  out->mixer_.Mix(reinterpret_cast<float*>(stream),
                  static_cast<size_t>(bytes) / sizeof(float) / plat::Mixer::kChannels);
  // Testing wantRunning_ makes one silence send one request. The callback cannot close the device
  // itself, as closing waits for this very thread.
  if (out->wantRunning_ && out->mixer_.silentFrames() >= out->idleFrames_) {
    out->wantRunning_ = false;
    out->keeperWake_.notify_all();
  }
}

void SdlAudioOut::FollowClockLocked() {
  const double now = timing_.clock();
  if (running_) {
    clockMark_ = now;
    return;
  }
  // Whole frames only; the rest of one waits for the next reading.
  const double frames = std::floor(std::max(0.0, now - clockMark_) * plat::kAudioRate);
  mixer_.Skip(static_cast<size_t>(frames));
  clockMark_ += frames / plat::kAudioRate;
}

void SdlAudioOut::WakeLocked() {
  if (mixer_.Audible() && !wantRunning_) {
    wantRunning_ = true;
    keeperWake_.notify_all();
  }
}

int SdlAudioOut::AddClip(plat::AudioClip clip) {
  // open_ is settled in the constructor before the keeper starts, so it is read without the lock.
  if (!open_) return silent_.AddClip(std::move(clip));
  const std::lock_guard lock(mutex_);
  return mixer_.AddClip(std::move(clip));
}

void SdlAudioOut::PlayMusic(int clip) {
  if (!open_) return silent_.PlayMusic(clip);
  const std::lock_guard lock(mutex_);
  // Catching up first charges the slept time to the old music, not to the clip about to start.
  FollowClockLocked();
  mixer_.PlayMusic(clip);
  WakeLocked();
}

void SdlAudioOut::PlayEffect(int clip, float volume) {
  if (!open_) return silent_.PlayEffect(clip, volume);
  const std::lock_guard lock(mutex_);
  FollowClockLocked();  // so that the time slept before it is not counted against it
  mixer_.PlayEffect(clip, volume);
  WakeLocked();
}

void SdlAudioOut::SetMuted(plat::AudioSource source, bool muted) {
  if (!open_) return silent_.SetMuted(source, muted);
  const std::lock_guard lock(mutex_);
  FollowClockLocked();
  mixer_.SetMuted(source, muted);
  WakeLocked();
}

bool SdlAudioOut::IsMuted(plat::AudioSource source) const {
  if (!open_) return silent_.IsMuted(source);
  const std::lock_guard lock(mutex_);
  return mixer_.IsMuted(source);
}

bool SdlAudioOut::paused() const {
  if (!open_) return silent_.paused;
  const std::lock_guard lock(mutex_);
  return mixer_.paused();
}

void SdlAudioOut::SetPaused(bool paused) {
  if (!open_) return silent_.SetPaused(paused);
  const std::lock_guard lock(mutex_);
  FollowClockLocked();
  mixer_.SetPaused(paused);
  WakeLocked();
}

SdlAudioOut::State SdlAudioOut::state() {
  State s;
  if (!open_) return s;
  const std::lock_guard lock(mutex_);
  // Brings musicSeconds up to date even while no callback is mixing.
  FollowClockLocked();
  s.deviceRunning = running_;
  s.deviceWanted = wantRunning_;
  s.music = mixer_.music();
  s.musicSeconds = static_cast<double>(mixer_.musicAt()) / plat::kAudioRate;
  s.effectVolumes = mixer_.effectVolumes();
  return s;
}
