// The output limiter, alone and on the worst pile-up the game makes.
#include "platform/sound_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/sound_synth.h"

namespace {

using plat::AudioClip;
using plat::kAudioRate;

const AudioClip& Named(const std::vector<AudioClip>& clips, const std::string& name) {
  for (const AudioClip& c : clips)
    if (c.name == name) return c;
  ADD_FAILURE() << "no clip " << name;
  return clips.front();
}

float Peak(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
  float p = 0;
  for (size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::fabs(s[i]));
  return p;
}

TEST(SoundLimiter, PassesQuietSoundUntouchedAndHoldsLoudOnesUnderTheCeiling) {
  plat::SoundLimiter limiter(0.9f, 0.25f, kAudioRate);
  std::vector<float> stereo;
  for (int i = 0; i < kAudioRate; ++i) {
    const float v = 0.6f * std::sin(static_cast<float>(i) * 0.05f);
    stereo.push_back(v);
    stereo.push_back(-v);
  }
  const std::vector<float> quiet = stereo;
  limiter.Process(stereo.data(), stereo.size() / 2, 2);
  EXPECT_EQ(stereo, quiet) << "under the ceiling nothing changes";

  // A burst four times too loud, then quiet again.
  for (size_t i = 0; i < stereo.size(); ++i) stereo[i] = quiet[i] * (i < stereo.size() / 4 ? 6.0f : 1.0f);
  limiter.Process(stereo.data(), stereo.size() / 2, 2);
  EXPECT_LE(Peak(stereo), 0.9f);
  EXPECT_GT(Peak(stereo, 0, stereo.size() / 4), 0.85f) << "the burst stays loud";
  for (size_t i = 0; i < stereo.size(); i += 2) EXPECT_EQ(stereo[i], -stereo[i + 1]) << "both channels alike at " << i;
  EXPECT_GT(limiter.gain(), 0.9f) << "recovered within three quarters of a second";
}

// A colour clear fires a beam ("Gun") per jewel of the colour and breaks each
// one ("JewelCrash"); the output has 16 effect channels. All of them start
// together over the play music, at several places in the loop.
TEST(SoundLimiter, AColourClearOverTheMusicStaysUnderFullScale) {
  const std::vector<AudioClip> effects = plat::SynthesizeEffects(), music = plat::SynthesizeMusic();
  const AudioClip& gun = Named(effects, "Gun");
  const AudioClip& crash = Named(effects, "JewelCrash");
  const AudioClip& loop = Named(music, "PlayMusic");
  constexpr int kChannels = 16;
  float rawPeak = 0, limitedPeak = 0;
  for (double at : {0.0, 3.7, 7.1, 15.0}) {
    const size_t start = static_cast<size_t>(at * kAudioRate);
    const size_t length = static_cast<size_t>(kAudioRate);
    std::vector<float> mix(length);
    for (size_t i = 0; i < length; ++i) {
      double v = loop.samples[(start + i) % loop.samples.size()];
      if (i < gun.samples.size()) v += kChannels / 2 * static_cast<double>(gun.samples[i]);
      if (i < crash.samples.size()) v += kChannels / 2 * static_cast<double>(crash.samples[i]);
      mix[i] = static_cast<float>(v / 32768.0);
    }
    rawPeak = std::max(rawPeak, Peak(mix));
    plat::SoundLimiter limiter;
    limiter.Process(mix.data(), mix.size(), 1);
    limitedPeak = std::max(limitedPeak, Peak(mix));
  }
  RecordProperty("raw_peak", std::to_string(rawPeak));
  EXPECT_GT(rawPeak, 1.0f) << "the pile-up would clip unlimited";
  EXPECT_LE(limitedPeak, 0.891f) << "at most -1 dBFS";
  EXPECT_GT(limitedPeak, 0.8f);
}

}  // namespace
