/*
 * Drives the threaded form of BackgroundAudioOut with hand-set time and hand-released batches, so
 * the outcomes do not depend on how fast the worker runs. A test asks for clips, calls Start, and
 * lets batches through the Gate one at a time, while the Recorder behind the output notes which
 * clips arrive and which are played. The Recorder has no lock, so its lists are read before Start,
 * while the worker is held at the gate, or after WaitIdle has returned.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio_out.h"
#include "platform/background_audio_out.h"
#include "tests/wasm/skip.h"

namespace {

constexpr const char* kNoThreads = "the build is unthreaded (the browser's main thread, no SharedArrayBuffer)";

// An audible output that records what it is asked to play, by clip name.
class Recorder final : public plat::AudioOut {
 public:
  // The id is the clip's position in names, so it follows the order of arrival here, not the order
  // in which the test asked.
  int AddClip(plat::AudioClip clip) override {
    names.push_back(clip.name);
    return static_cast<int>(names.size()) - 1;
  }
  void PlayMusic(int clip) override { played.push_back("music:" + Name(clip)); }
  void PlayEffect(int clip, float) override { played.push_back("effect:" + Name(clip)); }
  void SetMuted(plat::AudioSource, bool) override {}
  bool IsMuted(plat::AudioSource) const override { return false; }
  std::string Name(int clip) const {
    // An id that was never handed out gives "?", so a wrong mapping shows up as a failed
    // comparison instead of an out-of-range read.
    return clip >= 0 && static_cast<size_t>(clip) < names.size() ? names[static_cast<size_t>(clip)] : "?";
  }
  std::vector<std::string> names;
  std::vector<std::string> played;
};

// A clip maker that waits until the test lets it finish, and counts the
// batches made so far so a test can tell their order.
class Gate {
 public:
  // The returned maker keeps a pointer to this gate, so the gate must outlive any call of it.
  // names must not be empty, as the first one stands for the whole batch in order.
  plat::ClipMaker Maker(std::vector<std::string> names) {
    return [this, names] {
      std::unique_lock lock(mutex_);
      // Counting makes a Release that comes before the maker runs still count. After one Release
      // the first batch passes (1 > 0), and the second waits (1 > 1 fails) until the next.
      open_.wait(lock, [this] { return opened_ > made_; });
      order.push_back(names.front());
      ++made_;
      std::vector<plat::AudioClip> clips;
      for (const std::string& n : names) clips.push_back({n, std::vector<int16_t>(8, 1)});
      return clips;
    };
  }
  void Release() {  // lets one more batch finish
    { const std::lock_guard lock(mutex_); ++opened_; }
    open_.notify_all();
  }
  std::vector<std::string> order;

 private:
  std::mutex mutex_;
  std::condition_variable open_;
  int opened_ = 0, made_ = 0;
};

// The output goes first: its worker may still wait on the gate.
struct Fixture {
  // Atomic because the output may read the time on its worker while the test sets it.
  std::atomic<double> now{100.0};
  Gate gate;
  // Owned by out, which takes it into a unique_ptr below; this pointer is just for looking at what
  // was recorded.
  Recorder* recorder = new Recorder;
  plat::BackgroundAudioOut out{std::unique_ptr<plat::AudioOut>(recorder), [this] { return now.load(); }};
};

TEST(BackgroundAudioOut, EffectsAreMadeBeforeMusicWhateverTheOrderAskedIn) {
  FACET_SKIP_ON_WASM(kNoThreads);
  Fixture f;
  const std::vector<int> music = f.out.AddClipsLater(plat::AudioSource::Music, {"Menu", "Play"}, f.gate.Maker({"Menu", "Play"}));
  const std::vector<int> effects = f.out.AddClipsLater(plat::AudioSource::Effects, {"Click"}, f.gate.Maker({"Click"}));
  ASSERT_EQ(music.size(), 2u);
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0], 2) << "ids are handed out at once, in the order asked for";
  EXPECT_TRUE(f.recorder->names.empty()) << "nothing is made before Start";
  f.out.Start();
  // One Release for each batch, not for each clip: Menu and Play come from a single maker call.
  f.gate.Release();
  f.gate.Release();
  ASSERT_TRUE(f.out.WaitIdle(10));
  EXPECT_EQ(f.gate.order, (std::vector<std::string>{"Click", "Menu"}));
  EXPECT_EQ(f.recorder->names, (std::vector<std::string>{"Click", "Menu", "Play"}));
  f.out.PlayEffect(effects[0], 1);
  // Asked for as id 1, Play reached the recorder third and has id 2 there; Click went from 2 to 0.
  f.out.PlayMusic(music[1]);
  EXPECT_EQ(f.recorder->played, (std::vector<std::string>{"effect:Click", "music:Play"}))
      << "our ids map onto the output's, which count differently";
}

TEST(BackgroundAudioOut, AnEffectAskedForEarlyPlaysOnlyIfMadeWithinItsWait) {
  FACET_SKIP_ON_WASM(kNoThreads);
  struct Case {
    double madeAfter;
    bool heard;
  };
  // The two later cases sit just either side of a wait of 0.1 s.
  for (const Case c : {Case{0.0, true}, Case{0.099, true}, Case{0.101, false}}) {
    Fixture f;
    const std::vector<int> ids = f.out.AddClipsLater(plat::AudioSource::Effects, {"Boom"}, f.gate.Maker({"Boom"}));
    f.out.Start();
    f.out.PlayEffect(ids[0], 1);
    EXPECT_TRUE(f.recorder->played.empty());
    // The clock moves before the gate opens; the other way round, the batch could be finished at
    // the old time and the late case would be heard.
    f.now = f.now + c.madeAfter;
    f.gate.Release();
    ASSERT_TRUE(f.out.WaitIdle(10));
    EXPECT_EQ(f.recorder->played.size(), c.heard ? 1u : 0u) << "made " << c.madeAfter << " s after the request";
  }
}

TEST(BackgroundAudioOut, MusicAskedForEarlyStartsWhenMadeUnlessReplaced) {
  FACET_SKIP_ON_WASM(kNoThreads);
  Fixture f;
  const std::vector<int> ready = f.out.AddClipsLater(plat::AudioSource::Effects, {"Tick"}, f.gate.Maker({"Tick"}));
  const std::vector<int> music = f.out.AddClipsLater(plat::AudioSource::Music, {"Menu", "Play"}, f.gate.Maker({"Menu", "Play"}));
  f.out.Start();
  // This lets the Tick batch through, since effects go first; the music stays held, so both wishes
  // below come before their clips exist.
  f.gate.Release();
  f.out.PlayMusic(music[0]);
  f.out.PlayMusic(music[1]);  // the later wish wins
  f.gate.Release();
  ASSERT_TRUE(f.out.WaitIdle(10));
  EXPECT_EQ(f.recorder->played, (std::vector<std::string>{"music:Play"}));
  (void)ready;
}

TEST(BackgroundAudioOut, ABadMakerIsPaddedAndAQuietOutputMakesNothing) {
  FACET_SKIP_ON_WASM(kNoThreads);
  Fixture f;
  // Two names are promised but one clip is returned, and ids[1] must still lead to a clip of its
  // own.
  const std::vector<int> ids = f.out.AddClipsLater(plat::AudioSource::Effects, {"A", "B"}, [] {
    return std::vector<plat::AudioClip>{{"A", {1}}};
  });
  f.out.Start();
  ASSERT_TRUE(f.out.WaitIdle(10));
  EXPECT_EQ(f.recorder->names, (std::vector<std::string>{"A", "B"})) << "the missing clip is there, silent";
  f.out.PlayEffect(ids[1], 1);
  EXPECT_EQ(f.recorder->played, (std::vector<std::string>{"effect:B"}));

  plat::BackgroundAudioOut quiet(std::make_unique<plat::SilentAudioOut>());
  bool called = false;
  const std::vector<int> named = quiet.AddClipsLater(plat::AudioSource::Music, {"M"}, [&called] {
    called = true;
    return std::vector<plat::AudioClip>{};
  });
  EXPECT_EQ(named, std::vector<int>{0});
  EXPECT_FALSE(called) << "nobody hears it, so nothing is synthesized";
  quiet.PlayMusic(named[0]);
  // Start was never called on this output, yet the name is registered and the request reaches the
  // silent output directly.
  EXPECT_EQ(static_cast<plat::SilentAudioOut&>(quiet.output()).played, std::vector<std::string>{"music:M"});
}

}  // namespace
