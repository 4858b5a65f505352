// BackgroundAudioOut without a thread (the web's form): clips made a step at
// a time in the caller's slices, bounded by the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_out.h"
#include "platform/background_audio_out.h"
#include "platform/sound_synth.h"

namespace {

class Recorder final : public plat::AudioOut {
 public:
  int AddClip(plat::AudioClip clip) override {
    if (clock) *clock += installSeconds;
    names.push_back(clip.name);
    return static_cast<int>(names.size()) - 1;
  }
  void PlayMusic(int clip) override { played.push_back("music:" + names.at(static_cast<size_t>(clip))); }
  void PlayEffect(int clip, float) override { played.push_back("effect:" + names.at(static_cast<size_t>(clip))); }
  void SetMuted(plat::AudioSource, bool) override {}
  bool IsMuted(plat::AudioSource) const override { return false; }
  std::vector<std::string> names;
  std::vector<std::string> played;
  double* clock = nullptr;  // moved on by installSeconds for each clip taken
  double installSeconds = 0;
};

// A batch of steps, each moving the test's clock on by its own seconds.
class CountedSteps final : public plat::ClipSteps {
 public:
  CountedSteps(std::vector<std::string> names, std::vector<double> seconds, double& clock, int& taken)
      : names_(std::move(names)), seconds_(std::move(seconds)), left_(static_cast<int>(seconds_.size())),
        clock_(clock), taken_(taken) {}
  bool Step() override {
    clock_ += seconds_[seconds_.size() - static_cast<size_t>(left_)];
    ++taken_;
    return --left_ > 0;
  }
  std::vector<plat::AudioClip> Take() override {
    EXPECT_EQ(left_, 0) << "taken before the last step";
    std::vector<plat::AudioClip> clips;
    for (const std::string& n : names_) clips.push_back({n, std::vector<int16_t>(4, 1)});
    return clips;
  }

 private:
  std::vector<std::string> names_;
  std::vector<double> seconds_;
  int left_;
  double& clock_;
  int& taken_;
};

struct Rig {
  double clock = 100;
  int steps = 0;  // every Step call, of every batch
  Recorder* out = nullptr;
  std::unique_ptr<plat::BackgroundAudioOut> audio;
  Rig() {
    auto recorder = std::make_unique<Recorder>();
    out = recorder.get();
    out->clock = &clock;
    audio = std::make_unique<plat::BackgroundAudioOut>(std::move(recorder), [this] { return clock; },
                                                       plat::BackgroundAudioOut::Worker::Caller);
  }
  plat::ClipStepsMaker Maker(std::vector<std::string> names, int count, double stepSeconds) {
    return Maker(std::move(names), std::vector<double>(static_cast<size_t>(count), stepSeconds));
  }
  plat::ClipStepsMaker Maker(std::vector<std::string> names, std::vector<double> seconds) {
    return [this, names, seconds] { return std::make_unique<CountedSteps>(names, seconds, clock, steps); };
  }
  // Each call's length, until nothing is left to make.
  std::vector<double> SliceUntilIdle(double seconds) {
    std::vector<double> took;
    for (double t0 = clock; audio->Work(seconds); t0 = clock) {
      took.push_back(clock - t0);
      if (took.size() > 10000) break;  // a slice that makes nothing
    }
    return took;
  }
};

TEST(CallerAudioOut, WorkStopsOnceItsTimeIsUpAndMakesNothingBeforeStart) {
  Rig rig;
  const std::vector<int> ids = rig.audio->AddClipsInSteps(plat::AudioSource::Music, {"Menu", "Play"},
                                                          rig.Maker({"Menu", "Play"}, 10, 0.001));
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_FALSE(rig.audio->Work(1));  // not started
  EXPECT_EQ(rig.steps, 0);
  rig.audio->Start();
  // 3.5 ms at a millisecond a step: a fourth step would end past the time.
  EXPECT_TRUE(rig.audio->Work(0.0035));
  EXPECT_EQ(rig.steps, 3);
  EXPECT_FALSE(rig.audio->Idle());
  EXPECT_TRUE(rig.out->names.empty()) << "clips installed before their batch was made";
  // A step longer than the slice still makes progress: one step a call.
  EXPECT_TRUE(rig.audio->Work(0));
  EXPECT_EQ(rig.steps, 4);
  while (rig.audio->Work(0.002)) {
  }
  EXPECT_EQ(rig.steps, 10);
  EXPECT_TRUE(rig.audio->Idle());
  EXPECT_EQ(rig.out->names, (std::vector<std::string>{"Menu", "Play"}));
  EXPECT_FALSE(rig.audio->Work(1));
}

TEST(CallerAudioOut, EffectsGoFirstAndWhatWaitedPlaysOnceMade) {
  Rig rig;
  const std::vector<int> music =
      rig.audio->AddClipsInSteps(plat::AudioSource::Music, {"Menu"}, rig.Maker({"Menu"}, 3, 0.001));
  const std::vector<int> effects =
      rig.audio->AddClipsInSteps(plat::AudioSource::Effects, {"Click"}, rig.Maker({"Click"}, 2, 0.001));
  rig.audio->PlayMusic(music[0]);
  rig.audio->Start();
  rig.audio->PlayEffect(effects[0], 1);
  // The effect waits at most kEffectWait; its batch is made well within it.
  // Handing its clip over would end past the slice's time: that is the
  // next slice's work, not this one's.
  EXPECT_TRUE(rig.audio->Work(0.0025));
  EXPECT_EQ(rig.steps, 2);
  EXPECT_TRUE(rig.out->names.empty());
  EXPECT_TRUE(rig.audio->Work(0));
  EXPECT_EQ(rig.steps, 2) << "handing the clips over was that slice's work";
  EXPECT_EQ(rig.out->names, (std::vector<std::string>{"Click"}));
  EXPECT_EQ(rig.out->played, (std::vector<std::string>{"effect:Click"}));
  while (rig.audio->Work(0.01)) {
  }
  EXPECT_EQ(rig.out->played, (std::vector<std::string>{"effect:Click", "music:Menu"}));
}

// Slices keep to their time when the pieces (steps, and each clip handed
// over) are shorter than it; a piece longer than the time is a slice of its
// own. Milliseconds: each step, the batch's steps, the handing over of a
// clip, the slice's time.
TEST(CallerAudioOut, SlicesKeepToTheirTime) {
  struct Case {
    double step;
    int steps;
    double install;
    double slice;
  };
  for (const Case c : {Case{0.3, 40, 0.1, 2.5}, Case{1.0, 12, 0.2, 3.0}, Case{0.7, 30, 1.9, 4.0},
                       Case{0.9, 10, 0.0, 1.0}, Case{5.0, 4, 0.5, 4.0}}) {
    SCOPED_TRACE(testing::Message() << c.step << " ms steps, " << c.slice << " ms slices");
    Rig rig;
    rig.out->installSeconds = c.install / 1000;
    rig.audio->AddClipsInSteps(plat::AudioSource::Music, {"A", "B", "C"}, rig.Maker({"A", "B", "C"}, c.steps, c.step / 1000));
    rig.audio->Start();
    const std::vector<double> took = rig.SliceUntilIdle(c.slice / 1000);
    EXPECT_EQ(rig.steps, c.steps);
    EXPECT_EQ(rig.out->names, (std::vector<std::string>{"A", "B", "C"}));
    const double longest = std::max(c.step, c.install) / 1000;
    for (const double t : took) EXPECT_LE(t, std::max(c.slice / 1000, longest) + 1e-9);
    // Not one piece a slice where several fit.
    if (2 * longest <= c.slice / 1000) {
      EXPECT_LT(took.size(), static_cast<size_t>(c.steps)) << "slices made one piece each";
    }
  }
}

// Pieces that grow for good overrun a few slices, until four of them have
// been seen; the slices after that expect them.
TEST(CallerAudioOut, LongerPiecesOverrunAFewSlicesOnly) {
  Rig rig;
  // 0.4 ms pieces, seven to the first slice; the fifth of the second is the
  // first long one.
  std::vector<double> seconds(11, 0.0004);
  seconds.resize(30, 0.002);
  rig.audio->AddClipsInSteps(plat::AudioSource::Effects, {"Boom"}, rig.Maker({"Boom"}, seconds));
  rig.audio->Start();
  const std::vector<double> took = rig.SliceUntilIdle(0.003);
  EXPECT_EQ(rig.steps, 30);
  int over = 0;
  for (const double t : took) over += t > 0.003 + 1e-9;
  EXPECT_GE(over, 1);
  EXPECT_LE(over, 3);
  for (size_t i = took.size() - 10; i < took.size(); ++i) EXPECT_LE(took[i], 0.003 + 1e-9) << "slice " << i;
}

// Pieces the system held up now and then (a throttled or preempted
// thread) do not leave the slices that follow making one piece each.
TEST(CallerAudioOut, HeldUpPiecesDoNotStallTheSlices) {
  Rig rig;
  std::vector<double> seconds(300, 0.0004);
  for (size_t i = 20; i < seconds.size(); i += 9) seconds[i] = 0.002;
  rig.audio->AddClipsInSteps(plat::AudioSource::Music, {"Menu"}, rig.Maker({"Menu"}, seconds));
  rig.audio->Start();
  const std::vector<double> took = rig.SliceUntilIdle(0.003);
  EXPECT_EQ(rig.steps, 300);
  // 170 ms of pieces in 3 ms slices: about 60, and a few more that stop
  // after a held-up piece. Were each held-up piece taken as what the next
  // would take, every slice would make three (100 slices).
  EXPECT_LT(took.size(), 80u);
}

TEST(CallerAudioOut, AWholeBatchIsMadeInOneCall) {
  Rig rig;
  int made = 0;
  rig.audio->AddClipsLater(plat::AudioSource::Effects, {"A", "B"}, [&made] {
    ++made;
    return std::vector<plat::AudioClip>{{"A", {1}}, {"B", {2}}};
  });
  rig.audio->Start();
  EXPECT_TRUE(rig.audio->Work(0));
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(rig.audio->Idle());
  EXPECT_EQ(rig.out->names, (std::vector<std::string>{"A", "B"}));
}

// The game's own sounds in steps: many short steps, and the same samples
// whether made in one go or interleaved with another batch's steps.
TEST(SynthSteps, ManySmallStepsMakeTheSameSamples) {
  const std::vector<plat::AudioClip> effects = plat::SynthesizeEffects();
  const std::vector<plat::AudioClip> music = plat::SynthesizeMusic();
  std::unique_ptr<plat::ClipSteps> e = plat::EffectSteps();
  std::unique_ptr<plat::ClipSteps> m = plat::MusicSteps();
  int effectSteps = 0, musicSteps = 0;
  bool eMore = true, mMore = true;
  while (eMore || mMore) {
    if (eMore) eMore = e->Step(), ++effectSteps;
    if (mMore) mMore = m->Step(), ++musicSteps;
  }
  size_t musicSamples = 0;
  for (const plat::AudioClip& c : music) musicSamples += c.samples.size();
  // A step is a few thousand samples of one note at most, so the loops take
  // at least a step for each 2048 of their samples.
  EXPECT_GE(static_cast<size_t>(musicSteps), musicSamples / 2048);
  EXPECT_GT(effectSteps, 30);
  const std::vector<plat::AudioClip> e2 = e->Take(), m2 = m->Take();
  ASSERT_EQ(e2.size(), effects.size());
  ASSERT_EQ(m2.size(), music.size());
  for (size_t i = 0; i < effects.size(); ++i) {
    EXPECT_EQ(e2[i].name, effects[i].name);
    EXPECT_TRUE(e2[i].samples == effects[i].samples) << effects[i].name;
  }
  for (size_t i = 0; i < music.size(); ++i) {
    EXPECT_EQ(m2[i].name, music[i].name);
    EXPECT_TRUE(m2[i].samples == music[i].samples) << music[i].name;
  }
}

}  // namespace
