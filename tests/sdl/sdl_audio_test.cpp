// SdlAudioOut on SDL's dummy and disk drivers, and without any device.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/sdl_audio.h"
#include "engine/log.h"
#include "platform/audio_out.h"
#include "platform/sound_synth.h"
#include "sdl_test_support.h"

namespace {

using plat::AudioSource;

plat::AudioClip Constant(const char* name, int16_t value, double seconds) {
  return {name, std::vector<int16_t>(static_cast<size_t>(seconds * plat::kAudioRate), value)};
}

size_t PlayingEffects(SdlAudioOut& out) { return out.state().effectVolumes.size(); }

class SdlAudio : public ::testing::Test {};

TEST_F(SdlAudio, PlaysMusicAndEffectsOnTheirOwnVoicesAndMutesThem) {
  sdltest::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  SdlAudioOut out;
  ASSERT_TRUE(out.deviceOpen()) << (out.log().lines().empty() ? "" : out.log().lines().front());
  EXPECT_TRUE(out.Audible());
  const int music = out.AddClip(Constant("Loop", 3000, 2));
  const int click = out.AddClip(Constant("Click", 5000, 2));
  const int empty = out.AddClip({"Empty", {}});
  EXPECT_EQ(music, 0);
  EXPECT_EQ(click, 1);
  EXPECT_EQ(empty, 2);

  out.PlayMusic(music);
  EXPECT_EQ(out.state().music, music);

  // Muted music keeps running, silently.
  out.SetMuted(AudioSource::Music, true);
  EXPECT_TRUE(out.IsMuted(AudioSource::Music));
  EXPECT_FALSE(out.IsMuted(AudioSource::Effects));
  EXPECT_EQ(out.state().music, music);
  out.SetMuted(AudioSource::Music, false);

  out.PlayEffect(click, 0.5f);
  ASSERT_EQ(PlayingEffects(out), 1u);
  EXPECT_FLOAT_EQ(out.state().effectVolumes[0], 0.5f);

  out.SetMuted(AudioSource::Effects, true);
  out.PlayEffect(click, 1);
  EXPECT_EQ(PlayingEffects(out), 1u) << "a muted effect was started";
  out.SetMuted(AudioSource::Effects, false);
  EXPECT_FLOAT_EQ(out.state().effectVolumes[0], 0.5f) << "the effect's own volume comes back";

  // More effects than voices: the oldest give way, the music never does.
  for (int i = 0; i < 40; ++i) out.PlayEffect(click, 1);
  EXPECT_EQ(PlayingEffects(out), static_cast<size_t>(SdlAudioOut::kEffectVoices));
  EXPECT_EQ(out.state().music, music);
  // A volume below 0 is silence, and so is NaN.
  out.PlayEffect(click, -0.5f);
  out.PlayEffect(click, std::nanf(""));
  const std::vector<float> volumes = out.state().effectVolumes;
  EXPECT_EQ(std::count(volumes.begin(), volumes.end(), 0.0f), 2);

  // Another track replaces the music; an empty one leaves silence.
  out.PlayMusic(empty);
  EXPECT_EQ(out.state().music, -1);

  // Bad ids are reported and ignored.
  out.log().Clear();
  out.PlayMusic(7);
  out.PlayEffect(-1, 1);
  EXPECT_EQ(out.log().lines().size(), 2u);
}

TEST_F(SdlAudio, PausingHoldsTheMusicDropsEffectsAndDefersNewMusic) {
  sdltest::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  SdlAudioOut out;
  ASSERT_TRUE(out.deviceOpen()) << (out.log().lines().empty() ? "" : out.log().lines().front());
  const int menu = out.AddClip(Constant("Menu", 3000, 2));
  const int play = out.AddClip(Constant("Play", 4000, 2));
  const int click = out.AddClip(Constant("Click", 5000, 2));
  out.PlayMusic(menu);
  out.PlayEffect(click, 1);
  out.SetPaused(true);
  EXPECT_TRUE(out.paused());
  const double held = out.state().musicSeconds;
  SDL_Delay(100);
  EXPECT_EQ(out.state().music, menu) << "the music keeps its place";
  EXPECT_DOUBLE_EQ(out.state().musicSeconds, held) << "paused music moved on";
  out.PlayEffect(click, 1);
  EXPECT_EQ(PlayingEffects(out), 1u) << "an effect was started while paused";
  out.SetPaused(true);  // twice is once
  out.SetPaused(false);
  EXPECT_FALSE(out.paused());
  EXPECT_EQ(out.state().music, menu);

  // Music asked for while paused replaces the old and starts on resume.
  out.SetPaused(true);
  out.PlayMusic(play);
  EXPECT_EQ(out.state().music, -1);
  out.SetPaused(false);
  EXPECT_EQ(out.state().music, play);
}

// With nothing to be heard the device closes, so SDL's audio thread stops
// waking; a sound opens it again, and a muted track runs on by the clock.
TEST_F(SdlAudio, TheDeviceSleepsWhileNothingIsHeard) {
  sdltest::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  SdlAudioOut out;
  ASSERT_TRUE(out.deviceOpen()) << (out.log().lines().empty() ? "" : out.log().lines().front());
  const int loop = out.AddClip(Constant("Loop", 3000, 10));
  const int click = out.AddClip(Constant("Click", 5000, 0.05));
  auto waitRunning = [&](bool running) {
    for (int i = 0; i < 300 && out.state().deviceRunning != running; ++i) SDL_Delay(10);
    return out.state().deviceRunning == running;
  };
  EXPECT_TRUE(waitRunning(false)) << "an idle device kept running";
  out.PlayEffect(click, 1);
  EXPECT_TRUE(waitRunning(true)) << "an effect did not open the device";
  EXPECT_TRUE(waitRunning(false)) << "the device kept running after the effect";

  out.SetMuted(AudioSource::Music, true);
  out.PlayMusic(loop);
  SDL_Delay(50);
  EXPECT_FALSE(out.state().deviceRunning) << "muted music opened the device";
  SDL_Delay(250);
  const double at = out.state().musicSeconds;
  EXPECT_GE(at, 0.25) << "muted music stood still";
  EXPECT_LT(at, 2.0);
  out.SetMuted(AudioSource::Music, false);
  EXPECT_TRUE(waitRunning(true)) << "unmuted music did not open the device";
  EXPECT_GE(out.state().musicSeconds, at) << "unmuted music started over";
  out.SetPaused(true);
  EXPECT_TRUE(waitRunning(false)) << "the device kept running while paused";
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
  // Waits (up to a few seconds) until `frames` frames of `value` were written.
  bool WaitFor(int16_t value, size_t frames) const {
    for (int i = 0; i < 500; ++i) {
      if (Frames(Written(), value) >= frames) return true;
      SDL_Delay(10);
    }
    return false;
  }

  sdltest::TempAssets assets_;
  std::string path_;
  sdltest::ScopedEnv driver_, file_;
};

TEST_F(DiskAudio, EffectReachesTheDeviceAtItsVolume) {
  auto out = std::make_unique<SdlAudioOut>();
  ASSERT_TRUE(out->deviceOpen()) << out->log().lines().front();
  const int clip = out->AddClip(Constant("Tone", 8000, 0.5));
  out->PlayEffect(clip, 0.5f);
  EXPECT_TRUE(WaitFor(4000, plat::kAudioRate * 2 / 5)) << "the effect was not heard at half volume";
  out.reset();  // closes the file
  const std::vector<int16_t> all = Written();
  EXPECT_LE(Frames(all, 4000), static_cast<size_t>(plat::kAudioRate / 2 + 64)) << "played longer than the clip";
  EXPECT_EQ(Frames(all, 8000), 0u) << "volume ignored";
}

// The loop's first half is one level, its second another: music unmuted
// after a muted stretch is heard from where the clock has brought it.
TEST_F(DiskAudio, MutedMusicRunsSilentlyAndIsHeardWhenUnmuted) {
  SdlAudioOut out;
  ASSERT_TRUE(out.deviceOpen()) << out.log().lines().front();
  plat::AudioClip loop = Constant("Loop", 6000, 1.6);
  std::fill(loop.samples.begin() + static_cast<long>(loop.samples.size() / 2), loop.samples.end(), int16_t{9000});
  const int id = out.AddClip(std::move(loop));
  out.SetMuted(AudioSource::Music, true);
  out.PlayMusic(id);
  SDL_Delay(900);
  EXPECT_EQ(Frames(Written(), 6000) + Frames(Written(), 9000), 0u) << "muted music was heard";
  out.SetMuted(AudioSource::Music, false);
  ASSERT_TRUE(WaitFor(9000, plat::kAudioRate / 10)) << "unmuted music was not heard";
  const std::vector<int16_t> all = Written();
  size_t first = 0;
  while (first + 1 < all.size() && std::abs(all[first]) < 100) first += 2;
  ASSERT_LT(first, all.size());
  EXPECT_NEAR(all[first], 9000, 2) << "unmuted music started over instead of running on while muted";
  // It loops: the first half comes round again.
  EXPECT_TRUE(WaitFor(6000, plat::kAudioRate / 10)) << "the loop did not repeat";
}

// Music alone skips the limiter's pass only while it is below the ceiling:
// a loud loop is still held under it, a quiet one is heard as it is.
TEST_F(DiskAudio, MusicAloneIsLimitedOnlyWhenLoud) {
  for (const int16_t level : {int16_t{31000}, int16_t{12000}}) {
    {
      SdlAudioOut out;
      ASSERT_TRUE(out.deviceOpen()) << out.log().lines().front();
      out.PlayMusic(out.AddClip(Constant("Loop", level, 0.5)));
      SDL_Delay(400);
    }
    float peak = 0;
    for (float f : WrittenFloats()) peak = std::max(peak, std::fabs(f));
    ASSERT_GT(peak, 0.2f) << "nothing heard";
    if (level > 0.89f * 32768) {
      EXPECT_LE(peak, 0.891f) << "a loud loop went past the ceiling";
    } else {
      EXPECT_NEAR(peak, level / 32768.0f, 1e-4f) << "a quiet loop was changed";
    }
    std::remove(path_.c_str());
  }
}

// The worst pile-up a colour clear makes: a beam and a crash per jewel, on
// every effect channel at once, over the play music at full volume. The mix
// sums in floating point and the limiter keeps it under full scale.
TEST_F(DiskAudio, AColourClearOverTheMusicNeverClips) {
  SdlAudioOut out;
  ASSERT_TRUE(out.deviceOpen()) << (out.log().lines().empty() ? "" : out.log().lines().front());
  int gun = -1, crash = -1, music = -1;
  for (plat::AudioClip& c : plat::SynthesizeEffects()) {
    const std::string name = c.name;
    const int id = out.AddClip(std::move(c));
    if (name == "Gun") gun = id;
    if (name == "JewelCrash") crash = id;
  }
  for (plat::AudioClip& c : plat::SynthesizeMusic())
    if (c.name == "PlayMusic") music = out.AddClip(std::move(c));
  ASSERT_GE(gun, 0);
  ASSERT_GE(crash, 0);
  ASSERT_GE(music, 0);
  out.PlayMusic(music);
  ASSERT_TRUE(WaitFor(0, 1)) << "nothing written";
  SDL_Delay(300);
  for (int i = 0; i < SdlAudioOut::kEffectVoices / 2; ++i) {
    out.PlayEffect(gun, 1);
    out.PlayEffect(crash, 1);
  }
  SDL_Delay(700);
  const std::vector<float> all = WrittenFloats();
  float peak = 0;
  for (float f : all) peak = std::max(peak, std::fabs(f));
  EXPECT_GT(peak, 0.5f) << "the pile-up is loud";
  EXPECT_LE(peak, 0.891f) << "limited to -1 dBFS";
}

}  // namespace
