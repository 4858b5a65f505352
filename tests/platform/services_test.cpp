#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/advertising.h"
#include "platform/app_identity.h"
#include "platform/audio_out.h"
#include "platform/consent.h"
#include "platform/settings_store.h"
#include "platform/url_opener.h"
#include "tests/platform/temp_dir.h"
#include "tests/wasm/skip.h"

namespace {

namespace fs = std::filesystem;
using plat_test::ReadFile;
using plat_test::TempDir;
using plat_test::WriteFile;

TEST(RecordingAdvertising, RecordsEveryCallInOrderAndTracksState) {
  plat::RecordingAdvertising ads;
  EXPECT_FALSE(ads.IsInitialized());
  EXPECT_FALSE(ads.BannerShown());

  ads.Initialize();
  EXPECT_TRUE(ads.IsInitialized());
  ads.ShowBannerBottom();
  EXPECT_TRUE(ads.BannerShown());
  ads.ShowInterstitial();
  EXPECT_TRUE(ads.BannerShown()) << "an interstitial does not take the banner down";
  ads.HideBanner();
  EXPECT_FALSE(ads.BannerShown());
  ads.ShowRewardedVideo();
  ads.ShowBannerBottom();
  // Asking for a banner that is already up is still recorded, so the expected list ends with the
  // call twice.
  ads.ShowBannerBottom();

  const std::vector<std::string> expected = {"Initialize",        "ShowBannerBottom", "ShowInterstitial", "HideBanner",
                                             "ShowRewardedVideo", "ShowBannerBottom", "ShowBannerBottom"};
  EXPECT_EQ(ads.Calls(), expected);
  EXPECT_TRUE(ads.BannerShown());
}

TEST(RecordingAdvertising, RecordsConsentAndAnswersRewardedVideoAsTold) {
  plat::RecordingAdvertising ads;
  EXPECT_FALSE(ads.CanShowRewardedVideo()) << "the desktop shows no videos";
  ads.SetConsent({true, false, true});
  EXPECT_EQ(ads.consent(), (plat::Consent{true, false, true}));
  ads.SetRewardedVideoAvailable(true);
  EXPECT_TRUE(ads.CanShowRewardedVideo()) << "a test may offer one, initialised or not";
  ads.SetConsent({});
  // Only the two SetConsent calls are listed; offering a video and asking whether one can be shown
  // leave no entry.
  EXPECT_EQ(ads.Calls(), (std::vector<std::string>{"SetConsent ads=1 notifications=0 analytics=1",
                                                   "SetConsent ads=0 notifications=0 analytics=0"}));
}

TEST(SilentAudioOut, RecordsWhatWouldBeHeard) {
  plat::SilentAudioOut audio;
  EXPECT_EQ(audio.AddClip({"MenuMusic", {0, 1}}), 0);
  EXPECT_EQ(audio.AddClip({"Click", {2}}), 1);
  EXPECT_EQ(audio.AddClip({"Boom", {}}), 2);
  EXPECT_EQ(audio.clipNames, (std::vector<std::string>{"MenuMusic", "Click", "Boom"}));

  audio.PlayMusic(0);
  audio.PlayEffect(1, 1.0f);
  // Boom has no samples, yet it is recorded as played: the record depends on the clip's id and the
  // mute state, not on its sound.
  audio.PlayEffect(2, 0.5f);
  EXPECT_EQ(audio.musicClip, 0);
  EXPECT_EQ(audio.played, (std::vector<std::string>{"music:MenuMusic", "effect:Click", "effect:Boom"}));
}

TEST(SilentAudioOut, MutingSilencesOnlyItsSource) {
  plat::SilentAudioOut audio;
  int music = audio.AddClip({"PlayMusic", {}});
  int fx = audio.AddClip({"Gun", {}});

  audio.SetMuted(plat::AudioSource::Effects, true);
  EXPECT_TRUE(audio.IsMuted(plat::AudioSource::Effects));
  EXPECT_FALSE(audio.IsMuted(plat::AudioSource::Music));
  audio.PlayEffect(fx, 1.0f);
  audio.PlayMusic(music);
  // The effect asked for while muted leaves no entry and is not queued; after unmuting below, the
  // list gains a Gun only from the new call.
  EXPECT_EQ(audio.played, (std::vector<std::string>{"music:PlayMusic"}));

  audio.SetMuted(plat::AudioSource::Music, true);
  audio.SetMuted(plat::AudioSource::Effects, false);
  audio.PlayMusic(music);
  audio.PlayEffect(fx, 1.0f);
  EXPECT_EQ(audio.played, (std::vector<std::string>{"music:PlayMusic", "effect:Gun"}));
  EXPECT_EQ(audio.musicClip, music) << "muted music still knows its clip, so unmuting can resume it";
}

TEST(SilentAudioOut, UnknownClipIsIgnoredWithOneLogLine) {
  plat::SilentAudioOut audio;
  int music = audio.AddClip({"MenuMusic", {}});
  audio.PlayMusic(music);
  // One clip was added, so 0 is the only valid id: -1 lies below the range, 1 is the first past
  // its end, and 99 is far outside.
  for (int bad : {-1, 1, 99}) {
    ::testing::internal::CaptureStderr();
    audio.PlayMusic(bad);
    audio.PlayEffect(bad, 1.0f);
    std::string err = ::testing::internal::GetCapturedStderr();
    // PlayMusic and PlayEffect each log one line, hence two line feeds for each bad id.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_EQ(err.rfind("facet: ", 0), 0u) << err;
  }
  EXPECT_EQ(audio.musicClip, music);
  EXPECT_EQ(audio.played, (std::vector<std::string>{"music:MenuMusic"}));
}

// Replaces PATH for a scope. Declare it after the TempDir it points to, so that PATH is restored
// before the directory goes.
class PathOverride {
 public:
  explicit PathOverride(const std::string& value) {
    // The value is copied because setenv may invalidate the pointer getenv returned.
    if (const char* p = std::getenv("PATH")) old_ = p;
    ::setenv("PATH", value.c_str(), 1);
  }
  ~PathOverride() {
    if (old_) {
      ::setenv("PATH", old_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }
  PathOverride(const PathOverride&) = delete;
  PathOverride& operator=(const PathOverride&) = delete;

 private:
  // Empty when PATH was not set at all, which the destructor restores by unsetting it; a PATH set
  // to an empty string is kept as such.
  std::optional<std::string> old_;
};

// True only if this process has no direct child, running or ended. With WNOHANG, waitpid returns 0
// for a child still running and its pid for one that had ended, so both read as false; only -1
// with ECHILD means none.
bool NoChildrenLeft() {
  errno = 0;
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST(DesktopUrlOpener, HandsTheAddressToXdgOpenAsOneArgument) {
  FACET_SKIP_ON_WASM("the desktop opener forks xdg-open; the page will open addresses itself");
  TempDir dir;
  std::string out = dir.File("args.txt");
  std::string canary = dir.File("shell-ran");
  // A stand-in xdg-open that reports how it was called.
  std::string script = dir.File("xdg-open");
  // The script prints its argument count and first argument to a side file, then renames it. The
  // rename makes the final name appear with its content complete, so the wait below can go by
  // existence alone.
  WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + out + ".part'\nmv '" + out + ".part' '" + out +
                        "'\n");
  fs::permissions(script, fs::perms::owner_all);
  PathOverride path(dir.Path().string() + ":/usr/bin:/bin");

  // A space, semicolon, command substitution and unbalanced quotes: splitting would change the
  // count from 1, and a shell running either touch would create the canary file.
  const std::string url = "https://example.com/app?id=1&ref=a b;touch " + canary + " $(touch " + canary + ") 'q\"";
  plat::DesktopUrlOpener opener;
  opener.Open(url);
  EXPECT_TRUE(NoChildrenLeft()) << "Open must not leave a child to become a zombie";

  // Open does not wait for xdg-open; give the stand-in a generous while to finish.
  for (int i = 0; i < 2000 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(ReadFile(out), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(canary)) << "no shell may interpret the address";
}

TEST(DesktopUrlOpener, MissingXdgOpenIsLoggedNotFatal) {
  FACET_SKIP_ON_WASM("the desktop opener forks xdg-open; the page will open addresses itself");
  TempDir dir;  // empty: nothing on PATH
  PathOverride path(dir.Path().string());
  plat::DesktopUrlOpener opener;
  ::testing::internal::CaptureStderr();
  opener.Open("https://example.com/");
  // Read straight after Open returns, so the failure to start xdg-open must have been logged by
  // then.
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("facet: ", 0), 0u) << err;
  EXPECT_NE(err.find("xdg-open"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(NoChildrenLeft());
}

TEST(ApplicationIdentifier, IsAReverseDomainNameTheStoreAddressCanCarry) {
  const std::string id(plat::ApplicationIdentifier());
  EXPECT_EQ(id, "app.facet.game");
  // These characters need no escaping in a URL query, so the identifier can be put into a store
  // address unchanged.
  EXPECT_EQ(id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789._"), std::string::npos);
}

// A desktop has nothing for market: addresses; xdg-open then exits non-zero.
TEST(DesktopUrlOpener, AnAddressNothingOpensIsLoggedOnceAndOpenDoesNotWait) {
  FACET_SKIP_ON_WASM("the desktop opener forks xdg-open; the page will open addresses itself");
  TempDir dir;
  std::string started = dir.File("started");
  std::string script = dir.File("xdg-open");
  // The 0.3 second sleep outlasts the 250 ms allowed to Open below, so an Open that waited for the
  // exit would fail; status 4 is the failure to be logged.
  WriteFile(script, "#!/bin/sh\ntouch '" + started + "'\nsleep 0.3\nexit 4\n");
  fs::permissions(script, fs::perms::owner_all);
  PathOverride path(dir.Path().string() + ":/usr/bin:/bin");
  const std::string log = dir.File("stderr.txt");

  // Stderr goes to a file because the line is written after Open has returned: a process started
  // meanwhile keeps the file as its stderr even once this one has its own back.
  const int saved = ::dup(STDERR_FILENO);
  const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
  const auto before = std::chrono::steady_clock::now();
  plat::DesktopUrlOpener opener;
  opener.Open("market://details?id=app.facet.game\n");
  const auto took = std::chrono::steady_clock::now() - before;
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  EXPECT_LT(took, std::chrono::milliseconds(250)) << "Open must not wait for xdg-open";
  EXPECT_TRUE(NoChildrenLeft());

  std::string err;
  // Waits up to 400 times 5 ms, two seconds, for a complete line, well past the script's 0.3
  // seconds.
  for (int i = 0; i < 400 && err.find('\n') == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    err = ReadFile(log);
  }
  EXPECT_TRUE(fs::exists(started));
  EXPECT_EQ(err.rfind("facet: ", 0), 0u) << err;
  // The address was passed with a line feed at its end, which is logged as a question mark, so the
  // message stays on one line.
  EXPECT_NE(err.find("'market://details?id=app.facet.game?'"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
