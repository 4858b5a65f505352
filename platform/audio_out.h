// Audio out: named clips of 16-bit mono PCM at 44100 Hz played on two sources
// (music and effects). Without a device every call is accepted and nothing is
// heard.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

constexpr int kAudioRate = 44100;

enum class AudioSource { Music = 0, Effects = 1 };

struct AudioClip {
  std::string name;
  std::vector<int16_t> samples;  // mono, kAudioRate
  // The largest magnitude among the samples, when the maker knows it; -1:
  // the output finds it (a pass over a loop's megabyte, too long for a slice
  // on a slow phone's main thread).
  int peak = -1;
};

// Makes a batch of clips, one per name asked for and in that order.
using ClipMaker = std::function<std::vector<AudioClip>()>;

// A batch made a bounded step at a time: Step does a piece of the work and
// returns false once there is none left; Take then hands the clips over.
class ClipSteps {
 public:
  virtual ~ClipSteps() = default;
  virtual bool Step() = 0;
  virtual std::vector<AudioClip> Take() = 0;
};
using ClipStepsMaker = std::function<std::unique_ptr<ClipSteps>()>;

class AudioOut {
 public:
  virtual ~AudioOut() = default;
  // Returns the clip's id for Play calls.
  virtual int AddClip(AudioClip clip) = 0;
  // Music: replaces what the music source plays and loops it from the start.
  virtual void PlayMusic(int clip) = 0;
  // Effects: plays once; overlapping effects mix.
  virtual void PlayEffect(int clip, float volume) = 0;
  virtual void SetMuted(AudioSource source, bool muted) = 0;
  virtual bool IsMuted(AudioSource source) const = 0;
  // False when nothing can be heard: callers may then skip synthesizing.
  virtual bool Audible() const { return true; }
  // While paused (the window is minimised) nothing is heard and the music
  // holds its place; effects asked for meanwhile are dropped, music asked
  // for starts on resume. An output that plays nothing may ignore it.
  virtual void SetPaused(bool /*paused*/) {}
  // Adds clips that `make` produces, returning their ids at once. Here they
  // are made on the spot (only named when nothing is audible);
  // BackgroundAudioOut makes them on its worker thread instead.
  virtual std::vector<int> AddClipsLater(AudioSource source, const std::vector<std::string>& names,
                                         const ClipMaker& make);
  // The same for a batch that can be made in steps; an output that makes
  // clips between frames (BackgroundAudioOut without a thread) takes a step
  // at a time. Here: AddClipsLater with every step made at once.
  virtual std::vector<int> AddClipsInSteps(AudioSource source, const std::vector<std::string>& names,
                                           const ClipStepsMaker& make);
};

// `made` cut or padded to one clip per name, unnamed ones named; a mismatch
// is told on stderr (the extra clips are dropped, the missing ones are silent).
std::vector<AudioClip> MatchClips(const std::vector<std::string>& names, std::vector<AudioClip> made);

// Records what would be heard; used by tests and when no device opens.
class SilentAudioOut final : public AudioOut {
 public:
  int AddClip(AudioClip clip) override;
  void PlayMusic(int clip) override;
  void PlayEffect(int clip, float volume) override;
  void SetMuted(AudioSource source, bool muted) override;
  bool IsMuted(AudioSource source) const override;
  bool Audible() const override;
  void SetPaused(bool pause) override { paused = pause; }

  std::vector<std::string> clipNames;
  std::vector<std::string> played;  // "music:<name>" / "effect:<name>", muted sources not recorded
  int musicClip = -1;
  bool paused = false;

 private:
  bool muted_[2] = {false, false};
};

}  // namespace plat
