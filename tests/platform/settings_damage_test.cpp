// Damaged settings files, key by key: what each reader of a stored choice gets
// back, and that a damaged or unreadable file never costs the other entries.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <functional>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/stored_keys.h"
#include "engine/log.h"
#include "engine/stored_key.h"
#include "engine/text_parse.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"
#include "tests/platform/stored_key_damage.h"
#include "tests/platform/temp_dir.h"
#include "tests/wasm/skip.h"

namespace {

using plat::ReadStatus;
using plat::SettingsStore;
using plat_test::ReadFile;
using plat_test::TempDir;
using plat_test::WriteFile;
namespace fs = std::filesystem;

constexpr const char* kHeader = "facet-settings 1\n";

class SettingsDamage : public ::testing::Test {
 protected:
  void SetUp() override { log.SetEcho(false); }
  SettingsStore Load(const std::string& bytes) {
    WriteFile(path_, bytes);
    return SettingsStore(path_, &log);
  }
  eng::Log log;
  TempDir dir_;
  std::string path_ = dir_.File("settings.txt");
};

// What a key reads as through its typed read, written out to compare.
std::string ReadBack(const SettingsStore& store, const eng::StoredKey& key) {
  switch (key.type) {
    case eng::StoredType::Int: return std::to_string(plat::ReadInt(store, key));
    case eng::StoredType::Float: {
      const std::optional<float> v = plat::ReadFloat(store, key);
      return v ? std::to_string(*v) : "none";
    }
    case eng::StoredType::Text: break;
  }
  return plat::ReadText(store, key);
}

std::string Expected(const eng::StoredKey& key, plat_test::Reads reads, const std::string& goodText) {
  using plat_test::Reads;
  const std::string good = plat_test::GoodValue(key, goodText);
  switch (reads) {
    case Reads::Good: return key.type == eng::StoredType::Float ? std::to_string(std::stof(good)) : good;
    case Reads::CutText: return good.substr(0, good.size() / 2);
    case Reads::Empty: return "";
    case Reads::Fallback: break;
  }
  switch (key.type) {
    case eng::StoredType::Int: return std::to_string(key.fallback);
    case eng::StoredType::Float: return "none";
    case eng::StoredType::Text: break;
  }
  return std::string(key.text);
}

// Every entry of the key table, each with every damage its type can take: the
// damaged key reads its documented fallback (told in one line naming it,
// by the load or by the read), and every other key keeps its value.
TEST_F(SettingsDamage, EveryStoredKeyReadsItsFallbackWhenDamaged) {
  const std::string goodText = "True,1,2,3,False,0,0,0,";
  for (const eng::StoredKey& key : kStoredKeys) {
    for (const plat_test::KeyDamage& d : plat_test::DamagesOf(key, goodText)) {
      SCOPED_TRACE(std::string(key.name) + ": " + d.name);
      log.Clear();
      const SettingsStore store = Load(d.file);
      ASSERT_EQ(store.LoadReport().size(), d.loadReport ? 1u : 0u) << (log.lines().empty() ? "" : log.lines()[0]);
      log.Clear();
      EXPECT_EQ(ReadBack(store, key), Expected(key, d.reads, goodText));
      ASSERT_EQ(log.lines().size(), d.readLogs ? 1u : 0u);
      if (d.readLogs) {
        EXPECT_NE(log.lines()[0].find(eng::Quoted(key.name)), std::string::npos) << log.lines()[0];
      }
      for (const eng::StoredKey& other : kStoredKeys) {
        if (&other == &key) continue;
        EXPECT_EQ(ReadBack(store, other), Expected(other, plat_test::Reads::Good, goodText)) << other.name;
      }
      EXPECT_EQ(log.lines().size(), d.readLogs ? 1u : 0u) << "an undamaged key was reported";
    }
  }
}

#if !defined(__EMSCRIPTEN__)
// Sets RLIMIT_FSIZE for a scope: a write past it fails as on a full disk
// (EFBIG; SIGXFSZ ignored so that it does not end the process).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldSignal_)(int) = SIG_DFL;
};
#endif

// Damage to the whole of a real store, every key of the table in it, saved
// twice so that its backup holds every key: each key reads its good value
// again, from what the file still holds or from the backup; a file that is
// not read whole or cannot be copied aside is left exactly as it is, and a
// damaged one that was copied aside is written back whole.
TEST_F(SettingsDamage, EveryStoredKeyOutlivesDamageToTheWholeFile) {
  const std::string goodText = "True,1,2,3,False,0,0,0,";
  const std::string real = dir_.File("real.txt");
  const auto saveEveryKeyTwice = [&] {
    SettingsStore store(path_, &log);
    {
      SettingsStore::Batch once(store);
      for (const eng::StoredKey& key : kStoredKeys) {
        const std::string good = plat_test::GoodValue(key, goodText);
        switch (key.type) {
          case eng::StoredType::Int: plat::WriteInt(store, key, std::stoi(good)); break;
          case eng::StoredType::Float: plat::WriteFloat(store, key, std::stof(good)); break;
          case eng::StoredType::Text: plat::WriteText(store, key, good); break;
        }
      }
    }
    plat::WriteMark(store, KEY_MUSIC, plat::ReadMark(store, KEY_MUSIC));
  };
  enum class Then { Repaired, LeftAsItIs };
  struct Case {
    std::string name;
    std::function<void(const std::string& good)> damage;  // to the store at `path_`, saved twice
    Then then;
    std::string said;  // in the load's one line
    bool fullDisk = false;
    bool linked = false;  // the game is given a link to "real.txt", where the store is
  };
  saveEveryKeyTwice();
  const std::string sample = ReadFile(path_);
  std::vector<Case> cases;
  for (size_t nl = sample.find('\n'), line = 1; nl + 1 < sample.size(); nl = sample.find('\n', nl + 1), ++line)
    cases.push_back({"cut after line " + std::to_string(line),
                     [this, nl](const std::string& good) { WriteFile(path_, good.substr(0, nl + 1)); }, Then::Repaired,
                     "its check fails"});
  const auto grow = [this](std::uintmax_t bytes) {
    return [this, bytes](const std::string&) { fs::resize_file(path_, bytes); };
  };
  cases.push_back({"4 MiB and a byte", grow(SettingsStore::kMaxFileBytes + 1), Then::LeftAsItIs, "larger than"});
  cases.push_back({"250 MiB", grow(std::uintmax_t{250} << 20), Then::LeftAsItIs, "larger than"});
  cases.push_back({"a folder in its place",
                   [this](const std::string&) {
                     fs::remove(path_);
                     fs::create_directories(path_ + "/inner");
                   },
                   Then::LeftAsItIs, "cannot read"});
#if !defined(__EMSCRIPTEN__)
  cases.push_back({"a full disk during the copy aside",
                   [this](const std::string& good) { WriteFile(path_, good.substr(0, good.size() / 2)); },
                   Then::LeftAsItIs, "could not be copied aside", true});
  cases.push_back({"cut at a line end through a symbolic link",
                   [&](const std::string& good) {
                     fs::rename(path_, real);
                     fs::rename(plat::BackupFilePath(path_), plat::BackupFilePath(real));
                     fs::create_symlink("real.txt", path_);
                     WriteFile(real, good.substr(0, good.rfind('\n', good.size() - 2) + 1));
                   },
                   Then::Repaired, "its check fails", false, true});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.Path());
    fs::create_directories(dir_.Path());
    saveEveryKeyTwice();
    c.damage(ReadFile(path_));
    const std::string store = c.linked ? real : path_;
    const bool regular = fs::is_regular_file(store);
    const std::uintmax_t size = regular ? fs::file_size(store) : 0;
    const std::string damaged = regular && size <= SettingsStore::kMaxFileBytes ? ReadFile(store) : "";
    log.Clear();
    std::optional<SettingsStore> loaded;
    {
#if !defined(__EMSCRIPTEN__)
      std::optional<FileSizeLimit> full;
      if (c.fullDisk) full.emplace(64);
#endif
      loaded.emplace(path_, &log);
    }
    ASSERT_EQ(loaded->LoadReport().size(), 1u);
    const std::string report = loaded->LoadReport()[0];
    EXPECT_NE(report.find(c.said), std::string::npos) << report;
    for (const eng::StoredKey& key : kStoredKeys)
      EXPECT_EQ(ReadBack(*loaded, key), Expected(key, plat_test::Reads::Good, goodText)) << key.name;
    EXPECT_EQ(loaded->Persistent(), c.then == Then::Repaired);
    loaded->SetInt("after", 1);  // a save, or none
    loaded.reset();
    if (c.then == Then::LeftAsItIs) {
      EXPECT_EQ(fs::is_regular_file(store), regular);
      if (regular) {
        EXPECT_EQ(fs::file_size(store), size);
        if (!damaged.empty()) {
          EXPECT_EQ(ReadFile(store), damaged);
        }
      }
      EXPECT_FALSE(fs::exists(plat::DamagedFilePath(store, 0)));
      EXPECT_EQ(report.find("saved as"), std::string::npos) << "names a copy that does not exist: " << report;
    } else {
      EXPECT_EQ(ReadFile(plat::DamagedFilePath(store, 0)), damaged);
      const SettingsStore again = SettingsStore::FromText(ReadFile(store));
      EXPECT_FALSE(again.Damaged());
      for (const eng::StoredKey& key : kStoredKeys)
        EXPECT_EQ(ReadBack(again, key), Expected(key, plat_test::Reads::Good, goodText)) << key.name;
      EXPECT_EQ(again.GetInt("after"), 1);
    }
    if (c.linked) {
      EXPECT_TRUE(fs::is_symlink(path_)) << "the link stays a link";
    }
  }
}

// A file that cannot be read at all: every key reads its fallback, quietly,
// and the file is left for the player to mend.
TEST_F(SettingsDamage, UnreadableFileReadsEveryStoredKeyAsItsFallback) {
  const std::string folder = dir_.File("folder");
  fs::create_directories(folder);
  SettingsStore store(folder, &log);
  ASSERT_FALSE(store.Persistent());
  log.Clear();
  for (const eng::StoredKey& key : kStoredKeys)
    EXPECT_EQ(ReadBack(store, key), Expected(key, plat_test::Reads::Fallback, "")) << key.name;
  EXPECT_TRUE(log.lines().empty());
}

// A shown-once mark counts any integer but 0; a consent choice, kept in 0-1,
// reads only 1 as on.
TEST_F(SettingsDamage, PrivacyMarkAndConsentChoicesReadSafely) {
  struct Case {
    const char* line;  // for "PRIVACY" and "CONSENT_ADS" alike
    bool shown;
    bool consent;
    size_t shownLogLines, consentLogLines;  // per read
  };
  const Case cases[] = {
      {"", false, false, 0, 0},                // absent: not shown, off, quietly
      {"i\tK\t1\n", true, true, 0, 0},
      {"i\tK\t0\n", false, false, 0, 0},
      {"i\tK\t-3\n", true, false, 0, 1},       // any integer but 0 was shown; a choice outside 0-1 is off
      {"i\tK\t2\n", true, false, 0, 1},
      {"s\tK\t1\n", false, false, 1, 1},       // text: not shown, off, one line
      {"f\tK\t1\n", false, false, 1, 1},
      {"i\tK\tyes\n", false, false, 0, 0},     // unreadable line: reported by the load
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    for (const eng::StoredKey* key :
         {&KEY_PRIVACY, &KEY_CONSENT_ADS, &KEY_CONSENT_NOTIFICATIONS, &KEY_CONSENT_ANALYTICS}) {
      const bool consent = key != &KEY_PRIVACY;
      std::string line = c.line;
      if (!line.empty()) line.replace(line.find('K'), 1, key->name);
      const SettingsStore store = Load(std::string(kHeader) + line);
      log.Clear();
      EXPECT_EQ(plat::ReadMark(store, *key), consent ? c.consent : c.shown) << key->name;
      const size_t lines = consent ? c.consentLogLines : c.shownLogLines;
      ASSERT_EQ(log.lines().size(), lines) << key->name;
      if (lines) {
        EXPECT_NE(log.lines()[0].find(key->name), std::string::npos) << log.lines()[0];
      }
    }
  }
}

TEST_F(SettingsDamage, MapPositionIsAbsentUnlessAFiniteNumber) {
  struct Case {
    const char* value;  // a float line's text, or a whole line when it starts with a tag
    std::optional<float> read;
  };
  const Case cases[] = {
      {"f\tLASTPOS\t-12.5\n", -12.5f}, {"f\tLASTPOS\t0\n", 0.0f},
      {"f\tLASTPOS\tnan\n", std::nullopt}, {"f\tLASTPOS\t-nan\n", std::nullopt},
      {"f\tLASTPOS\tinf\n", std::nullopt}, {"f\tLASTPOS\t-infinity\n", std::nullopt},
      {"s\tLASTPOS\t3\n", std::nullopt}, {"i\tLASTPOS\t3\n", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const SettingsStore store = Load(std::string(kHeader) + c.value);
    log.Clear();
    const std::optional<float> got = plat::ReadFloat(store, KEY_LASTPOS);
    EXPECT_EQ(got, c.read);
    EXPECT_EQ(log.lines().size(), c.read || !*c.value ? 0u : 1u);
  }
}

TEST_F(SettingsDamage, CarriageReturnLineEndsReadClean) {
  const SettingsStore store = Load("facet-settings 1\r\ni\tone\t1\r\ns\tDATA\tFalse,0,0,0,\r\n");
  EXPECT_TRUE(store.LoadReport().empty());
  EXPECT_EQ(store.ReadInt("one").status, ReadStatus::Ok);
  EXPECT_EQ(store.GetString("DATA"), "False,0,0,0,") << "no carriage return left in the value";
}

TEST_F(SettingsDamage, FileCutInsideATextKeepsEveryLineBeforeAndTheTextsHead) {
  {
    SettingsStore store(path_, &log);
    store.SetString("DATA", std::string(2000, 'x'));
    store.SetInt("one", 1);
    store.SetInt("zzz", 9);
  }
  const std::string whole = ReadFile(path_);
  // Numbers are written before texts, so marks sort ahead of the long text.
  ASSERT_LT(whole.find("i\tzzz"), whole.find("s\tDATA"));
  const SettingsStore store = Load(whole.substr(0, whole.size() - 500));
  ASSERT_EQ(store.LoadReport().size(), 1u);
  EXPECT_NE(store.LoadReport()[0].find("cut short"), std::string::npos) << store.LoadReport()[0];
  EXPECT_EQ(store.GetInt("one"), 1);
  EXPECT_EQ(store.GetInt("zzz"), 9);
  // The cut took the end line and the text's line feed too.
  const std::string cut = whole.substr(0, whole.size() - 500);
  EXPECT_EQ(store.GetString("DATA"), std::string(cut.size() - cut.find("s\tDATA\t") - 7, 'x'));
  EXPECT_EQ(store.CutKeys(), std::vector<std::string>{"DATA"});
  EXPECT_EQ(ReadFile(path_ + ".damaged"), whole.substr(0, whole.size() - 500));
}

// `path` exists but cannot be read as a settings file.
void ExpectNeverWrittenOver(const std::string& path, eng::Log& log) {
  SettingsStore store(path, &log);
  ASSERT_EQ(store.LoadReport().size(), 1u);
  EXPECT_NE(store.LoadReport()[0].find("nothing will be saved"), std::string::npos) << store.LoadReport()[0];
  EXPECT_FALSE(store.Persistent());
  store.SetInt("one", 1);
  store.SetString("DATA", "False,0,0,0,");
  EXPECT_EQ(store.GetInt("one"), 1) << "the game plays on in memory";
  EXPECT_EQ(log.lines().size(), 1u) << "said once, not at every write";
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  EXPECT_FALSE(fs::exists(path + ".damaged"));
}

TEST_F(SettingsDamage, UnreadableFolderIsNeverWrittenOver) {
  const std::string folder = dir_.File("folder");
  fs::create_directories(folder + "/inner");
  ExpectNeverWrittenOver(folder, log);
  EXPECT_TRUE(fs::is_directory(folder + "/inner"));
}

TEST_F(SettingsDamage, UnreadablePipeIsNeverWrittenOver) {
  FACET_SKIP_ON_WASM("no FIFOs in its file system");
  const std::string fifo = dir_.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ExpectNeverWrittenOver(fifo, log);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(SettingsDamage, ThreeDamagedFileCopiesAreKeptNewestFirst) {
  const auto bad = [](int n) { return std::string(kHeader) + "i\tone\t1\nbroken " + std::to_string(n) + "\n"; };
  for (int n = 1; n <= 4; ++n) {
    SettingsStore s = Load(bad(n));
    ASSERT_EQ(s.LoadReport().size(), 1u);
  }
  EXPECT_EQ(ReadFile(plat::DamagedFilePath(path_, 0)), bad(4));
  EXPECT_EQ(ReadFile(plat::DamagedFilePath(path_, 1)), bad(3));
  EXPECT_EQ(ReadFile(plat::DamagedFilePath(path_, 2)), bad(2));
  EXPECT_FALSE(fs::exists(path_ + ".damaged.3"));

  // The same damage twice does not push an older copy out.
  SettingsStore again = Load(bad(4));
  EXPECT_EQ(ReadFile(plat::DamagedFilePath(path_, 2)), bad(2));
}

TEST(SettingsDamagedCopies, KeysKeepTheLastThreeCopiesInOneWrite) {
  SettingsStore store;
  for (const char* text : {"a", "b", "b", "c", "d"}) store.KeepDamagedCopy("DATA", text);
  EXPECT_EQ(store.GetString("DATA.damaged"), "d");
  EXPECT_EQ(store.GetString("DATA.damaged.1"), "c");
  EXPECT_EQ(store.GetString("DATA.damaged.2"), "b");
  EXPECT_FALSE(store.HasKey("DATA.damaged.3"));
  EXPECT_FALSE(store.HasKey("DATA"));
}

}  // namespace
