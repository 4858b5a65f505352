#include "backends/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/log.h"

namespace {
constexpr int kEffectGroup = 1;
constexpr int kChunkBytes = 1024;
}  // namespace

SdlAudioOut::SdlAudioOut() {
  std::string failure;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    failure = SDL_GetError();
  } else {
    audioInit_ = true;
    if (Mix_OpenAudio(plat::kAudioRate, AUDIO_F32SYS, 2, kChunkBytes) != 0) {
      failure = Mix_GetError();
    } else if (Mix_QuerySpec(&frequency_, &format_, &channels_) == 0) {
      failure = Mix_GetError();
      Mix_CloseAudio();
    } else {
      open_ = true;
    }
  }
  if (!open_) {
    log_.Line("audio: no device (" + failure + "); playing silently");
    if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioInit_ = false;
    return;
  }
  Mix_AllocateChannels(kEffectChannels + 1);
  Mix_ReserveChannels(1);  // channel 0 belongs to the music
  Mix_GroupChannels(1, kEffectChannels, kEffectGroup);
  Mix_Volume(kMusicChannel, MIX_MAX_VOLUME);
  std::fill(std::begin(effectVolume_), std::end(effectVolume_), MIX_MAX_VOLUME);
  if (format_ == AUDIO_F32SYS) Mix_SetPostMix(&SdlAudioOut::Limit, this);
}

void SdlAudioOut::Limit(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<SdlAudioOut*>(self);
  const int channels = std::max(1, out->channels_);
  const size_t frames = static_cast<size_t>(bytes) / sizeof(float) / static_cast<size_t>(channels);
  out->limiter_.Process(reinterpret_cast<float*>(stream), frames, channels);
}

SdlAudioOut::~SdlAudioOut() {
  if (!open_) return;
  Mix_SetPostMix(nullptr, nullptr);
  Mix_HaltChannel(-1);
  for (auto& clip : clips_)
    if (clip->chunk) Mix_FreeChunk(clip->chunk);
  clips_.clear();
  Mix_CloseAudio();
  if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudioOut::AddClip(plat::AudioClip clip) {
  if (!open_) return silent_.AddClip(std::move(clip));
  auto out = std::make_unique<Clip>();
  out->name = std::move(clip.name);
  // An empty chunk would loop forever on the music channel: it stays silent.
  if (!clip.samples.empty()) {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, plat::kAudioRate, format_, static_cast<Uint8>(channels_),
                          frequency_) < 0) {
      log_.Line("audio: clip \"" + out->name + "\" cannot be converted (" + SDL_GetError() + ")");
    } else {
      const size_t bytes = clip.samples.size() * sizeof(int16_t);
      out->pcm.resize(bytes * static_cast<size_t>(std::max(1, cvt.len_mult)));
      std::memcpy(out->pcm.data(), clip.samples.data(), bytes);
      cvt.len = static_cast<int>(bytes);
      cvt.buf = out->pcm.data();
      if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        log_.Line("audio: clip \"" + out->name + "\" cannot be converted (" + SDL_GetError() + ")");
        out->pcm.clear();
      } else {
        out->pcm.resize(cvt.needed ? static_cast<size_t>(cvt.len_cvt) : bytes);
      }
      if (!out->pcm.empty()) {
        out->chunk = Mix_QuickLoad_RAW(out->pcm.data(), static_cast<Uint32>(out->pcm.size()));
        if (!out->chunk) log_.Line("audio: clip \"" + out->name + "\" was refused (" + Mix_GetError() + ")");
      }
    }
  }
  clips_.push_back(std::move(out));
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
  if (!ValidClip(clip, "PlayMusic")) return;
  Mix_HaltChannel(kMusicChannel);
  if (paused_) {
    pendingMusic_ = clip;
    return;
  }
  Mix_Chunk* chunk = clips_[static_cast<size_t>(clip)]->chunk;
  if (!chunk) return;
  // Muted music keeps running at volume 0, so unmuting picks it up in time.
  Mix_Volume(kMusicChannel, muted_[static_cast<int>(plat::AudioSource::Music)] ? 0 : MIX_MAX_VOLUME);
  Mix_PlayChannel(kMusicChannel, chunk, -1);
}

void SdlAudioOut::PlayEffect(int clip, float volume) {
  if (!open_) return silent_.PlayEffect(clip, volume);
  if (!ValidClip(clip, "PlayEffect")) return;
  Mix_Chunk* chunk = clips_[static_cast<size_t>(clip)]->chunk;
  if (!chunk || paused_ || muted_[static_cast<int>(plat::AudioSource::Effects)]) return;
  int channel = Mix_GroupAvailable(kEffectGroup);
  if (channel < 0) channel = Mix_GroupOldest(kEffectGroup);  // all busy: the oldest effect gives way
  if (channel < 1 || channel > kEffectChannels) return;
  const float v = volume > 0 ? std::min(volume, 1.0f) : 0.0f;  // NaN reads as silence
  effectVolume_[channel] = static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
  Mix_Volume(channel, effectVolume_[channel]);
  Mix_PlayChannel(channel, chunk, 0);
}

void SdlAudioOut::ApplyEffectVolumes() {
  const bool muted = muted_[static_cast<int>(plat::AudioSource::Effects)];
  for (int ch = 1; ch <= kEffectChannels; ++ch) Mix_Volume(ch, muted ? 0 : effectVolume_[ch]);
}

void SdlAudioOut::SetMuted(plat::AudioSource source, bool muted) {
  if (!open_) return silent_.SetMuted(source, muted);
  muted_[static_cast<int>(source)] = muted;
  if (source == plat::AudioSource::Music)
    Mix_Volume(kMusicChannel, muted ? 0 : MIX_MAX_VOLUME);
  else
    ApplyEffectVolumes();
}

bool SdlAudioOut::IsMuted(plat::AudioSource source) const {
  if (!open_) return silent_.IsMuted(source);
  return muted_[static_cast<int>(source)];
}

void SdlAudioOut::SetPaused(bool paused) {
  if (!open_) return silent_.SetPaused(paused);
  if (paused == paused_) return;
  paused_ = paused;
  if (paused) {
    Mix_Pause(-1);  // every playing channel holds its place
    return;
  }
  Mix_Resume(-1);
  if (pendingMusic_ >= 0) PlayMusic(std::exchange(pendingMusic_, -1));
}
