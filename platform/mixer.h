// The mix of the game's sounds: the music loops on one voice, effects play
// once on up to kEffectVoices others. Clips stay 16-bit mono as made; the mix
// is interleaved stereo float, summed in floating point (which does not clip
// while voices add up) and held under full scale by a limiter.
//
// Contract:
// - A pure function of the calls made to it: time is the frames the caller
//   asks for, through Mix (heard) or Skip (passed unheard). It reads no clock,
//   owns no thread and takes no lock; whoever calls it from more than one
//   thread serialises the calls.
// - PlayMusic replaces the music and loops it from its start; an empty clip
//   leaves silence. Asked for while paused, it replaces the old music at
//   once and starts on resume.
// - PlayEffect starts an effect unless its clip is empty, the mix is paused
//   or effects are muted; beyond kEffectVoices the oldest gives way. The
//   volume is clamped to [0, 1], NaN reading as 0.
// - Muted music and muted effects run on silently and are heard from where
//   they got to when unmuted. Paused, every voice holds its place.
// - Skip(n) leaves the voices where Mix(n) would have (the limiter and
//   silentFrames aside): a device that sleeps keeps the music's place so.
// - A clip id that was never added is told on the log and ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/log.h"
#include "platform/audio_out.h"
#include "platform/sound_limiter.h"

namespace plat {

class Mixer {
 public:
  static constexpr int kEffectVoices = 16;
  static constexpr int kChannels = 2;

  explicit Mixer(eng::Log& log) : log_(log) {}

  int AddClip(AudioClip clip);
  void PlayMusic(int clip);
  void PlayEffect(int clip, float volume);
  void SetMuted(AudioSource source, bool muted);
  bool IsMuted(AudioSource source) const { return muted_[static_cast<int>(source)]; }
  void SetPaused(bool paused);
  bool paused() const { return paused_; }
  // Ends every effect (a device that slept has none left to play).
  void StopEffects() { effects_.clear(); }

  // Writes the next `frames` frames of kChannels samples to `out`.
  void Mix(float* out, size_t frames);
  // Moves every voice on by `frames` frames that nobody hears.
  void Skip(size_t frames);

  // Something would be heard if mixed now.
  bool Audible() const;
  // Frames Mix wrote in a row with nothing audible; 0 again once something is.
  size_t silentFrames() const { return silentFrames_; }
  int music() const { return music_; }  // -1 for none
  size_t musicAt() const { return musicAt_; }  // the loop's next frame
  std::vector<float> effectVolumes() const;  // one per effect playing, oldest first

 private:
  struct Voice {
    int clip = -1;
    size_t at = 0;  // next sample
    float volume = 0;
  };
  bool ValidClip(int clip, const char* what) const;
  const std::vector<int16_t>& Pcm(int clip) const { return clips_[static_cast<size_t>(clip)]; }
  void DropEnded();
  void Heard();  // after a call that may have made something audible

  eng::Log& log_;
  std::vector<std::vector<int16_t>> clips_;
  std::vector<float> peaks_;  // each clip's largest magnitude, on the mix's scale
  int music_ = -1;
  size_t musicAt_ = 0;
  int pendingMusic_ = -1;       // asked for while paused
  std::vector<Voice> effects_;  // in the order they started
  bool muted_[2] = {false, false};
  bool paused_ = false;
  size_t silentFrames_ = 0;
  SoundLimiter limiter_;
};

}  // namespace plat
