// The map killed while it saves its position: a player who taps buttons and is
// killed at any moment reopens the map at the button tapped last or at the one
// before it, both halves of the position from the same button, the progress
// whole; never at level 1 or at the fallback of a world that remembers nothing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "backends/headless/runner.h"
#include "core/stored_keys.h"
#include "core/world_profile.h"
#include "engine/entity.h"
#include "engine/log.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"
#include "progress/camera_movement.h"
#include "progress/map_state.h"
#include "progress/player_utils.h"
#include "tests/platform/temp_dir.h"
#include "tests/wasm/skip.h"

namespace {

// The build ends after 0.6 s and 100 frames.
constexpr double kBuilt = 2.4;
constexpr int kWon = 60;        // levels won; level 61 is open
constexpr int kStartLevel = 30;  // remembered before the first round
// Near each other, so that from any of them the others are in view.
const std::vector<int> kTapped = {28, 31, 33, 29, 32, 34};
constexpr int kReady = -1;  // the child's first report: the map is built

HeadlessRunner::Options MapOn(const std::string& path) {
  HeadlessRunner::Options o;
  o.scene = "MapScene";
  o.prefsFile = path;
  o.logEcho = false;
  return o;
}

eng::Entity* Button(HeadlessRunner& run, int level) {
  eng::Entity* parent = run.engine().Find("mapParent");
  return parent ? parent->FindDescendant(std::to_string(level)) : nullptr;
}

std::vector<Player> WonProgress() {
  plat::SettingsStore scratch;
  eng::Log log;
  log.SetEcho(false);
  std::vector<Player> list = PlayerUtils(scratch, WorldProfile::Primary()).Load(log);
  for (int i = 0; i < kWon; ++i) {
    list[static_cast<std::size_t>(i)].Locked = false;
    list[static_cast<std::size_t>(i)].Stars = 1 + i % 3;
    list[static_cast<std::size_t>(i)].HightScore = 1000 * (i + 1);
  }
  list[kWon].Locked = false;
  return list;
}

void Report(int fd, int value) {
  if (::write(fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) ::_exit(5);
}

// Opens the map on the store and taps buttons forever, closing each popup
// with the back key; after each tap's save, reports the level to `fd`.
[[noreturn]] void TapForever(const std::string& path, std::size_t first, int fd) {
  HeadlessRunner run(MapOn(path));
  MapState::StarPointMoveIndex(run.engine()) = -1;  // from the home scene: no marker move
  if (!run.Boot()) ::_exit(3);
  run.RunUntil(kBuilt);
  Report(fd, kReady);
  double t = kBuilt + 0.1;
  for (std::size_t k = first;; ++k) {
    const int level = kTapped[k % kTapped.size()];
    std::string error;
    if (!run.LoadScript(std::to_string(t) + " click mapParent/" + std::to_string(level) + "\n" +
                            std::to_string(t + 0.2) + " back\n",
                        error))
      ::_exit(3);
    run.RunUntil(t + 0.05);  // the press, the release and its save
    const eng::Vec3 at = Button(run, level)->position();
    if (run.settings().GetFloat(KEY_LASTPOS.name, -1) != at.y) ::_exit(4);  // the tap did not save
    Report(fd, level);
    t += 0.4;
  }
}

TEST(MapKill, AKilledMapReopensAtTheLastOrThePreviousButton) {
  FACET_SKIP_ON_WASM("no processes to fork and kill");
  plat_test::TempDir dir;
  const std::string path = dir.File("settings.txt");
  const std::vector<Player> progress = WonProgress();
  std::map<int, eng::Vec3> at;  // each level's button
  {
    HeadlessRunner run(MapOn(path));
    PlayerUtils(run.settings(), WorldProfile::Primary()).Save(progress);
    plat::WriteMark(run.settings(), KEY_FRISTTIME, true);
    plat::WriteMark(run.settings(), KEY_RATED, true);
    MapState::StarPointMoveIndex(run.engine()) = -1;
    ASSERT_TRUE(run.Boot());
    run.RunUntil(kBuilt);
    for (int level : kTapped) at[level] = Button(run, level)->position();
    for (int level : {1, kStartLevel, kWon + 1}) at[level] = Button(run, level)->position();
    plat::WriteFloat(run.settings(), KEY_LASTPOS, at[kStartLevel].y);
    plat::WriteFloat(run.settings(), KEY_LASTPOSX, at[kStartLevel].x);
  }

  std::mt19937 rng(20270103);
  // Kills land after a number of taps, whatever the machine's speed, and at
  // any moment of the next one: a tap and its save take some milliseconds.
  std::uniform_int_distribution<int> tapsFirst(0, 6);
  std::uniform_int_distribution<int> delayUs(0, 50000);
  int shown = kStartLevel;  // where the map last reopened
  int reports = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int round = 0;
  for (; round < 25 && std::chrono::steady_clock::now() < deadline; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::size_t first = static_cast<std::size_t>(round) % kTapped.size();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      TapForever(path, first, fds[1]);
    }
    ::close(fds[1]);
    int ready = 0;
    ASSERT_EQ(::read(fds[0], &ready, sizeof ready), static_cast<ssize_t>(sizeof ready)) << "the map did not open";
    ASSERT_EQ(ready, kReady);
    std::size_t taps = 0;  // saves the child reported
    for (int wait = tapsFirst(rng); taps < static_cast<std::size_t>(wait); ++taps) {
      int level = 0;
      ASSERT_EQ(::read(fds[0], &level, sizeof level), static_cast<ssize_t>(sizeof level)) << "the map stopped tapping";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: status " << WEXITSTATUS(status);
    for (int level = 0; ::read(fds[0], &level, sizeof level) == static_cast<ssize_t>(sizeof level);) ++taps;
    ::close(fds[0]);
    reports += static_cast<int>(taps);

    // The tap reported last, or the next one whose save had begun; before
    // any report, where the map had opened or the first tap.
    const int before = taps > 0 ? kTapped[(first + taps - 1) % kTapped.size()] : shown;
    const int next = kTapped[(first + taps) % kTapped.size()];

    const std::string bytes = plat_test::ReadFile(path);
    const plat::SettingsStore onDisk = plat::SettingsStore::FromText(bytes);
    ASSERT_EQ(onDisk.Serialize(), bytes) << "a torn store";
    const eng::Vec2 pos(onDisk.GetFloat(KEY_LASTPOSX.name, -99), onDisk.GetFloat(KEY_LASTPOS.name, -99));
    const bool atBefore = pos == at[before].xy(), atNext = pos == at[next].xy();
    ASSERT_TRUE(atBefore || atNext) << "remembered " << pos.x << "," << pos.y << "; the taps were at level " << before
                                    << " then " << next;

    HeadlessRunner reopened(MapOn(path));
    MapState::StarPointMoveIndex(reopened.engine()) = -1;
    ASSERT_TRUE(reopened.Boot());
    reopened.RunUntil(kBuilt);
    EXPECT_EQ(PlayerUtils(reopened.settings(), WorldProfile::Primary()).Load(reopened.engine().log()), progress);
    const eng::Vec2 marker = CameraMovement::mcamera(reopened.engine()).StarPoint->position().xy();
    shown = atBefore ? before : next;
    ASSERT_EQ(marker, at[shown].xy()) << "reopened elsewhere than level " << shown;
    ASSERT_NE(marker, at[1].xy());
    ASSERT_NE(marker, at[kWon + 1].xy());
  }
  EXPECT_GE(round, 10) << "too few kills in the time allowed";
  std::printf("%d kills among %d saved taps\n", round, reports);
}

}  // namespace
