// One flipped bit anywhere in a real store file costs at most two of the
// player's records in either world: the store's check, the backup one save
// behind and the resynchronising progress reader together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/stored_keys.h"
#include "core/world_profile.h"
#include "engine/log.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"
#include "progress/player_utils.h"
#include "progress/progress_prep.h"

namespace {

constexpr int kMostRecordsLost = 2;

struct RealStore {
  std::string backup;  // the file before the last save
  std::string file;
  plat::SettingsStore backupRead;  // the backup as a load reads it, once for every flip
  std::vector<Player> primary, secondary;
};

// A player 120 levels into the first world who has opened both maps, set the
// music off and scrolled, then wins level 121.
RealStore MakeRealStore() {
  eng::Log log;
  log.SetEcho(false);
  plat::SettingsStore store;
  for (const WorldProfile* world : {&WorldProfile::Primary(), &WorldProfile::Secondary()})
    PrepareProgressStore(store, *world, log);
  std::vector<Player> list = PlayerUtils(store, WorldProfile::Primary()).Load(log);
  for (int n = 1; n <= 120; ++n) {
    Player& p = list[static_cast<std::size_t>(n - 1)];
    p.Locked = false;
    p.Stars = 1 + n % 3;
    p.HightScore = 50000 + n * 337;
  }
  list[120].Locked = false;
  PlayerUtils(store, WorldProfile::Primary()).Save(list);
  PrepareProgressStore(store, WorldProfile::Primary(), log);  // the map opens again
  plat::WriteMark(store, KEY_MUSIC, true);
  plat::WriteFloat(store, KEY_LASTPOS, 2150.25f);
  RealStore real;
  real.backup = store.Serialize();
  list[120].Stars = 3;
  list[120].HightScore = 91234;
  list[121].Locked = false;
  PlayerUtils(store, WorldProfile::Primary()).Save(list);
  real.file = store.Serialize();
  real.primary = list;
  real.secondary = PlayerUtils(store, WorldProfile::Secondary()).Load(log);
  real.backupRead = plat::SettingsStore::FromText(real.backup);
  return real;
}

int Differences(const std::vector<Player>& got, const std::vector<Player>& want) {
  int n = 0;
  for (std::size_t i = 0; i < want.size(); ++i) n += !(got[i] == want[i]);
  return n;
}

// Records lost over both worlds when the file has bit `bit` of byte `at` flipped.
int RecordsLost(const RealStore& real, std::size_t at, int bit) {
  std::string bytes = real.file;
  bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
  plat::SettingsStore store = plat::SettingsStore::FromFiles(bytes, real.backupRead);
  eng::Log log;
  log.SetEcho(false);
  int lost = 0;
  for (const WorldProfile* world : {&WorldProfile::Primary(), &WorldProfile::Secondary()}) {
    PrepareProgressStore(store, *world, log);
    const std::vector<Player> got = PlayerUtils(store, *world).Load(log);
    lost += Differences(got, world == &WorldProfile::Primary() ? real.primary : real.secondary);
  }
  return lost;
}

void Sweep(const std::vector<std::size_t>& offsets, int firstBit, int lastBit) {
  const RealStore real = MakeRealStore();
  int worst = 0;
  std::size_t worstAt = 0;
  std::size_t flips = 0, lostOne = 0, lostMoreThanOne = 0;
  for (std::size_t at : offsets)
    for (int bit = firstBit; bit <= lastBit; ++bit) {
      const int lost = RecordsLost(real, at % real.file.size(), bit);
      ++flips;
      lostOne += lost == 1;
      lostMoreThanOne += lost > 1;
      if (lost > worst) {
        worst = lost;
        worstAt = at % real.file.size();
      }
      EXPECT_LE(lost, kMostRecordsLost) << "byte " << at % real.file.size() << " bit " << bit << " near \""
                                        << real.file.substr(at % real.file.size() < 20 ? 0 : at % real.file.size() - 20, 40)
                                        << "\"";
    }
  std::printf("%zu flips (%zu offsets x bits %d-%d) of a %zu-byte store: %zu lost one record, %zu more than one; "
              "at most %d lost (at byte %zu)\n",
              flips, offsets.size(), firstBit, lastBit, real.file.size(), lostOne, lostMoreThanOne, worst, worstAt);
}

// One bit per test, so that the suite runs the 4000 flips side by side.
class ProgressFlips : public ::testing::TestWithParam<int> {};

TEST_P(ProgressFlips, NoFlippedBitOfAFixedSampleLosesMoreThanTwoRecords) {
  std::mt19937 rng(20270103);
  std::vector<std::size_t> offsets(500);
  for (std::size_t& at : offsets) at = rng();
  Sweep(offsets, GetParam(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(EachBit, ProgressFlips, ::testing::Range(0, 8));

// Every byte of the file: run once by hand with --gtest_also_run_disabled_tests.
TEST(ProgressFlipSweep, DISABLED_NoFlippedBitAnywhereLosesMoreThanTwoRecords) {
  const std::size_t size = MakeRealStore().file.size();
  std::vector<std::size_t> offsets(size);
  for (std::size_t i = 0; i < size; ++i) offsets[i] = i;
  Sweep(offsets, 0, 7);
}

}  // namespace
