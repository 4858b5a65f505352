// The mixer, stepped by hand: every frame it writes is checked as a number,
// with no device, clock or thread behind it.
#include "platform/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/log.h"
#include "platform/audio_out.h"
#include "platform/sound_synth.h"

namespace {

using plat::AudioSource;
using plat::kAudioRate;
using plat::Mixer;

constexpr size_t kChannels = Mixer::kChannels;

size_t FramesOf(double seconds) { return static_cast<size_t>(seconds * kAudioRate); }

plat::AudioClip Constant(const char* name, int16_t value, double seconds) {
  return {name, std::vector<int16_t>(FramesOf(seconds), value)};
}

// A loop whose first half is one level and its second another.
plat::AudioClip Halves(int16_t first, int16_t second, double seconds) {
  plat::AudioClip clip = Constant("Halves", first, seconds);
  std::fill(clip.samples.begin() + static_cast<long>(clip.samples.size() / 2), clip.samples.end(), second);
  return clip;
}

float Level(int16_t value) { return static_cast<float>(value) / 32768.0f; }

// Mixes `frames` frames in buffers of `buffer`, as a device would ask.
std::vector<float> Mixed(Mixer& mixer, size_t frames, size_t buffer = 1024) {
  std::vector<float> out(frames * kChannels, -9.0f);  // what is not written shows
  for (size_t at = 0; at < frames; at += buffer) mixer.Mix(out.data() + at * kChannels, std::min(buffer, frames - at));
  return out;
}

class MixerTest : public ::testing::Test {
 protected:
  MixerTest() { log_.SetEcho(false); }

  std::vector<float> Mixed(size_t frames, size_t buffer = 1024) { return ::Mixed(mixer_, frames, buffer); }
  // Stereo frames whose both samples are `value`.
  static size_t Frames(const std::vector<float>& s, float value) {
    size_t n = 0;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
      if (s[i] == value && s[i + 1] == value) ++n;
    return n;
  }
  static float Peak(const std::vector<float>& s) {
    float peak = 0;
    for (float f : s) peak = std::max(peak, std::fabs(f));
    return peak;
  }
  static size_t Silent(const std::vector<float>& s) { return Frames(s, 0.0f); }

  eng::Log log_;
  Mixer mixer_{log_};
};

TEST_F(MixerTest, PlaysMusicAndEffectsOnTheirOwnVoicesAndMutesThem) {
  const int music = mixer_.AddClip(Constant("Loop", 3000, 2));
  const int click = mixer_.AddClip(Constant("Click", 5000, 2));
  const int empty = mixer_.AddClip({"Empty", {}});
  EXPECT_EQ(music, 0);
  EXPECT_EQ(click, 1);
  EXPECT_EQ(empty, 2);
  EXPECT_FALSE(mixer_.Audible());
  EXPECT_EQ(Silent(Mixed(100)), 100u) << "nothing playing is silence";

  mixer_.PlayMusic(music);
  EXPECT_EQ(mixer_.music(), music);
  EXPECT_TRUE(mixer_.Audible());
  EXPECT_EQ(Frames(Mixed(100), Level(3000)), 100u);

  // Muted music keeps running, silently.
  mixer_.SetMuted(AudioSource::Music, true);
  EXPECT_TRUE(mixer_.IsMuted(AudioSource::Music));
  EXPECT_FALSE(mixer_.IsMuted(AudioSource::Effects));
  EXPECT_FALSE(mixer_.Audible());
  EXPECT_EQ(mixer_.music(), music);
  EXPECT_EQ(Silent(Mixed(100)), 100u) << "muted music was heard";
  mixer_.SetMuted(AudioSource::Music, false);

  mixer_.PlayEffect(click, 0.5f);
  ASSERT_EQ(mixer_.effectVolumes(), std::vector<float>{0.5f});
  EXPECT_EQ(Frames(Mixed(100), Level(3000) + 0.5f * Level(5000)), 100u) << "the effect adds to the music at its volume";

  mixer_.SetMuted(AudioSource::Effects, true);
  mixer_.PlayEffect(click, 1);
  EXPECT_EQ(mixer_.effectVolumes().size(), 1u) << "a muted effect was started";
  EXPECT_EQ(Frames(Mixed(100), Level(3000)), 100u) << "a muted effect was heard";
  mixer_.SetMuted(AudioSource::Effects, false);
  EXPECT_EQ(mixer_.effectVolumes(), std::vector<float>{0.5f}) << "the effect's own volume comes back";
  EXPECT_EQ(Frames(Mixed(100), Level(3000) + 0.5f * Level(5000)), 100u);

  // More effects than voices: the oldest give way, the music never does.
  for (int i = 1; i <= 40; ++i) mixer_.PlayEffect(click, static_cast<float>(i) / 64);
  std::vector<float> newest;
  for (int i = 40 - Mixer::kEffectVoices + 1; i <= 40; ++i) newest.push_back(static_cast<float>(i) / 64);
  EXPECT_EQ(mixer_.effectVolumes(), newest);
  EXPECT_EQ(mixer_.music(), music);
  // A volume below 0 is silence, and so is NaN; above 1 is 1.
  mixer_.PlayEffect(click, -0.5f);
  mixer_.PlayEffect(click, std::nanf(""));
  mixer_.PlayEffect(click, 3);
  const std::vector<float> volumes = mixer_.effectVolumes();
  EXPECT_EQ(std::count(volumes.begin(), volumes.end(), 0.0f), 2);
  EXPECT_EQ(volumes.back(), 1.0f);

  // Another track replaces the music; an empty one leaves silence, and an
  // empty effect is not started.
  mixer_.PlayMusic(empty);
  EXPECT_EQ(mixer_.music(), -1);
  mixer_.PlayEffect(empty, 1);
  EXPECT_EQ(mixer_.effectVolumes().back(), 1.0f);

  // Bad ids are reported and ignored.
  mixer_.PlayMusic(7);
  mixer_.PlayEffect(-1, 1);
  ASSERT_EQ(log_.lines().size(), 2u);
  EXPECT_EQ(log_.lines()[0], "PlayMusic: no audio clip with id 7 (3 clips added)");
  EXPECT_EQ(log_.lines()[1], "PlayEffect: no audio clip with id -1 (3 clips added)");
  EXPECT_EQ(mixer_.music(), -1);
}

// Buffers that split the loop and the effect anywhere: the music comes round
// without a gap, and an effect is heard at its volume for its length, once.
TEST_F(MixerTest, EffectReachesTheOutputAtItsVolumeForItsLength) {
  const int tone = mixer_.AddClip(Constant("Tone", 8000, 0.5));
  const int loop = mixer_.AddClip(Halves(1000, 2000, 0.1));
  mixer_.PlayEffect(tone, 0.5f);
  const std::vector<float> alone = Mixed(FramesOf(0.6), 997);
  EXPECT_EQ(Frames(alone, 0.5f * Level(8000)), FramesOf(0.5));
  EXPECT_EQ(Silent(alone), FramesOf(0.6) - FramesOf(0.5)) << "played longer than the clip";
  EXPECT_TRUE(mixer_.effectVolumes().empty()) << "an ended effect kept its voice";

  mixer_.PlayMusic(loop);
  const std::vector<float> looped = Mixed(FramesOf(0.35), 331);
  const size_t half = FramesOf(0.1) / 2;
  for (size_t f = 0; f < FramesOf(0.35); ++f) {
    const float want = Level((f % (2 * half)) < half ? 1000 : 2000);
    ASSERT_EQ(looped[f * 2], want) << "frame " << f;
    ASSERT_EQ(looped[f * 2 + 1], want) << "frame " << f;
  }
}

TEST_F(MixerTest, PausingHoldsTheMusicDropsEffectsAndDefersNewMusic) {
  const int menu = mixer_.AddClip(Halves(3000, 3500, 2));
  const int play = mixer_.AddClip(Constant("Play", 4000, 2));
  const int click = mixer_.AddClip(Constant("Click", 5000, 2));
  mixer_.PlayMusic(menu);
  mixer_.PlayEffect(click, 1);
  Mixed(1000);
  mixer_.SetPaused(true);
  EXPECT_TRUE(mixer_.paused());
  EXPECT_FALSE(mixer_.Audible());
  EXPECT_EQ(Silent(Mixed(FramesOf(0.1))), FramesOf(0.1)) << "paused, something was heard";
  mixer_.Skip(FramesOf(1.5));
  EXPECT_EQ(mixer_.music(), menu) << "the music keeps its place";
  EXPECT_EQ(mixer_.musicAt(), 1000u) << "paused music moved on";
  mixer_.PlayEffect(click, 1);
  EXPECT_EQ(mixer_.effectVolumes().size(), 1u) << "an effect was started while paused";
  mixer_.SetPaused(true);  // twice is once
  mixer_.SetPaused(false);
  EXPECT_FALSE(mixer_.paused());
  EXPECT_EQ(mixer_.music(), menu);
  EXPECT_EQ(Frames(Mixed(100), Level(3000) + Level(5000)), 100u) << "both resume where they were held";
  EXPECT_EQ(mixer_.musicAt(), 1100u);

  // Music asked for while paused replaces the old and starts on resume.
  mixer_.SetPaused(true);
  mixer_.PlayMusic(play);
  EXPECT_EQ(mixer_.music(), -1);
  mixer_.SetPaused(false);
  EXPECT_EQ(mixer_.music(), play);
  EXPECT_EQ(mixer_.musicAt(), 0u);
}

// The loop's first half is one level, its second another: music unmuted
// after a muted stretch is heard from where it has got to, whether that
// stretch was mixed (a device running for an effect) or skipped (a device
// asleep, moved on by the clock).
TEST_F(MixerTest, MutedMusicRunsSilentlyAndIsHeardWhenUnmuted) {
  for (const bool skipped : {false, true}) {
    SCOPED_TRACE(skipped ? "skipped while muted" : "mixed while muted");
    Mixer mixer(log_);
    const int id = mixer.AddClip(Halves(6000, 9000, 1.6));
    mixer.SetMuted(AudioSource::Music, true);
    mixer.PlayMusic(id);
    EXPECT_FALSE(mixer.Audible());
    if (skipped) {
      mixer.Skip(FramesOf(0.3));
      mixer.Skip(FramesOf(0.6));
    } else {
      EXPECT_EQ(Silent(::Mixed(mixer, FramesOf(0.9))), FramesOf(0.9)) << "muted music was heard";
    }
    const size_t at = skipped ? FramesOf(0.3) + FramesOf(0.6) : FramesOf(0.9);
    EXPECT_EQ(mixer.musicAt(), at) << "muted music did not keep its place";
    mixer.SetMuted(AudioSource::Music, false);
    EXPECT_TRUE(mixer.Audible());
    const std::vector<float> heard = ::Mixed(mixer, FramesOf(0.9));
    ASSERT_EQ(heard[0], Level(9000)) << "unmuted music started over instead of running on while muted";
    const size_t second = FramesOf(1.6) - at;  // frames left of the loop's second half
    EXPECT_EQ(Frames(heard, Level(9000)), second);
    // It loops: the first half comes round again.
    EXPECT_EQ(Frames(heard, Level(6000)), FramesOf(0.9) - second) << "the loop did not repeat";
  }
}

// Effects run on silently while muted too, and skipping ends them as mixing would.
TEST_F(MixerTest, MutedEffectsRunOnAndSkippedOnesEnd) {
  const int blip = mixer_.AddClip(Halves(4000, 8000, 0.2));
  mixer_.PlayEffect(blip, 1);
  mixer_.SetMuted(AudioSource::Effects, true);
  EXPECT_EQ(Silent(Mixed(FramesOf(0.1))), FramesOf(0.1));
  mixer_.SetMuted(AudioSource::Effects, false);
  const std::vector<float> rest = Mixed(FramesOf(0.1));
  EXPECT_EQ(rest[0], Level(8000)) << "an unmuted effect started over";

  mixer_.PlayEffect(blip, 1);
  mixer_.PlayEffect(blip, 0.5f);
  mixer_.Skip(FramesOf(0.15));
  EXPECT_EQ(mixer_.effectVolumes().size(), 2u);
  EXPECT_EQ(Frames(Mixed(10), 1.5f * Level(8000)), 10u) << "skipped effects did not move on";
  mixer_.Skip(FramesOf(1));
  EXPECT_TRUE(mixer_.effectVolumes().empty()) << "skipping past their end kept them";
}

// The count the SDL shell sleeps its device by.
TEST_F(MixerTest, CountsTheFramesMixedWhileNothingIsAudible) {
  const int loop = mixer_.AddClip(Constant("Loop", 3000, 1));
  const int click = mixer_.AddClip(Constant("Click", 5000, 0.01));
  Mixed(500);
  EXPECT_EQ(mixer_.silentFrames(), 500u);
  mixer_.PlayEffect(click, 1);
  EXPECT_EQ(mixer_.silentFrames(), 0u) << "a sound asked for did not reset the count";
  Mixed(400, 100);
  EXPECT_EQ(mixer_.silentFrames(), 0u) << "counted while the effect played";
  Mixed(300, 100);
  EXPECT_EQ(mixer_.silentFrames(), 300u) << "not counted from the buffer the effect ended in";
  mixer_.PlayMusic(loop);
  Mixed(300);
  EXPECT_EQ(mixer_.silentFrames(), 0u);
  mixer_.SetMuted(AudioSource::Music, true);
  Mixed(300);
  mixer_.Skip(5000);
  EXPECT_EQ(mixer_.silentFrames(), 300u) << "skipped frames are not mixed ones";
  mixer_.SetMuted(AudioSource::Music, false);
  EXPECT_EQ(mixer_.silentFrames(), 0u);
  mixer_.SetPaused(true);
  Mixed(200);
  EXPECT_EQ(mixer_.silentFrames(), 200u);
}

// Music alone skips the limiter's pass only while it is below the ceiling:
// a loud loop is still held under it, a quiet one is heard as it is.
TEST_F(MixerTest, MusicAloneIsLimitedOnlyWhenLoud) {
  mixer_.PlayMusic(mixer_.AddClip(Constant("Loud", 31000, 0.5)));
  const std::vector<float> held = Mixed(FramesOf(0.3));
  EXPECT_GT(Peak(held), 0.8f) << "nothing heard";
  EXPECT_LE(Peak(held), 0.891f) << "a loud loop went past the ceiling";
  Mixer fresh(log_);
  fresh.PlayMusic(fresh.AddClip(Constant("Quiet", 12000, 0.5)));
  EXPECT_EQ(Frames(::Mixed(fresh, FramesOf(0.3)), Level(12000)), FramesOf(0.3)) << "a quiet loop was changed";
}

// The worst pile-up a colour clear makes: a beam and a crash per jewel, on
// every effect voice at once, over the music. The mix sums in floating point
// and the limiter keeps it under full scale. The music stands in as a square
// wave a little above the loops' peak (-14 dBFS) that meets every peak of the
// effects with its own; the synthesized loops take most of a second to make,
// and the limiter's own test mixes them.
TEST_F(MixerTest, AColourClearOverTheMusicNeverClips) {
  int gun = -1, crash = -1;
  for (plat::AudioClip& c : plat::SynthesizeEffects()) {
    const std::string name = c.name;
    const int id = mixer_.AddClip(std::move(c));
    if (name == "Gun") gun = id;
    if (name == "JewelCrash") crash = id;
  }
  ASSERT_GE(gun, 0);
  ASSERT_GE(crash, 0);
  plat::AudioClip square = Constant("Square", 8000, 1);
  for (size_t i = 0; i < square.samples.size(); ++i)
    if ((i / 50) % 2) square.samples[i] = -8000;
  mixer_.PlayMusic(mixer_.AddClip(std::move(square)));
  Mixed(FramesOf(0.3));
  for (int i = 0; i < Mixer::kEffectVoices / 2; ++i) {
    mixer_.PlayEffect(gun, 1);
    mixer_.PlayEffect(crash, 1);
  }
  const std::vector<float> all = Mixed(FramesOf(0.7));
  EXPECT_GT(Peak(all), 0.5f) << "the pile-up is loud";
  EXPECT_LE(Peak(all), 0.891f) << "limited to -1 dBFS";
}

}  // namespace
