// SdlAudioOut on SDL's dummy and disk drivers, and without any device.
#include <SDL.h>
#include <SDL_mixer.h>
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

int PlayingEffects() {
  int n = 0;
  for (int ch = 1; ch <= SdlAudioOut::kEffectChannels; ++ch) n += Mix_Playing(ch);
  return n;
}

class SdlAudio : public ::testing::Test {};

TEST_F(SdlAudio, PlaysMusicAndEffectsOnTheirOwnChannelsAndMutesThem) {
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
  EXPECT_EQ(Mix_Playing(SdlAudioOut::kMusicChannel), 1);
  EXPECT_EQ(Mix_Volume(SdlAudioOut::kMusicChannel, -1), MIX_MAX_VOLUME);

  // Muted music keeps running, silently.
  out.SetMuted(AudioSource::Music, true);
  EXPECT_TRUE(out.IsMuted(AudioSource::Music));
  EXPECT_FALSE(out.IsMuted(AudioSource::Effects));
  EXPECT_EQ(Mix_Playing(SdlAudioOut::kMusicChannel), 1);
  EXPECT_EQ(Mix_Volume(SdlAudioOut::kMusicChannel, -1), 0);
  out.SetMuted(AudioSource::Music, false);
  EXPECT_EQ(Mix_Volume(SdlAudioOut::kMusicChannel, -1), MIX_MAX_VOLUME);

  out.PlayEffect(click, 0.5f);
  ASSERT_EQ(PlayingEffects(), 1);
  int channel = 0;
  for (int ch = 1; ch <= SdlAudioOut::kEffectChannels; ++ch)
    if (Mix_Playing(ch)) channel = ch;
  EXPECT_EQ(Mix_Volume(channel, -1), 64);

  out.SetMuted(AudioSource::Effects, true);
  EXPECT_EQ(Mix_Volume(channel, -1), 0);
  out.PlayEffect(click, 1);
  EXPECT_EQ(PlayingEffects(), 1) << "a muted effect was started";
  out.SetMuted(AudioSource::Effects, false);
  EXPECT_EQ(Mix_Volume(channel, -1), 64) << "the effect's own volume comes back";

  // More effects than channels: the oldest give way, the music never does.
  for (int i = 0; i < 40; ++i) out.PlayEffect(click, 1);
  EXPECT_EQ(PlayingEffects(), SdlAudioOut::kEffectChannels);
  EXPECT_EQ(Mix_Playing(SdlAudioOut::kMusicChannel), 1);
  // A volume below 0 is silence (SDL_mixer reads a negative volume as "keep").
  out.PlayEffect(click, -0.5f);
  int silent = 0;
  for (int ch = 1; ch <= SdlAudioOut::kEffectChannels; ++ch) silent += Mix_Volume(ch, -1) == 0;
  EXPECT_EQ(silent, 1);

  // Another track replaces the music; an empty one leaves silence.
  out.PlayMusic(empty);
  EXPECT_EQ(Mix_Playing(SdlAudioOut::kMusicChannel), 0);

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
  EXPECT_EQ(Mix_Playing(SdlAudioOut::kMusicChannel), 1) << "the music keeps its place";
  EXPECT_EQ(Mix_Paused(SdlAudioOut::kMusicChannel), 1);
  EXPECT_EQ(Mix_Paused(-1), 2);
  out.PlayEffect(click, 1);
  EXPECT_EQ(PlayingEffects(), 1) << "an effect was started while paused";
  out.SetPaused(true);  // twice is once
  out.SetPaused(false);
  EXPECT_EQ(Mix_Paused(-1), 0);
  EXPECT_EQ(Mix_Playing(SdlAudioOut::kMusicChannel), 1);

  // Music asked for while paused replaces the old and starts on resume.
  out.SetPaused(true);
  out.PlayMusic(play);
  EXPECT_EQ(Mix_Playing(SdlAudioOut::kMusicChannel), 0);
  out.SetPaused(false);
  EXPECT_EQ(Mix_Playing(SdlAudioOut::kMusicChannel), 1);
  EXPECT_EQ(Mix_Paused(SdlAudioOut::kMusicChannel), 0);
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

TEST_F(DiskAudio, MutedMusicRunsSilentlyAndIsHeardWhenUnmuted) {
  SdlAudioOut out;
  ASSERT_TRUE(out.deviceOpen()) << out.log().lines().front();
  const int loop = out.AddClip(Constant("Loop", 6000, 0.2));
  out.SetMuted(AudioSource::Music, true);
  out.PlayMusic(loop);
  ASSERT_TRUE(WaitFor(0, plat::kAudioRate / 4)) << "nothing written";
  EXPECT_EQ(Frames(Written(), 6000), 0u) << "muted music was heard";
  out.SetMuted(AudioSource::Music, false);
  // More than one pass of the 0.2 s loop: it repeats.
  EXPECT_TRUE(WaitFor(6000, plat::kAudioRate * 3 / 10)) << "unmuted music was not heard";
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
  for (int i = 0; i < SdlAudioOut::kEffectChannels / 2; ++i) {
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
