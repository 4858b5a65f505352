#include "backends/sdl/sdl_audio.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/log.h"

namespace {
constexpr int kDeviceChannels = 2;
// About 46 ms a buffer, the size SDL games commonly mix in: a sound asked
// for is heard within about a buffer and a half, and the audio thread wakes
// 22 times a second while the music plays (43 with half the size).
constexpr Uint16 kDeviceFrames = 2048;
constexpr float kSampleScale = 1.0f / 32768.0f;
constexpr int kMusic = static_cast<int>(plat::AudioSource::Music);
constexpr int kEffects = static_cast<int>(plat::AudioSource::Effects);
}  // namespace

SdlAudioOut::SdlAudioOut() {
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
  want.channels = kDeviceChannels;
  want.samples = kDeviceFrames;
  want.callback = &SdlAudioOut::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) return false;
  {
    const std::lock_guard lock(mutex_);
    FollowClockLocked();
    device_ = device;
    running_ = wantRunning_ = true;
    silentFrames_ = 0;
  }
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void SdlAudioOut::Keep() {
  std::unique_lock lock(mutex_);
  bool reported = false;
  for (;;) {
    keeperWake_.wait(lock, [this] { return stopping_ || wantRunning_ != running_; });
    if (stopping_) return;
    if (wantRunning_) {
      lock.unlock();
      const bool opened = OpenDevice();
      const std::string why = opened ? std::string() : SDL_GetError();
      lock.lock();
      if (!opened) {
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
      clockMark_ = SDL_GetPerformanceCounter();
      effects_.clear();  // none was heard for a while
    }
  }
}

void SdlAudioOut::Callback(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<SdlAudioOut*>(self);
  const std::lock_guard lock(out->mutex_);
  out->Mix(reinterpret_cast<float*>(stream), static_cast<size_t>(bytes) / sizeof(float) / kDeviceChannels);
}

void SdlAudioOut::Mix(float* out, size_t frames) {
  // Music that is heard writes every sample; anything else starts from silence.
  const bool musicHeard = !paused_ && music_ >= 0 && !muted_[kMusic];
  if (!musicHeard) std::fill(out, out + frames * kDeviceChannels, 0.0f);
  if (!paused_) {
    if (music_ >= 0) {
      const std::vector<int16_t>& pcm = clips_[static_cast<size_t>(music_)];
      if (muted_[kMusic]) {
        musicAt_ = (musicAt_ + frames) % pcm.size();  // runs on unheard
      } else {
        // In runs up to the loop's end, so the inner loop has no test.
        for (size_t f = 0; f < frames;) {
          const size_t run = std::min(frames - f, pcm.size() - musicAt_);
          const int16_t* src = pcm.data() + musicAt_;
          float* dst = out + f * kDeviceChannels;
          for (size_t i = 0; i < run; ++i) {
            const float v = static_cast<float>(src[i]) * kSampleScale;
            dst[i * kDeviceChannels] = v;  // the music is the first sound in the mix
            dst[i * kDeviceChannels + 1] = v;
          }
          f += run;
          musicAt_ = (musicAt_ + run) % pcm.size();
        }
      }
    }
    bool effectsHeard = false;
    for (Voice& voice : effects_) {
      const std::vector<int16_t>& pcm = clips_[static_cast<size_t>(voice.clip)];
      const size_t n = std::min(frames, pcm.size() - voice.at);
      // A muted effect runs on silently and is heard again when unmuted.
      const float gain = muted_[kEffects] ? 0.0f : voice.volume * kSampleScale;
      effectsHeard = effectsHeard || (gain > 0 && n > 0);
      if (gain > 0)
        for (size_t f = 0; f < n; ++f) {
          const float v = static_cast<float>(pcm[voice.at + f]) * gain;
          out[f * kDeviceChannels] += v;
          out[f * kDeviceChannels + 1] += v;
        }
      voice.at += n;
    }
    std::erase_if(effects_, [this](const Voice& v) { return v.at >= clips_[static_cast<size_t>(v.clip)].size(); });
    // The music alone, below the ceiling, would pass the limiter untouched:
    // its peak is known, so the pass over every sample is spared.
    const float musicPeak = musicHeard ? peaks_[static_cast<size_t>(music_)] : 0.0f;
    if (effectsHeard || !limiter_.PassesUpTo(musicPeak)) limiter_.Process(out, frames, kDeviceChannels);
  }
  if (AudibleLocked()) {
    silentFrames_ = 0;
    return;
  }
  silentFrames_ += frames;
  if (wantRunning_ && silentFrames_ >= static_cast<size_t>(kIdleSeconds * plat::kAudioRate)) {
    wantRunning_ = false;
    keeperWake_.notify_all();
  }
}

bool SdlAudioOut::AudibleLocked() const {
  if (paused_) return false;
  return (music_ >= 0 && !muted_[kMusic]) || (!effects_.empty() && !muted_[kEffects]);
}

void SdlAudioOut::FollowClockLocked() {
  const uint64_t now = SDL_GetPerformanceCounter();
  if (!running_ && music_ >= 0 && !paused_) {
    const double seconds = static_cast<double>(now - clockMark_) / static_cast<double>(SDL_GetPerformanceFrequency());
    const auto frames = static_cast<size_t>(seconds * plat::kAudioRate);
    musicAt_ = (musicAt_ + frames) % clips_[static_cast<size_t>(music_)].size();
  }
  clockMark_ = now;
}

void SdlAudioOut::WakeLocked() {
  if (!AudibleLocked()) return;
  silentFrames_ = 0;
  if (!wantRunning_) {
    wantRunning_ = true;
    keeperWake_.notify_all();
  }
}

int SdlAudioOut::AddClip(plat::AudioClip clip) {
  if (!open_) return silent_.AddClip(std::move(clip));
  const std::lock_guard lock(mutex_);
  clip.samples.shrink_to_fit();
  int peak = 0;
  for (const int16_t v : clip.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
  peaks_.push_back(static_cast<float>(peak) * kSampleScale);
  clips_.push_back(std::move(clip.samples));
  names_.push_back(std::move(clip.name));
  return static_cast<int>(clips_.size()) - 1;
}

bool SdlAudioOut::ValidClip(int clip, const char* what) const {
  if (clip >= 0 && static_cast<size_t>(clip) < clips_.size()) return true;
  log_.Line(std::string(what) + ": no audio clip with id " + std::to_string(clip) + " (" +
               std::to_string(clips_.size()) + " clips added)");
  return false;
}

void SdlAudioOut::PlayMusic(int clip) {
  if (!open_) return silent_.PlayMusic(clip);
  const std::lock_guard lock(mutex_);
  if (!ValidClip(clip, "PlayMusic")) return;
  FollowClockLocked();
  // An empty clip would loop on nothing: it leaves silence.
  const int next = clips_[static_cast<size_t>(clip)].empty() ? -1 : clip;
  if (paused_) {
    music_ = -1;
    pendingMusic_ = next;
    return;
  }
  music_ = next;
  musicAt_ = 0;
  WakeLocked();
}

void SdlAudioOut::PlayEffect(int clip, float volume) {
  if (!open_) return silent_.PlayEffect(clip, volume);
  const std::lock_guard lock(mutex_);
  if (!ValidClip(clip, "PlayEffect")) return;
  if (clips_[static_cast<size_t>(clip)].empty() || paused_ || muted_[kEffects]) return;
  if (effects_.size() >= kEffectVoices) effects_.erase(effects_.begin());  // the oldest gives way
  const float v = volume > 0 ? std::min(volume, 1.0f) : 0.0f;               // NaN reads as silence
  effects_.push_back({clip, 0, v});
  WakeLocked();
}

void SdlAudioOut::SetMuted(plat::AudioSource source, bool muted) {
  if (!open_) return silent_.SetMuted(source, muted);
  const std::lock_guard lock(mutex_);
  FollowClockLocked();
  muted_[static_cast<int>(source)] = muted;
  WakeLocked();
}

bool SdlAudioOut::IsMuted(plat::AudioSource source) const {
  if (!open_) return silent_.IsMuted(source);
  const std::lock_guard lock(mutex_);
  return muted_[static_cast<int>(source)];
}

bool SdlAudioOut::paused() const {
  if (!open_) return silent_.paused;
  const std::lock_guard lock(mutex_);
  return paused_;
}

void SdlAudioOut::SetPaused(bool paused) {
  if (!open_) return silent_.SetPaused(paused);
  const std::lock_guard lock(mutex_);
  if (paused == paused_) return;
  FollowClockLocked();
  paused_ = paused;  // all hold their place; effects are dropped once the device sleeps
  if (paused) return;
  if (pendingMusic_ >= 0) {
    music_ = std::exchange(pendingMusic_, -1);
    musicAt_ = 0;
  }
  WakeLocked();
}

SdlAudioOut::State SdlAudioOut::state() {
  State s;
  if (!open_) return s;
  const std::lock_guard lock(mutex_);
  FollowClockLocked();
  s.deviceRunning = running_;
  s.music = music_;
  s.musicSeconds = static_cast<double>(musicAt_) / plat::kAudioRate;
  for (const Voice& v : effects_) s.effectVolumes.push_back(v.volume);
  return s;
}
