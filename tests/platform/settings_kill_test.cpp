// A saving process killed at random moments: the store on disk is always the
// old or the new content, never torn and never older than the last check, and
// the damaged copies rotate without losing a newer one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "engine/log.h"
#include "platform/settings_store.h"
#include "tests/platform/temp_dir.h"
#include "tests/wasm/skip.h"

namespace {

using plat::SettingsStore;
namespace fs = std::filesystem;

std::string Progress(int n) { return "progress " + std::to_string(n) + std::string(3000, 'x') + " end"; }

// Opens the store (repairing a damaged file) and saves forever, as a player would.
[[noreturn]] void SaveForever(const std::string& path) {
  eng::Log log;
  log.SetEcho(false);
  SettingsStore store(path, &log);
  int n = store.GetInt("counter");
  for (;;) {
    ++n;
    store.SetString("DATA", Progress(n));
    store.SetInt("counter", n);
    log.Clear();
  }
}

int DamageMark(const std::string& bytes) {
  const size_t at = bytes.rfind("broken ");
  return at == std::string::npos ? -1 : std::stoi(bytes.substr(at + 7));
}

TEST(SettingsKill, KilledSavesLeaveTheOldOrTheNewStore) {
  FACET_SKIP_ON_WASM("no processes to fork and kill");
  plat_test::TempDir dir;
  const std::string path = dir.File("settings.txt");
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> delayUs(0, 6000);
  int lastCounter = 0;
  int damage = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  int kills = 0;
  for (; kills < 300 && std::chrono::steady_clock::now() < deadline; ++kills) {
    // Every fifth start finds a damaged file: its good lines and a bad one.
    if (kills % 5 == 4 && fs::exists(path)) {
      plat_test::WriteFile(path, plat_test::ReadFile(path) + "broken " + std::to_string(++damage) + "\n");
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) SaveForever(path);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    SCOPED_TRACE("kill " + std::to_string(kills));
    if (!fs::exists(path)) {
      ASSERT_EQ(lastCounter, 0) << "the store vanished";
      continue;
    }
    const std::string bytes = plat_test::ReadFile(path);
    const int mark = DamageMark(bytes);
    SettingsStore store = SettingsStore::FromText(bytes);
    if (mark >= 0) {
      ASSERT_EQ(mark, damage) << "only the file we damaged may still be damaged";
    } else {
      ASSERT_EQ(store.Serialize(), bytes) << "a torn store";
    }
    const int counter = store.GetInt("counter");
    ASSERT_GE(counter, lastCounter) << "saved progress went back";
    if (counter > 0) {
      const std::string data = store.GetString("DATA");
      ASSERT_TRUE(data == Progress(counter) || data == Progress(counter + 1)) << "progress and counter disagree";
    }
    lastCounter = counter;

    // Copies: whole damaged files, newest first, none newer lost.
    int newer = damage + 1;
    for (int age = 0; age < SettingsStore::kDamagedCopies; ++age) {
      const std::string copy = plat::DamagedFilePath(path, age);
      if (!fs::exists(copy)) continue;
      const std::string kept = plat_test::ReadFile(copy);
      const int m = DamageMark(kept);
      ASSERT_GT(m, 0) << copy << " is not a whole damaged file";
      ASSERT_EQ(kept.substr(kept.size() - 1), "\n") << copy << " is torn";
      ASSERT_LT(m, newer) << copy << " out of order";
      newer = m;
    }
    if (mark < 0 && damage > 0) {
      ASSERT_EQ(DamageMark(plat_test::ReadFile(plat::DamagedFilePath(path, 0))), damage)
          << "the store was repaired but its damaged original is not the newest copy";
    }
  }
  EXPECT_GE(kills, 100) << "too few kills in the time allowed";
  EXPECT_GT(lastCounter, 0) << "no save ever completed";
  EXPECT_GE(damage, 3) << "the rotation was never exercised past its depth";
}

}  // namespace
