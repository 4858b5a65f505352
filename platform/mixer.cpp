#include "platform/mixer.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace plat {
namespace {
constexpr float kSampleScale = 1.0f / 32768.0f;
constexpr int kMusic = static_cast<int>(AudioSource::Music);
constexpr int kEffects = static_cast<int>(AudioSource::Effects);
constexpr size_t kOut = Mixer::kChannels;
}  // namespace

int Mixer::AddClip(AudioClip clip) {
  clip.samples.shrink_to_fit();
  int peak = clip.peak;
  if (peak < 0) {
    peak = 0;
    for (const int16_t v : clip.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
  }
  peaks_.push_back(static_cast<float>(peak) * kSampleScale);
  clips_.push_back(std::move(clip.samples));
  return static_cast<int>(clips_.size()) - 1;
}

bool Mixer::ValidClip(int clip, const char* what) const {
  if (clip >= 0 && static_cast<size_t>(clip) < clips_.size()) return true;
  log_.Line(std::string(what) + ": no audio clip with id " + std::to_string(clip) + " (" +
            std::to_string(clips_.size()) + " clips added)");
  return false;
}

void Mixer::Heard() {
  if (Audible()) silentFrames_ = 0;
}

void Mixer::PlayMusic(int clip) {
  if (!ValidClip(clip, "PlayMusic")) return;
  // An empty clip would loop on nothing: it leaves silence.
  const int next = Pcm(clip).empty() ? -1 : clip;
  if (paused_) {
    music_ = -1;
    pendingMusic_ = next;
    return;
  }
  music_ = next;
  musicAt_ = 0;
  Heard();
}

void Mixer::PlayEffect(int clip, float volume) {
  if (!ValidClip(clip, "PlayEffect")) return;
  if (Pcm(clip).empty() || paused_ || muted_[kEffects]) return;
  if (effects_.size() >= kEffectVoices) effects_.erase(effects_.begin());  // the oldest gives way
  const float v = volume > 0 ? std::min(volume, 1.0f) : 0.0f;               // NaN reads as silence
  effects_.push_back({clip, 0, v});
  Heard();
}

void Mixer::SetMuted(AudioSource source, bool muted) {
  muted_[static_cast<int>(source)] = muted;
  Heard();
}

void Mixer::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;  // every voice holds its place
  if (paused) return;
  if (pendingMusic_ >= 0) {
    music_ = std::exchange(pendingMusic_, -1);
    musicAt_ = 0;
  }
  Heard();
}

bool Mixer::Audible() const {
  if (paused_) return false;
  return (music_ >= 0 && !muted_[kMusic]) || (!effects_.empty() && !muted_[kEffects]);
}

std::vector<float> Mixer::effectVolumes() const {
  std::vector<float> volumes;
  for (const Voice& v : effects_) volumes.push_back(v.volume);
  return volumes;
}

void Mixer::DropEnded() {
  std::erase_if(effects_, [this](const Voice& v) { return v.at >= Pcm(v.clip).size(); });
}

void Mixer::Skip(size_t frames) {
  if (paused_) return;
  if (music_ >= 0) {
    const size_t loop = Pcm(music_).size();
    musicAt_ = (musicAt_ + frames % loop) % loop;
  }
  for (Voice& voice : effects_) voice.at += std::min(frames, Pcm(voice.clip).size() - voice.at);
  DropEnded();
}

void Mixer::Mix(float* out, size_t frames) {
  // Music that is heard writes every sample; anything else starts from silence.
  const bool musicHeard = !paused_ && music_ >= 0 && !muted_[kMusic];
  if (!musicHeard) std::fill(out, out + frames * kOut, 0.0f);
  if (!paused_) {
    if (music_ >= 0) {
      const std::vector<int16_t>& pcm = Pcm(music_);
      if (muted_[kMusic]) {
        musicAt_ = (musicAt_ + frames % pcm.size()) % pcm.size();  // runs on unheard
      } else {
        // In runs up to the loop's end, so the inner loop has no test.
        for (size_t f = 0; f < frames;) {
          const size_t run = std::min(frames - f, pcm.size() - musicAt_);
          const int16_t* src = pcm.data() + musicAt_;
          float* dst = out + f * kOut;
          for (size_t i = 0; i < run; ++i) {
            const float v = static_cast<float>(src[i]) * kSampleScale;
            dst[i * kOut] = v;  // the music is the first sound in the mix
            dst[i * kOut + 1] = v;
          }
          f += run;
          musicAt_ = (musicAt_ + run) % pcm.size();
        }
      }
    }
    bool effectsHeard = false;
    for (Voice& voice : effects_) {
      const std::vector<int16_t>& pcm = Pcm(voice.clip);
      const size_t n = std::min(frames, pcm.size() - voice.at);
      // A muted effect runs on silently and is heard again when unmuted.
      const float gain = muted_[kEffects] ? 0.0f : voice.volume * kSampleScale;
      effectsHeard = effectsHeard || (gain > 0 && n > 0);
      if (gain > 0)
        for (size_t f = 0; f < n; ++f) {
          const float v = static_cast<float>(pcm[voice.at + f]) * gain;
          out[f * kOut] += v;
          out[f * kOut + 1] += v;
        }
      voice.at += n;
    }
    DropEnded();
    // The music alone, below the ceiling, would pass the limiter untouched:
    // its peak is known, so the pass over every sample is spared.
    const float musicPeak = musicHeard ? peaks_[static_cast<size_t>(music_)] : 0.0f;
    if (effectsHeard || !limiter_.PassesUpTo(musicPeak)) limiter_.Process(out, frames, kChannels);
  }
  if (Audible())
    silentFrames_ = 0;
  else
    silentFrames_ += frames;
}

}  // namespace plat
