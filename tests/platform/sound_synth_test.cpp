#include "platform/sound_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

using plat::AudioClip;
using plat::kAudioRate;

// The magnitude of the lowest int16_t value, so a sample of -32768 measures exactly 1.0 and 32767
// just under it.
constexpr double kFullScale = 32768.0;

// The function-local static keeps the clips until the process ends, so references taken from here
// and from Effect() stay valid across tests.
const std::vector<AudioClip>& Effects() {
  static const std::vector<AudioClip> clips = plat::SynthesizeEffects();
  return clips;
}

const std::vector<AudioClip>& Music() {
  static const std::vector<AudioClip> clips = plat::SynthesizeMusic();
  return clips;
}

// A miss marks the test as failed but still has to return a reference, so the caller goes on with
// the first effect. That needs a list with at least one clip.
const AudioClip& Effect(const std::string& name) {
  for (const AudioClip& c : Effects()) {
    if (c.name == name) return c;
  }
  ADD_FAILURE() << "no effect " << name;
  return Effects().front();
}

double Seconds(const AudioClip& c) { return static_cast<double>(c.samples.size()) / kAudioRate; }

double Peak(const AudioClip& c) {
  int peak = 0;
  // Taken in int, because the magnitude of -32768 does not fit in int16_t.
  for (int16_t s : c.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak / kFullScale;
}

// RMS of [from, to) seconds, as a fraction of full scale.
double Rms(const AudioClip& c, double from, double to) {
  // A negative start is raised to 0 before the cast, since converting a negative double to size_t
  // is undefined. The end is cut to the clip's length.
  size_t a = static_cast<size_t>(std::max(0.0, from) * kAudioRate);
  size_t b = std::min(c.samples.size(), static_cast<size_t>(to * kAudioRate));
  // An empty window, or one that starts past the clip's end, counts as silence; going on would
  // divide by zero or wrap the unsigned b - a.
  if (b <= a) return 0.0;
  double sum = 0.0;
  for (size_t i = a; i < b; ++i) sum += static_cast<double>(c.samples[i]) * c.samples[i];
  return std::sqrt(sum / static_cast<double>(b - a)) / kFullScale;
}

double Rms(const AudioClip& c) { return Rms(c, 0.0, Seconds(c)); }

// In-place radix-2 transform without scaling. The size must be a power of two, as the halving and
// doubling below rely on it.
void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // j counts in bit-reversed order beside i: with n = 8, i = 1, 2, 3 gives j = 4, 2, 6. Swapping
  // only when i < j moves each pair once; without that test the second visit would undo the first.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Each pass joins neighbouring transforms of len / 2 into one of len, until a single one covers
  // the whole array.
  for (size_t len = 2; len <= n; len <<= 1) {
    double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0);
      for (size_t k = 0; k < len / 2; ++k) {
        std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

// Power-weighted mean frequency over [from, to) seconds: where the sound's
// energy sits, low for a thump, high for glass.
double SpectralCentroid(const AudioClip& c, double from, double to) {
  constexpr size_t kFrame = 1024;
  constexpr size_t kHop = 512;
  size_t a = static_cast<size_t>(std::max(0.0, from) * kAudioRate);
  size_t b = std::min(c.samples.size(), static_cast<size_t>(to * kAudioRate));
  double weighted = 0.0, total = 0.0;
  std::vector<std::complex<double>> frame(kFrame);
  // The start == a case lets a range shorter than one frame still be measured, padded with zeros.
  // After that only full frames count: for 2000 samples the frames start at 0 and 512, and the
  // samples from 1536 on are left out.
  for (size_t start = a; start + kFrame <= b || start == a; start += kHop) {
    for (size_t i = 0; i < kFrame; ++i) {
      double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kFrame);
      size_t at = start + i;
      frame[i] = at < b ? hann * c.samples[at] : 0.0;
    }
    Fft(frame);
    // Bin 0 is the constant offset; it would add to the total at zero frequency and pull the mean
    // down. The bins above half mirror the lower ones for real input.
    for (size_t k = 1; k < kFrame / 2; ++k) {
      double power = std::norm(frame[k]);
      weighted += power * static_cast<double>(k) * kAudioRate / kFrame;
      total += power;
    }
    if (start + kFrame > b) break;
  }
  // Pure silence has no power to divide by and gives 0.
  return total > 0.0 ? weighted / total : 0.0;
}

double SpectralCentroid(const AudioClip& c) { return SpectralCentroid(c, 0.0, Seconds(c)); }

TEST(SoundSynth, ClipsHaveTheirNamesInIndexOrder) {
  std::vector<std::string> effects, music;
  for (const AudioClip& c : Effects()) effects.push_back(c.name);
  for (const AudioClip& c : Music()) music.push_back(c.name);
  EXPECT_EQ(effects, (std::vector<std::string>{"Click", "JewelCrash", "LockCrash", "IceCrash", "Win", "Lose", "StarIn",
                                               "Fire", "Gun", "Boom", "Tick"}));
  // The literal list above pins the order; this line makes sure the published name table agrees
  // with it.
  EXPECT_EQ(effects, (std::vector<std::string>(plat::kSoundEffectNames.begin(), plat::kSoundEffectNames.end())));
  EXPECT_EQ(music, (std::vector<std::string>{"MenuMusic", "PlayMusic"}));
}

TEST(SoundSynth, PeaksLeaveHeadroomWithoutBeingSilent) {
  struct Group {
    const char* name;
    const std::vector<AudioClip>* clips;
    double minPeak, maxPeak;
  };
  const Group groups[] = {
      {"effects", &Effects(), 0.25, 0.4},  // -8 dBFS: two effects at once still do not clip
      {"music", &Music(), 0.12, 0.2},      // -14 dBFS: under the effects
  };
  for (const Group& g : groups) {
    for (const AudioClip& c : *g.clips) {
      SCOPED_TRACE(std::string(g.name) + " " + c.name);
      ASSERT_FALSE(c.samples.empty());
      EXPECT_GE(Peak(c), g.minPeak);
      EXPECT_LE(Peak(c), g.maxPeak + 1.0 / kFullScale);
      EXPECT_GT(Rms(c), Peak(c) * 0.05) << "more than a lone spike";
      // The output takes the clip's own word for its peak (the limiter
      // leans on it), so it must be the samples' largest magnitude.
      int largest = 0;
      for (const int16_t v : c.samples) largest = std::max(largest, std::abs(static_cast<int>(v)));
      EXPECT_EQ(c.peak, largest);
    }
  }
}

TEST(SoundSynth, EveryEffectStartsAndEndsAtRest) {
  for (const AudioClip& c : Effects()) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.samples.empty());
    // 64 is about 0.2 % of full scale, a jump from silence too small to be heard as a click.
    EXPECT_LE(std::abs(c.samples.front()), 64);
    EXPECT_LE(std::abs(c.samples.back()), 64);
  }
}

TEST(SoundSynth, MusicLoopsWithoutASeamOrAGap) {
  for (const AudioClip& c : Music()) {
    SCOPED_TRACE(c.name);
    EXPECT_GE(Seconds(c), 8.0);
    EXPECT_LE(Seconds(c), 16.0);
    // Across the loop point the wave must not jump: the step from the last
    // sample to the first, and every step near the seam, stays as small as
    // the steps the music takes elsewhere.
    const auto& s = c.samples;
    const size_t n = s.size();
    // The modulo makes the last index compare the last sample with the first, which is the step
    // heard when the clip loops.
    auto step = [&](size_t i) { return std::abs(static_cast<int>(s[(i + 1) % n]) - static_cast<int>(s[i])); };
    const size_t seam = static_cast<size_t>(0.005 * kAudioRate);
    int seamStep = 0, bodyStep = 0;
    for (size_t i = 0; i < n; ++i) {
      bool nearSeam = i < seam || i >= n - seam;
      int& worst = nearSeam ? seamStep : bodyStep;
      worst = std::max(worst, step(i));
    }
    EXPECT_LE(seamStep, bodyStep);
    // No gap: played twice in a row, no 40 ms around the loop point is
    // quieter than the music's quietest moment elsewhere (the breath between
    // two bars).
    AudioClip twice{c.name, c.samples};
    // Two copies end to end turn the loop point into an ordinary place in the middle, so Rms can
    // measure windows that cross it.
    twice.samples.insert(twice.samples.end(), c.samples.begin(), c.samples.end());
    constexpr double kWindow = 0.04;
    std::vector<double> body;
    for (double t = 0.5; t + kWindow < Seconds(c) - 0.5; t += kWindow) body.push_back(Rms(twice, t, t + kWindow));
    std::sort(body.begin(), body.end());
    const double quiet = body.front();
    double seamQuietest = 1;
    // Quarter-window steps overlap the windows, so a short gap cannot fall unnoticed between two
    // of them.
    for (double t = Seconds(c) - 0.5; t + kWindow < Seconds(c) + 0.5; t += kWindow / 4)
      seamQuietest = std::min(seamQuietest, Rms(twice, t, t + kWindow));
    EXPECT_GT(seamQuietest, quiet * 0.8) << "a quiet gap at the loop point";
    // A second floor, tied to the overall level: if the body held a silent window, quiet would be
    // 0 and the check above would prove little.
    EXPECT_GT(seamQuietest, Rms(c) * 0.1);
  }
}

TEST(SoundSynth, EffectsHaveTheirIntendedShape) {
  // Lengths: quick feedback stays short, the result jingles last about 1.2 s.
  EXPECT_LT(Seconds(Effect("Click")), 0.1);
  for (const AudioClip& c : Effects()) {
    if (c.name != "Click") {
      EXPECT_GT(Seconds(c), Seconds(Effect("Click"))) << c.name;
    }
    EXPECT_LE(Seconds(c), 1.5) << c.name;
  }
  EXPECT_NEAR(Seconds(Effect("Win")), 1.2, 0.2);
  EXPECT_NEAR(Seconds(Effect("Lose")), 1.2, 0.2);

  // Spectra: the thump is the lowest sound, glass and sparkles among the brightest.
  double boom = SpectralCentroid(Effect("Boom"));
  EXPECT_LT(boom, 400.0);
  for (const AudioClip& c : Effects()) {
    if (c.name != "Boom") {
      EXPECT_GT(SpectralCentroid(c), 2.0 * boom) << c.name;
    }
  }
  EXPECT_GT(SpectralCentroid(Effect("IceCrash")), SpectralCentroid(Effect("JewelCrash")));
  EXPECT_GT(SpectralCentroid(Effect("IceCrash")), 2500.0);

  // Pitch direction over time: Win and StarIn rise, Lose and Gun fall.
  struct Motion {
    // The windows are in seconds. A late window must begin before the clip ends: past the end the
    // centroid is 0, which would pass as falling.
    const char* name;
    double earlyFrom, earlyTo, lateFrom, lateTo;
    bool rises;
  };
  const Motion motions[] = {
      {"Win", 0.0, 0.2, 0.5, 1.0, true},
      {"StarIn", 0.0, 0.15, 0.4, 0.6, true},
      {"Lose", 0.0, 0.2, 0.7, 1.1, false},
      {"Gun", 0.0, 0.03, 0.12, 0.25, false},
  };
  for (const Motion& m : motions) {
    SCOPED_TRACE(m.name);
    double early = SpectralCentroid(Effect(m.name), m.earlyFrom, m.earlyTo);
    double late = SpectralCentroid(Effect(m.name), m.lateFrom, m.lateTo);
    if (m.rises) {
      // With an early centroid of 1000 Hz, a rising sound must end above 1300 Hz and a falling one
      // below about 769 Hz.
      EXPECT_GT(late, early * 1.3);
    } else {
      EXPECT_LT(late, early / 1.3);
    }
  }
}

TEST(SoundSynth, NoTwoEffectsAreAlike) {
  // Each pair must differ clearly in length or in where its energy sits.
  const auto& fx = Effects();
  std::vector<double> centroids;
  for (const AudioClip& c : fx) centroids.push_back(SpectralCentroid(c));
  for (size_t i = 0; i < fx.size(); ++i) {
    for (size_t j = i + 1; j < fx.size(); ++j) {
      // Larger over smaller, so the order of the pair does not matter. Lengths of 0.30 and 0.33 s
      // give only 1.1, and such a pair then needs centroids more than 1.25 apart.
      double lengthRatio = std::max(Seconds(fx[i]), Seconds(fx[j])) / std::min(Seconds(fx[i]), Seconds(fx[j]));
      double centroidRatio = std::max(centroids[i], centroids[j]) / std::min(centroids[i], centroids[j]);
      EXPECT_TRUE(lengthRatio > 1.15 || centroidRatio > 1.25)
          << fx[i].name << " vs " << fx[j].name << ": length x" << lengthRatio << ", centroid x" << centroidRatio;
    }
  }
}

TEST(SoundSynth, SameSoundsEveryRun) {
  // Compared sample by sample with the cached set, so noise seeded differently on each call would
  // fail here.
  std::vector<AudioClip> again = plat::SynthesizeEffects();
  ASSERT_EQ(again.size(), Effects().size());
  for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].samples, Effects()[i].samples) << again[i].name;
}

}  // namespace
