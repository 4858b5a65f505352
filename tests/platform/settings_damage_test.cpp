// Damaged settings files, key by key: what each reader of a stored choice gets
// back, and that a damaged or unreadable file never costs the other entries.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"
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

// Every stored key, each with the damage a hand edit or a bad disk can give it.
// A good line for another key sits on both sides, and must survive.
TEST_F(SettingsDamage, EveryStoredKeyReadsItsFallbackWhenDamaged) {
  enum class Kind { Int, Float, Text };
  struct Key {
    const char* name;
    Kind kind;
  };
  const Key keys[] = {
      {"one", Kind::Int},          {"one1", Kind::Int},     {"DATA", Kind::Text},
      {"DATA1", Kind::Text},       {"PRIVACY", Kind::Int},  {"CONSENT_ADS", Kind::Int},
      {"CONSENT_NOTIFICATIONS", Kind::Int}, {"CONSENT_ANALYTICS", Kind::Int},
      {"RATED", Kind::Int},        {"LevelShowRate", Kind::Int}, {"LASTPOS", Kind::Float},
      {"LASTPOSX", Kind::Float},   {"MUSIC", Kind::Int},    {"SOUND", Kind::Int},
      {"classichightscore", Kind::Int}, {"MaxLevel", Kind::Int},
  };
  struct Damage {
    const char* name;
    std::string line;       // with KEY for the key's name
    ReadStatus status;      // what the typed read of the key's own kind reports
    bool fileDamaged;       // the line itself cannot be read
  };
  for (const Key& key : keys) {
    const char own = key.kind == Kind::Int ? 'i' : key.kind == Kind::Float ? 'f' : 's';
    const std::vector<Damage> damages = {
        {"text in place", "s\tKEY\tyes\n", key.kind == Kind::Text ? ReadStatus::Ok : ReadStatus::WrongType, false},
        {"integer in place", "i\tKEY\t7\n", key.kind == Kind::Int ? ReadStatus::Ok : ReadStatus::WrongType, false},
        {"float in place", "f\tKEY\t2.5\n", key.kind == Kind::Float ? ReadStatus::Ok : ReadStatus::WrongType, false},
        {"out of range", std::string(1, own) + "\tKEY\t" + (own == 's' ? "bad\\q" : "1e99999999999") + "\n",
         ReadStatus::Absent, true},
        {"unknown type", "x\tKEY\t1\n", ReadStatus::Absent, true},
        {"key without value", std::string(1, own) + "\tKEY\n", ReadStatus::Absent, true},
    };
    for (const Damage& d : damages) {
      SCOPED_TRACE(std::string(key.name) + ": " + d.name);
      std::string line = d.line;
      line.replace(line.find("KEY"), 3, key.name);
      log.Clear();
      const SettingsStore store = Load(std::string(kHeader) + "i\taaa\t5\n" + line + "s\tzzz\tkept\n");
      EXPECT_EQ(store.GetInt("aaa"), 5);
      EXPECT_EQ(store.GetString("zzz"), "kept");
      EXPECT_EQ(store.LoadReport().size(), d.fileDamaged ? 1u : 0u);

      const ReadStatus got = key.kind == Kind::Int     ? store.ReadInt(key.name).status
                             : key.kind == Kind::Float ? store.ReadFloat(key.name).status
                                                       : store.ReadString(key.name).status;
      EXPECT_EQ(got, d.status);
      if (got != ReadStatus::Ok) {
        // What the game's plain readers of the key's kind fall back to.
        if (key.kind == Kind::Int) {
          EXPECT_EQ(store.GetInt(key.name, -4), -4);
          EXPECT_EQ(plat::ReadIntOr(store, key.name, -4), -4);
        }
        if (key.kind == Kind::Text) {
          EXPECT_EQ(store.GetString(key.name, "fb"), "fb");
        }
        if (key.kind == Kind::Float) {
          EXPECT_FALSE(plat::ReadFinitePosition(store, key.name).has_value());
        }
      }
    }
  }
}

TEST_F(SettingsDamage, PrivacyMarkAndConsentChoicesReadSafely) {
  struct Case {
    const char* line;  // for "PRIVACY" and "CONSENT_ADS" alike
    bool shown;
    bool consent;
    size_t logLines;  // per read
  };
  const Case cases[] = {
      {"", false, false, 0},                   // absent: not shown, off, quietly
      {"i\tK\t1\n", true, true, 0},
      {"i\tK\t0\n", false, false, 0},
      {"i\tK\t-3\n", true, false, 0},          // any integer but 0 was shown; only 1 is consent
      {"i\tK\t2\n", true, false, 0},
      {"s\tK\t1\n", false, false, 1},          // text: not shown, off, one line
      {"f\tK\t1\n", false, false, 1},
      {"i\tK\tyes\n", false, false, 0},        // unreadable line: reported by the load
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    for (const char* key : {"PRIVACY", "CONSENT_ADS", "CONSENT_NOTIFICATIONS", "CONSENT_ANALYTICS"}) {
      std::string line = c.line;
      if (!line.empty()) line.replace(line.find('K'), 1, key);
      const SettingsStore store = Load(std::string(kHeader) + line);
      log.Clear();
      EXPECT_EQ(plat::ReadShownMark(store, key), c.shown) << key;
      EXPECT_EQ(log.lines().size(), c.logLines) << key;
      log.Clear();
      EXPECT_EQ(plat::ReadConsentChoice(store, key), c.consent) << key;
      ASSERT_EQ(log.lines().size(), c.logLines) << key;
      if (c.logLines) {
        EXPECT_NE(log.lines()[0].find(key), std::string::npos) << log.lines()[0];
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
    const std::optional<float> got = plat::ReadFinitePosition(store, "LASTPOS");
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
  EXPECT_EQ(store.GetString("DATA"), std::string(2000 - 499, 'x'));  // the cut took the line feed too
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
