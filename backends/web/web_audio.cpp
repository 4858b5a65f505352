/*
 * Feeds one mixer to an SDL audio device, or moves it on by the clock while there is none. Calls
 * that change music, effects, muting or pause go through FollowClock first, so the change falls at
 * the right moment of the mix. Once a device is open, its callback moves the mixer on instead.
 */
#include "backends/web/web_audio.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {
double Seconds() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}
}  // namespace

WebAudioOut::WebAudioOut() : mixer_(log_) { clockMark_ = Seconds(); }

WebAudioOut::~WebAudioOut() {
  // Closing the device ends the callbacks, which use mixer_, before the members are destroyed.
  if (device_) SDL_CloseAudioDevice(device_);
  if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool WebAudioOut::Start() {
  if (device_ || failed_) return device_ != 0;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    audioInit_ = true;
    SDL_AudioSpec want{};
    want.freq = plat::kAudioRate;
    want.format = AUDIO_F32SYS;
    want.channels = plat::Mixer::kChannels;
    want.samples = kDeviceFrames;
    want.callback = &WebAudioOut::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // SDL resamples to the context's own rate.
    FollowClock();
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  // Also reached when SDL's audio did not start; failed_ makes later calls return false without
  // another try.
  if (!device_) {
    failed_ = true;
    log_.Line(std::string("audio: no device (") + SDL_GetError() + "); playing silently");
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void WebAudioOut::Callback(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<WebAudioOut*>(self);
  out->mixer_.Mix(reinterpret_cast<float*>(stream), static_cast<size_t>(bytes) / sizeof(float) / plat::Mixer::kChannels);
}

void WebAudioOut::FollowClock() {
  const double now = Seconds();
  if (device_) {
    clockMark_ = now;
    return;
  }
  // Whole frames only, and the mark moves by just those: at 48000 a second, 10.01 ms skips 480 and
  // leaves 0.48 for the next call.
  const double frames = std::floor(std::max(0.0, now - clockMark_) * plat::kAudioRate);
  mixer_.Skip(static_cast<size_t>(frames));
  clockMark_ += frames / plat::kAudioRate;
}

int WebAudioOut::AddClip(plat::AudioClip clip) { return mixer_.AddClip(std::move(clip)); }

void WebAudioOut::PlayMusic(int clip) {
  FollowClock();
  mixer_.PlayMusic(clip);
}

void WebAudioOut::PlayEffect(int clip, float volume) {
  FollowClock();
  mixer_.PlayEffect(clip, volume);
}

void WebAudioOut::SetMuted(plat::AudioSource source, bool muted) {
  FollowClock();
  mixer_.SetMuted(source, muted);
}

bool WebAudioOut::IsMuted(plat::AudioSource source) const { return mixer_.IsMuted(source); }

void WebAudioOut::SetPaused(bool paused) {
  FollowClock();
  mixer_.SetPaused(paused);
}
