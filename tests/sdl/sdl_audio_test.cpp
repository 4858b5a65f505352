// The SDL shell around the mixer: its device on SDL's dummy and disk
// drivers, its sleep, and its silence without any device.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backends/sdl/sdl_audio.h"
#include "engine/log.h"
#include "platform/audio_out.h"
#include "sdl_test_support.h"

namespace {

using plat::AudioSource;

plat::AudioClip Constant(const char* name, int16_t value, double seconds) {
  return {name, std::vector<int16_t>(static_cast<size_t>(seconds * plat::kAudioRate), value)};
}

// Waits are on conditions, bounded generously; the mixing itself is
// checked frame by frame in tests/platform/mixer_test.cpp.
constexpr int kWaitMs = 10000;

// Small buffers, so the device opens and closes within milliseconds.
SdlAudioOut::Timing Quick(SdlAudioOut::Clock clock = {}) { return {0.01, 256, std::move(clock)}; }

class SdlAudio : public ::testing::Test {
 protected:
  // Polls `done` until it holds or kWaitMs have passed.
  template <typename Done>
  static bool WaitUntil(Done done) {
    for (int ms = 0; ms < kWaitMs && !done(); ++ms) SDL_Delay(1);
    return done();
  }
};

// Every call reaches the mixer, and the state read back is the mixer's.
TEST_F(SdlAudio, ForwardsEveryCallToItsMixer) {
  sdltest::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  SdlAudioOut out(Quick());
  ASSERT_TRUE(out.deviceOpen()) << (out.log().lines().empty() ? "" : out.log().lines().front());
  EXPECT_TRUE(out.Audible());
  const int music = out.AddClip(Constant("Loop", 3000, 2));
  const int click = out.AddClip(Constant("Click", 5000, 2));
  EXPECT_EQ(music, 0);
  EXPECT_EQ(click, 1);

  out.PlayMusic(music);
  EXPECT_EQ(out.state().music, music);
  out.SetMuted(AudioSource::Music, true);
  EXPECT_TRUE(out.IsMuted(AudioSource::Music));
  EXPECT_FALSE(out.IsMuted(AudioSource::Effects));
  out.PlayEffect(click, 0.5f);
  EXPECT_EQ(out.state().effectVolumes, std::vector<float>{0.5f});
  out.SetPaused(true);
  EXPECT_TRUE(out.paused());
  out.SetPaused(false);
  EXPECT_FALSE(out.paused());

  // Bad ids are reported on the output's log.
  out.log().Clear();
  out.PlayMusic(7);
  out.PlayEffect(-1, 1);
  EXPECT_EQ(out.log().lines().size(), 2u);
}

// With nothing to be heard the device closes, so SDL's audio thread stops
// waking; a sound opens it again, and a muted track runs on by the clock.
TEST_F(SdlAudio, TheDeviceSleepsWhileNothingIsHeard) {
  sdltest::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  std::atomic<double> now{100};
  SdlAudioOut out(Quick([&now] { return now.load(); }));
  ASSERT_TRUE(out.deviceOpen()) << (out.log().lines().empty() ? "" : out.log().lines().front());
  const int loop = out.AddClip(Constant("Loop", 3000, 10));
  const int tone = out.AddClip(Constant("Tone", 5000, 10));
  const int click = out.AddClip(Constant("Click", 5000, 0.01));
  auto awake = [&] { return WaitUntil([&] { return out.state().deviceRunning; }); };
  // Only the mix lets go of the device, after a stretch with nothing heard.
  auto asleep = [&] {
    return WaitUntil([&] {
      const SdlAudioOut::State s = out.state();
      return !s.deviceWanted && !s.deviceRunning;
    });
  };
  EXPECT_TRUE(asleep()) << "an idle device kept running";
  now = now + 20;
  out.PlayEffect(tone, 1);
  EXPECT_TRUE(awake()) << "an effect did not open the device";
  EXPECT_EQ(out.state().effectVolumes.size(), 1u) << "an effect asked for after a sleep was aged by it";
  out.SetMuted(AudioSource::Effects, true);
  EXPECT_TRUE(asleep()) << "the device kept running with the effect muted";
  EXPECT_TRUE(out.state().effectVolumes.empty()) << "a device that slept kept its effects";
  out.SetMuted(AudioSource::Effects, false);
  out.PlayEffect(click, 1);
  EXPECT_TRUE(out.state().deviceWanted) << "an effect did not ask for the device";
  EXPECT_TRUE(asleep()) << "the device kept running after the effect";

  out.SetMuted(AudioSource::Music, true);
  out.PlayMusic(loop);
  EXPECT_FALSE(out.state().deviceWanted) << "muted music asked for the device";
  EXPECT_EQ(out.state().musicSeconds, 0.0);
  now = now + 0.25;
  const double at = out.state().musicSeconds;
  EXPECT_EQ(at, static_cast<double>(static_cast<size_t>(0.25 * plat::kAudioRate)) / plat::kAudioRate)
      << "muted music did not follow the clock";
  EXPECT_FALSE(out.state().deviceRunning) << "muted music opened the device";
  out.SetMuted(AudioSource::Music, false);
  EXPECT_TRUE(awake()) << "unmuted music did not open the device";
  EXPECT_GE(out.state().musicSeconds, at) << "unmuted music started over";
  out.SetPaused(true);
  EXPECT_TRUE(asleep()) << "the device kept running while paused";
  const double held = out.state().musicSeconds;
  now = now + 5;
  EXPECT_EQ(out.state().musicSeconds, held) << "paused music moved on by the clock";
}

TEST_F(SdlAudio, WithoutADeviceItIsSilentAfterOneLogLine) {
  sdltest::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  SdlAudioOut out;
  EXPECT_FALSE(out.deviceOpen());
  EXPECT_FALSE(out.Audible());
  ASSERT_EQ(out.log().lines().size(), 1u);
  const std::string& line = out.log().lines().front();
  EXPECT_EQ(line.rfind("audio: no device (", 0), 0u) << line;
  EXPECT_NE(line.find("); playing silently"), std::string::npos) << line;
  EXPECT_GT(line.size(), std::string("audio: no device (); playing silently").size()) << "the reason is missing";

  const int music = out.AddClip(Constant("Loop", 100, 0.1));
  const int click = out.AddClip({"Click", {}});
  EXPECT_EQ(music, 0);
  EXPECT_EQ(click, 1);
  out.PlayMusic(music);
  out.PlayEffect(click, 1);
  out.SetMuted(AudioSource::Effects, true);
  EXPECT_TRUE(out.IsMuted(AudioSource::Effects));
  EXPECT_FALSE(out.IsMuted(AudioSource::Music));
  out.PlayEffect(click, 1);
  EXPECT_EQ(out.log().lines().size(), 1u);
}

// The disk driver writes what is heard to a file of stereo frames in the
// mixer's floating-point format; read back on the 16-bit scale of the clips.
class DiskAudio : public SdlAudio {
 protected:
  DiskAudio() : path_(assets_.dir() + "/out.raw"), driver_("SDL_AUDIODRIVER", "disk"), file_("SDL_DISKAUDIOFILE", path_.c_str()) {}

  std::vector<float> WrittenFloats() const {
    std::ifstream in(path_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), samples.size() * sizeof(float), reinterpret_cast<char*>(samples.data()));
    return samples;
  }
  std::vector<int16_t> Written() const {
    std::vector<int16_t> out;
    for (float f : WrittenFloats()) out.push_back(static_cast<int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f)));
    return out;
  }
  // Stereo frames whose both samples are `value`.
  static size_t Frames(const std::vector<int16_t>& s, int16_t value) {
    size_t n = 0;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
      if (std::abs(s[i] - value) <= 2 && std::abs(s[i + 1] - value) <= 2) ++n;
    return n;
  }
  sdltest::TempAssets assets_;
  std::string path_;
  sdltest::ScopedEnv driver_, file_;
};

// What the mixer makes reaches the device as stereo float: an effect at half
// volume is heard at half its level, for no longer than it lasts.
TEST_F(DiskAudio, EffectReachesTheDeviceAtItsVolume) {
  auto out = std::make_unique<SdlAudioOut>(Quick());
  ASSERT_TRUE(out->deviceOpen()) << out->log().lines().front();
  const int clip = out->AddClip(Constant("Tone", 8000, 0.1));
  out->PlayEffect(clip, 0.5f);
  EXPECT_TRUE(WaitUntil([&] { return Frames(Written(), 4000) >= plat::kAudioRate / 20; }))
      << "the effect was not heard at half volume";
  out.reset();  // closes the file
  const std::vector<int16_t> all = Written();
  EXPECT_LE(Frames(all, 4000), static_cast<size_t>(plat::kAudioRate / 10 + 64)) << "played longer than the clip";
  EXPECT_EQ(Frames(all, 8000), 0u) << "volume ignored";
}

}  // namespace
