// What keeps a store from being lost on disk: one writer at a time, a link
// written through, a check that finds damage a line-by-line reading misses, a
// backup one save behind, and a damaged or oversized file never written over.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "platform/settings_store.h"
#include "tests/platform/temp_dir.h"
#include "tests/wasm/skip.h"

namespace {

using plat::SettingsStore;
using plat_test::ReadFile;
using plat_test::TempDir;
using plat_test::WriteFile;
namespace fs = std::filesystem;

// Fixture for stores in a temporary folder. The tests hand its log to a store by pointer, so the
// log has to outlive that store; tests that count log lines rely on nothing else writing to it.
class SettingsGuard : public ::testing::Test {
 protected:
  void SetUp() override { log.SetEcho(false); }
  // A store saved twice, so that its backup holds the first save.
  void SaveTwice() {
    // The store is local, so it is closed again on return and a test can then open the same path
    // as its only writer.
    SettingsStore store(path_, &log);
    store.SetInt("one", 1);
    store.SetString("DATA", "False,3,900,0,False,0,0,0,");
    // Outside a batch a set call saves at once, so this last save leaves the backup holding "one"
    // and "DATA" but not "coins". Tests below depend on that order.
    store.SetInt("coins", 7);
  }
  TempDir dir_;
  // Declared after dir_ because its initializer calls dir_, and members are initialized in order
  // of declaration.
  std::string path_ = dir_.File("settings.txt");
  eng::Log log;
};

TEST_F(SettingsGuard, ASecondGameOnTheStoreReadsItAndNeverWritesIt) {
  FACET_SKIP_ON_WASM("no file locks there: the page holds a Web Lock for the store instead");
  SettingsStore first(path_, &log);
  first.SetInt("stars", 3);
  // Opened while first is still alive, which is what makes it the second game. Closing first
  // earlier would turn it into an ordinary writer.
  SettingsStore second(path_, &log);
  EXPECT_TRUE(second.InUseByAnother());
  EXPECT_FALSE(second.Persistent());
  EXPECT_EQ(second.GetInt("stars"), 3) << "it plays on the first one's saves";
  ASSERT_EQ(second.LoadReport().size(), 1u);
  EXPECT_NE(second.LoadReport()[0].find("in use by another game"), std::string::npos);
  second.SetInt("stars", 0);  // its music click
  first.SetInt("score", 122060);
  // FromText gets only the bytes, so this check looks at the disk without opening the path as a
  // third game.
  const SettingsStore onDisk = SettingsStore::FromText(ReadFile(path_));
  EXPECT_EQ(onDisk.GetInt("stars"), 3);
  EXPECT_EQ(onDisk.GetInt("score"), 122060);
}

TEST_F(SettingsGuard, TheStoreIsFreeOnceItsGameIsGone) {
  { SettingsStore first(path_, &log); }
  SettingsStore next(path_, &log);
  EXPECT_TRUE(next.Persistent());
}

// Two processes saving at once: the loser of the lock writes nothing, so the
// winner's every save is on disk and no temporary file is shared.
TEST_F(SettingsGuard, TwoProcessesOnOneStoreNeverSpoilEachOther) {
  FACET_SKIP_ON_WASM("no processes to fork");
  for (int round = 0; round < 6; ++round) {
    // Each round starts with an empty folder, so the 40 left by one round cannot satisfy the check
    // of the next.
    fs::remove_all(dir_.Path());
    fs::create_directories(dir_.Path());
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        eng::Log quiet;
        quiet.SetEcho(false);
        SettingsStore store(path_, &quiet);
        // The exit code is the child's only report: 3 for losing the lock, 0 for all saves
        // written, 1 for a failed save. _exit also skips destructors, so the child does not clean
        // up its copy of the parent's dir_.
        if (!store.Persistent()) ::_exit(3);
        for (int n = 1; n <= 40; ++n) store.SetInt("n", n);
        ::_exit(store.WriteFailures() == 0 ? 0 : 1);
      }
      children.push_back(pid);
    }
    int writers = 0;
    for (pid_t pid : children) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_NE(WEXITSTATUS(status), 1) << "a save failed";
      // Adds 1 for exit code 0 and 0 for code 3.
      writers += WEXITSTATUS(status) == 0;
    }
    // Not exactly one: if the first child finishes before the second opens the store, both hold
    // the lock in turn and both exit with 0.
    ASSERT_GE(writers, 1);
    EXPECT_EQ(SettingsStore::FromText(ReadFile(path_)).GetInt("n"), 40) << "round " << round;
  }
}

TEST_F(SettingsGuard, ALinkedStoreIsWrittenAtItsTarget) {
  FACET_SKIP_ON_WASM("links");
  const std::string real = dir_.File("real.txt");
  SaveTwice();
  fs::rename(path_, real);
  // The link's target is relative, so it resolves in the link's own folder, where real.txt now
  // lies.
  fs::create_symlink("real.txt", path_);
  {
    SettingsStore store(path_, &log);
    EXPECT_EQ(store.GetInt("coins"), 7);
    store.SetInt("coins", 8);
  }
  EXPECT_TRUE(fs::is_symlink(path_)) << "the link stays a link";
  EXPECT_EQ(SettingsStore::FromText(ReadFile(real)).GetInt("coins"), 8);
  // The lock file stands beside the target and not beside the link, so it is named after the file
  // that is really written.
  EXPECT_TRUE(fs::exists(real + ".lock"));
  EXPECT_EQ(SettingsStore(path_, &log).GetInt("coins"), 8);
}

// Damage that every line survives: only the check finds it.
TEST_F(SettingsGuard, TheCheckFindsDamageThatReadsAsLines) {
  SaveTwice();
  const std::string good = ReadFile(path_);
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases;
  // Cuts after each newline but the last, from the header alone up to all but the final line. This
  // needs a file that ends in a newline: there nl + 1 equals the size and the loop stops before
  // find can return npos, which would wrap to 0.
  for (size_t nl = good.find('\n'); nl + 1 < good.size(); nl = good.find('\n', nl + 1))
    cases.push_back({"cut at a line end", good.substr(0, nl + 1)});
  std::string digit = good;
  // Turns 900 into 800 inside DATA, which is still a well-formed string entry.
  digit[digit.find("900")] = '8';
  cases.push_back({"a digit for a digit", digit});
  std::string name = good;
  name[name.find("coins")] = 'k';
  cases.push_back({"a key name", name});
  const size_t coins = good.find("i\tcoins");
  // Puts a second, valid "coins" entry with 9 in front of the one with 7, so both lines parse on
  // their own.
  cases.push_back({"a duplicated key", good.substr(0, coins) + "i\tcoins\t9\n" + good.substr(coins)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (": " + std::to_string(c.bytes.size())));
    WriteFile(path_, c.bytes);
    // Drops the lines of the previous case, so the count below belongs to this one opening.
    log.Clear();
    SettingsStore store(path_, &log);
    EXPECT_TRUE(store.Damaged());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("damaged"), std::string::npos);
    EXPECT_EQ(ReadFile(plat::DamagedFilePath(path_, 0)), c.bytes);
    // What a line lost comes back from the backup, one save behind.
    EXPECT_EQ(store.GetInt("one"), 1);
    // "coins" is not checked here, because the backup from SaveTwice does not hold it.
    EXPECT_FALSE(store.GetString("DATA").empty());
  }
}

TEST_F(SettingsGuard, TheBackupIsTheLastCleanFileOneSaveBehind) {
  SaveTwice();
  const SettingsStore backup = SettingsStore::FromText(ReadFile(plat::BackupFilePath(path_)));
  EXPECT_EQ(backup.GetString("DATA"), "False,3,900,0,False,0,0,0,");
  EXPECT_FALSE(backup.HasKey("coins")) << "the save before the last";
  // A damaged file never becomes the backup.
  WriteFile(path_, ReadFile(path_) + "broken\n");
  {
    // Opening meets the damaged file and the set call then saves, so the backup is checked after
    // both steps.
    SettingsStore store(path_, &log);
    store.SetInt("coins", 9);
  }
  EXPECT_EQ(ReadFile(plat::BackupFilePath(path_)).find("broken"), std::string::npos);
}

TEST_F(SettingsGuard, ADamagedFileThatCannotBeCopiedAsideIsNotWrittenOver) {
  FACET_SKIP_ON_WASM("folders in the way of the copies");
  SaveTwice();
  const std::string damaged = ReadFile(path_) + "broken\n";
  WriteFile(path_, damaged);
  // The copies cannot move: as when the disk is full during the copy aside.
  fs::create_directories(plat::DamagedFilePath(path_, 1));
  fs::create_directories(plat::DamagedFilePath(path_, 2));
  // A file inside keeps this folder from being removed or replaced as an empty one could be.
  WriteFile(plat::DamagedFilePath(path_, 2) + "/x", "x");
  SettingsStore store(path_, &log);
  EXPECT_FALSE(store.Persistent());
  EXPECT_EQ(store.GetInt("coins"), 7) << "plays on in memory with what it read";
  store.SetInt("coins", 8);
  EXPECT_EQ(ReadFile(path_), damaged);
  ASSERT_FALSE(log.lines().empty());
  EXPECT_NE(log.lines().back().find("could not be copied aside"), std::string::npos) << log.lines().back();
  EXPECT_EQ(log.lines().back().find("saved as"), std::string::npos) << "names no copy that does not exist";
}

TEST_F(SettingsGuard, AnOversizedFileIsNeitherReadNorWrittenOverAndTheBackupIsRestored) {
  SaveTwice();
  std::string huge = ReadFile(path_);
  // One byte over the limit, the smallest size that must be refused. The real entries stay at the
  // front, so the file is refused for its size and not for lacking a store.
  huge.resize(SettingsStore::kMaxFileBytes + 1, 'x');
  WriteFile(path_, huge);
  SettingsStore store(path_, &log);
  EXPECT_FALSE(store.Persistent());
  EXPECT_EQ(store.GetString("DATA"), "False,3,900,0,False,0,0,0,");
  store.SetInt("coins", 1);
  EXPECT_EQ(fs::file_size(path_), huge.size());
}

TEST_F(SettingsGuard, ThePlayerIsToldOnceThatTheGameIsOpenTwice) {
  FACET_SKIP_ON_WASM("no file locks there: the page holds a Web Lock for the store instead");
  SettingsStore first(path_, &log);
  EXPECT_EQ(first.TakeSaveNotice(), "") << "saves reach the disk";
  SettingsStore second(path_, &log);
  // Taking the notice uses it up, so the next call returns an empty string.
  EXPECT_EQ(second.TakeSaveNotice(), "Progress not saved: the game is open twice");
  EXPECT_EQ(second.TakeSaveNotice(), "") << "once";
}

TEST_F(SettingsGuard, ThePlayerIsToldOnceThatSavesFail) {
  // A folder that is a file: every write fails.
  WriteFile(dir_.File("blocked"), "a file");
  // The parent of the settings file is a plain file, so no folder can be made there. Opening alone
  // writes nothing, hence no notice until the first set call.
  SettingsStore blocked(dir_.File("blocked/settings.txt"), &log);
  EXPECT_EQ(blocked.TakeSaveNotice(), "");
  blocked.SetInt("stars", 3);
  EXPECT_EQ(blocked.WriteFailures(), 1);
  EXPECT_EQ(blocked.TakeSaveNotice(), "Progress could not be saved");
  // A further failed save does not bring the notice back.
  blocked.SetInt("stars", 2);
  EXPECT_EQ(blocked.TakeSaveNotice(), "");
}

}  // namespace
