/*
 * Checks a settings store by its calls and by the bytes it leaves on disk. Most tests write
 * through one store, then open a second on the same path, so values must pass through the file to
 * be seen. Others plant a handmade file first and check what loading keeps, reports, copies aside
 * and writes back. Without a log, reports go to stderr, which those tests capture around the call
 * that should produce them. The default path is tested by overriding environment variables for a
 * scope, and the written hook by recording the file at each call.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/temp_dir.h"

namespace {

using plat::SettingsStore;
using plat_test::ReadFile;
using plat_test::TempDir;
using plat_test::WriteFile;
namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr const char* kHeader = "facet-settings 1\n";

// Gives each test its own folder. dir_ must stay above path_, whose initializer uses it.
class SettingsStoreTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string path_ = dir_.File("settings.txt");
};

TEST_F(SettingsStoreTest, AllThreeTypesSurviveAReload) {
  // Values that a short decimal form would lose: fractions with no exact binary form, both ends of
  // the float range, and negative zero.
  const std::vector<float> floats = {0.1f, 1.0f / 3.0f, -2.5e-7f, std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::denorm_min(), -0.0f};
  {
    SettingsStore store(path_);
    store.SetInt("level", 42);
    store.SetInt("min", std::numeric_limits<int>::min());
    store.SetInt("max", std::numeric_limits<int>::max());
    for (size_t i = 0; i < floats.size(); ++i) store.SetFloat("f" + std::to_string(i), floats[i]);
    store.SetString("name", "Jörg ✦ 星");
    store.SetString("empty", "");
  }
  // rfind with position 0 can match only at the start, so a result of 0 means the file begins with
  // the header.
  ASSERT_EQ(ReadFile(path_).rfind(kHeader, 0), 0u) << "file starts with the format tag";

  SettingsStore loaded(path_);
  EXPECT_TRUE(loaded.LoadReport().empty());
  EXPECT_EQ(loaded.GetInt("level"), 42);
  EXPECT_EQ(loaded.GetInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(loaded.GetInt("max"), std::numeric_limits<int>::max());
  for (size_t i = 0; i < floats.size(); ++i) {
    // The fallback 99 is not among the stored values, so a lost key cannot pass as a loaded one.
    float got = loaded.GetFloat("f" + std::to_string(i), 99.0f);
    EXPECT_EQ(got, floats[i]) << "float " << i << " must round-trip bit for bit";
    // -0.0f compares equal to 0.0f, so the line above would miss a lost sign.
    EXPECT_EQ(std::signbit(got), std::signbit(floats[i])) << "float " << i;
  }
  EXPECT_EQ(loaded.GetString("name"), "Jörg ✦ 星");
  EXPECT_TRUE(loaded.HasKey("empty"));
  // An empty string that was stored is a value, so the fallback is not used.
  EXPECT_EQ(loaded.GetString("empty", "fallback"), "");
  // The 5 are level, min, max, name and empty; with six floats that makes 11.
  EXPECT_EQ(loaded.Entries().size(), 5 + floats.size());
  EXPECT_FALSE(fs::exists(path_ + ".damaged"));
  EXPECT_FALSE(fs::exists(path_ + ".tmp")) << "the temporary file is renamed, not left behind";
}

TEST_F(SettingsStoreTest, ABatchWritesOnceWhenTheLastOneCloses) {
  SettingsStore store(path_);
  store.SetInt("kept", 1);
  const std::string before = ReadFile(path_);
  {
    SettingsStore::Batch outer(store);
    store.SetInt("a", 2);
    {
      // Closing the inner batch must not write, since the outer one is still open. The comparison
      // after it proves that.
      SettingsStore::Batch inner(store);
      store.SetString("b", "three");
      store.DeleteKey("kept");
    }
    EXPECT_EQ(ReadFile(path_), before) << "nothing written while a batch is open";
    EXPECT_EQ(store.GetString("b"), "three") << "reads see the writes at once";
  }
  // Reads the file that store, still open, wrote when the outer batch closed.
  SettingsStore loaded(path_);
  EXPECT_EQ(loaded.GetInt("a"), 2);
  EXPECT_EQ(loaded.GetString("b"), "three");
  EXPECT_FALSE(loaded.HasKey("kept"));
  // A batch with no writes leaves the file as it is; writes after it go through.
  const std::string after = ReadFile(path_);
  { SettingsStore::Batch idle(store); }
  EXPECT_EQ(ReadFile(path_), after);
  store.SetInt("c", 4);
  EXPECT_EQ(SettingsStore(path_).GetInt("c"), 4);
}

TEST_F(SettingsStoreTest, ReadingAnotherTypeGivesTheFallback) {
  {
    SettingsStore store(path_);
    // The int 7 and the string "7" look alike as text, so the checks below show that reads go by
    // the stored type and do not convert.
    store.SetInt("i", 7);
    store.SetFloat("f", 1.0f);  // same number as an int, still a float
    store.SetString("s", "7");
  }
  SettingsStore store(path_);
  EXPECT_EQ(store.GetInt("i", -1), 7);
  EXPECT_EQ(store.GetFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(store.GetString("i", "none"), "none");
  EXPECT_EQ(store.GetInt("f", -1), -1);
  EXPECT_EQ(store.GetFloat("f", -1.0f), 1.0f);
  EXPECT_EQ(store.GetString("f", "none"), "none");
  EXPECT_EQ(store.GetInt("s", -1), -1);
  EXPECT_EQ(store.GetFloat("s", -1.0f), -1.0f);
  EXPECT_EQ(store.GetString("s", "none"), "7");
  EXPECT_EQ(store.GetInt("missing", 5), 5);

  // Setting a key with a new type replaces the old value, in the file too.
  store.SetString("i", "seven");
  // A fresh load shows that the old int entry is gone from the file and not just hidden in memory.
  SettingsStore reloaded(path_);
  EXPECT_EQ(reloaded.GetInt("i", -1), -1);
  EXPECT_EQ(reloaded.GetString("i"), "seven");
}

TEST_F(SettingsStoreTest, HasKeyAndDeleteKeyArePersisted) {
  {
    SettingsStore store(path_);
    store.SetInt("keep", 1);
    store.SetInt("drop", 2);
    EXPECT_TRUE(store.HasKey("drop"));
    store.DeleteKey("drop");
    EXPECT_FALSE(store.HasKey("drop"));
    store.DeleteKey("never-set");  // no-op, must not disturb the rest
  }
  SettingsStore store(path_);
  EXPECT_TRUE(store.HasKey("keep"));
  EXPECT_FALSE(store.HasKey("drop"));
  EXPECT_FALSE(store.HasKey("never-set"));
  EXPECT_EQ(store.GetInt("drop", -1), -1);
  // Only "keep" is left, so deleting a key that was not set added no entry either.
  EXPECT_EQ(store.Entries().size(), 1u);
}

TEST_F(SettingsStoreTest, SpecialCharactersInKeysAndValuesSurvive) {
  const std::vector<std::string> texts = {
      "tab\there", "new\nline", "carriage\rreturn", "back\\slash", "\\t is not a tab", "ends with \\",
      "\\\\n", "\t\n\r\\", "=", " spaced ",
  };
  {
    SettingsStore store(path_);
    for (size_t i = 0; i < texts.size(); ++i) {
      // Each text serves as a key and, through the next index, as a value. The modulo wraps round:
      // the last text, " spaced ", gets the first, "tab\there", as its value.
      store.SetString(texts[i], texts[(i + 1) % texts.size()]);
      // The prefix keeps this a separate key. Under the same name the int would replace the
      // string, since a key holds one type.
      store.SetInt("int " + texts[i], static_cast<int>(i));
    }
  }
  std::string bytes = ReadFile(path_);
  // One newline for the header and one for each entry: ten texts with two entries each give 1 + 20
  // = 21.
  EXPECT_EQ(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')), 1 + 2 * texts.size())
      << "raw newlines in content would split entries";
  EXPECT_EQ(bytes.find('\r'), std::string::npos);

  SettingsStore store(path_);
  EXPECT_TRUE(store.LoadReport().empty());
  ASSERT_EQ(store.Entries().size(), 2 * texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(store.GetString(texts[i], "missing"), texts[(i + 1) % texts.size()]) << "key #" << i;
    EXPECT_EQ(store.GetInt("int " + texts[i], -1), static_cast<int>(i)) << "key #" << i;
  }
}

TEST_F(SettingsStoreTest, MissingFileIsAnEmptyStoreAndFoldersAreCreatedOnWrite) {
  // Neither a nor a/b exists yet, so the first save has to create both levels.
  std::string nested = dir_.File("a/b/settings.txt");
  SettingsStore store(nested);
  EXPECT_TRUE(store.Entries().empty());
  EXPECT_TRUE(store.LoadReport().empty());
  EXPECT_FALSE(fs::exists(nested)) << "loading alone writes nothing";
  store.SetInt("x", 3);
  EXPECT_EQ(SettingsStore(nested).GetInt("x"), 3);
}

TEST_F(SettingsStoreTest, MemoryOnlyStoreTouchesNoFiles) {
  // Made without a path, so the set and delete calls change memory only.
  SettingsStore store;
  store.SetInt("x", 1);
  store.SetString("y", "z");
  store.DeleteKey("x");
  EXPECT_EQ(store.GetString("y"), "z");
  EXPECT_FALSE(store.HasKey("x"));
  EXPECT_TRUE(store.Path().empty());
  // An empty path must not turn into files named after the suffixes alone.
  EXPECT_FALSE(fs::exists(".tmp"));
  EXPECT_FALSE(fs::exists(".damaged"));
}

// A write cut short before the rename leaves "<path>.tmp" in some state while
// the real file still holds the last complete store.
TEST_F(SettingsStoreTest, InterruptedWriteLeavesTheLastGoodStore) {
  struct Case {
    const char* name;
    std::string tmp;
  };
  // The s suffix keeps the garbage whole, as a plain literal would end at its zero byte. The third
  // case is a valid store with 999 coins, so a loader that picked up the temporary file would show
  // 999 instead of 120.
  const std::vector<Case> cases = {
      {"garbage", "\x01\xff\0junk\tline"s},
      {"torn write", std::string(kHeader) + "i\tcoins\t9"},
      {"complete but never renamed", std::string(kHeader) + "i\tcoins\t999\n"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from an empty folder, so that no file of the case before is found.
    fs::remove_all(dir_.Path());
    fs::create_directories(dir_.Path());
    {
      SettingsStore store(path_);
      store.SetInt("coins", 120);
      store.SetString("name", "Ana");
    }
    std::string good = ReadFile(path_);
    WriteFile(path_ + ".tmp", c.tmp);

    SettingsStore store(path_);
    EXPECT_TRUE(store.LoadReport().empty());
    EXPECT_EQ(store.GetInt("coins"), 120);
    EXPECT_EQ(store.GetString("name"), "Ana");
    // Loading leaves the real file as it was, byte for byte, despite the stale file beside it.
    EXPECT_EQ(ReadFile(path_), good);
    EXPECT_FALSE(fs::exists(path_ + ".damaged"));

    // The next write replaces the stale temporary file instead of tripping on it.
    store.SetInt("coins", 121);
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
    SettingsStore after(path_);
    EXPECT_TRUE(after.LoadReport().empty());
    EXPECT_EQ(after.GetInt("coins"), 121);
    EXPECT_EQ(after.GetString("name"), "Ana");
  }
}

TEST_F(SettingsStoreTest, DamagedFileKeepsGoodEntriesAndIsCopiedAside) {
  struct Case {
    const char* name;
    std::string bytes;
    int firstBadLine;
    std::vector<std::string> kept;  // keys that must survive
  };
  const std::string h = kHeader;
  const std::vector<Case> cases = {
      {"unknown type tag", h + "i\ta\t1\nx\tb\t2\ns\tc\thi\n", 3, {"a", "c"}},
      {"too few fields", h + "i\ta\t1\ni\tb\nf\tc\t0.5\n", 3, {"a", "c"}},
      {"too many fields", h + "s\ta\tx\ty\ni\tb\t2\n", 2, {"b"}},
      {"type tag too long", h + "ii\ta\t1\ni\tb\t2\n", 2, {"b"}},
      {"bad escape", h + "i\ta\t1\ns\tb\tbad\\q\n", 3, {"a"}},
      {"dangling backslash", h + "s\tb\tend\\\ni\ta\t1\n", 2, {"a"}},
      {"int with trailing text", h + "i\ta\t12abc\ni\tb\t2\n", 2, {"b"}},
      {"int out of range", h + "i\ta\t99999999999\ni\tb\t2\n", 2, {"b"}},
      {"empty int", h + "i\ta\t\ni\tb\t2\n", 2, {"b"}},
      {"float with trailing text", h + "f\ta\t1.5x\ni\tb\t2\n", 2, {"b"}},
      {"blank line", h + "i\ta\t1\n\ni\tb\t2\n", 3, {"a", "b"}},
      {"truncated last line", h + "i\ta\t1\ns\tname\tAl", 3, {"a", "name"}},
      {"truncated number", h + "i\ta\t1\ni\tcoins\t12", 3, {"a"}},
      {"two bad lines", h + "i\ta\tx\ni\tb\t2\ni\tc\ty\n", 2, {"b"}},
      {"wrong format tag", "facet-settings 2\ni\ta\t1\n", 1, {"a"}},
      {"empty file", "", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.Path());
    fs::create_directories(dir_.Path());
    WriteFile(path_, c.bytes);
    // An earlier copy stands in the way, so the load has to move it to ".damaged.1" before it can
    // store its own.
    WriteFile(path_ + ".damaged", "older damage");

    ::testing::internal::CaptureStderr();
    // The report is made while loading, so the capture has to surround the constructor.
    SettingsStore store(path_);
    std::string err = ::testing::internal::GetCapturedStderr();

    ASSERT_EQ(store.LoadReport().size(), 1u);
    const std::string& report = store.LoadReport()[0];
    EXPECT_NE(report.find(path_), std::string::npos) << report;
    EXPECT_NE(report.find("line " + std::to_string(c.firstBadLine)), std::string::npos) << report;
    EXPECT_EQ(report.find('\n'), std::string::npos) << "one line";
    // The whole stderr output is compared, so one load prints its report once, with the prefix and
    // a newline and nothing more.
    EXPECT_EQ(err, "facet: " + report + "\n");

    // The count rules out extra entries, and the loop below rules out missing ones.
    EXPECT_EQ(store.Entries().size(), c.kept.size());
    for (const std::string& key : c.kept) EXPECT_TRUE(store.HasKey(key)) << key;
    EXPECT_EQ(ReadFile(path_ + ".damaged"), c.bytes) << "the original bytes";
    EXPECT_EQ(ReadFile(path_ + ".damaged.1"), "older damage") << "the older copy moved up, not overwritten";

    // The repaired store was written back: it loads cleanly with the same entries.
    SettingsStore repaired(path_);
    EXPECT_TRUE(repaired.LoadReport().empty());
    // Compares whole entries and not just keys, so a value changed by the repair would show.
    EXPECT_EQ(repaired.Entries(), store.Entries());
  }
}

TEST_F(SettingsStoreTest, ParsedValuesOfADamagedFileAreExact) {
  WriteFile(path_, std::string(kHeader) + "i\tlevel\t-17\nf\tvol\t0.25\nbroken\ns\tmsg\ta\\tb\\\\\n");
  ::testing::internal::CaptureStderr();
  SettingsStore store(path_);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(store.LoadReport().size(), 1u);
  EXPECT_EQ(store.GetInt("level"), -17);
  EXPECT_EQ(store.GetFloat("vol"), 0.25f);
  EXPECT_EQ(store.GetString("msg"), "a\tb\\");
}

TEST_F(SettingsStoreTest, FailedWriteKeepsValuesInMemoryAndLogs) {
  WriteFile(dir_.File("blocker"), "a file where a folder should be");
  // Built before the capture starts, so only the output of the failed save is counted below.
  SettingsStore store(dir_.File("blocker/settings.txt"));
  ::testing::internal::CaptureStderr();
  store.SetInt("x", 5);
  std::string err = ::testing::internal::GetCapturedStderr();
  // The new value stays readable although it did not reach the disk.
  EXPECT_EQ(store.GetInt("x"), 5);
  EXPECT_EQ(err.rfind("facet: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// Sets or clears an environment variable for one scope.
class EnvOverride {
 public:
  // Keeps the name as a pointer, so the text must outlive the object; the callers pass literals. A
  // value of nullopt removes the variable, while "" sets it to an empty string.
  EnvOverride(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied into a string before the change, because the pointer from getenv may not survive
    // setenv or unsetenv.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Puts the old value back, or removes the variable if it was not set before.
  ~EnvOverride() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, possibly over a later override, so copying is
  // ruled out.
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  const char* name_;
  // Empty optional if the variable was unset, which differs from one set to "".
  std::optional<std::string> old_;
};

TEST(DefaultSettingsPath, FollowsTheDataFolderConvention) {
  TempDir dir;
  std::string root = dir.Path().string();
  struct Case {
    const char* name;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string expected;
    std::string folder;  // must exist afterwards, empty for none
  };
  const std::vector<Case> cases = {
      {"XDG_DATA_HOME wins", root + "/xdg", root + "/home", root + "/xdg/facet/settings.txt", root + "/xdg/facet"},
      {"empty XDG_DATA_HOME is ignored", "", root + "/home", root + "/home/.local/share/facet/settings.txt",
       root + "/home/.local/share/facet"},
      {"HOME only", std::nullopt, root + "/home2", root + "/home2/.local/share/facet/settings.txt",
       root + "/home2/.local/share/facet"},
      {"neither", std::nullopt, std::nullopt, "./facet-settings.txt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both variables are overridden in every case, so the environment of the test run has no
    // effect. They are restored at the end of each pass.
    EnvOverride xdg("XDG_DATA_HOME", c.xdg);
    EnvOverride home("HOME", c.home);
    // The call also creates the folder. The cases use separate roots under the temporary folder,
    // home and home2 among them, so a folder made by one case cannot satisfy another.
    EXPECT_EQ(plat::DefaultSettingsPath(), c.expected);
    if (!c.folder.empty()) {
      EXPECT_TRUE(fs::is_directory(c.folder));
    }
  }
}

}  // namespace

namespace {

// The written hook is where the web copies the folder to the browser's
// storage: it must follow every write that reached the file, and only those.
TEST_F(SettingsStoreTest, TheWrittenHookFollowsEachWriteThatReachedTheFile) {
  SettingsStore store(path_);
  std::vector<std::string> seen;  // the file as the hook found it
  // Reads the file inside the hook, so seen records what was on disk at that moment and not what
  // the store held in memory.
  store.SetWrittenHook([&] { seen.push_back(ReadFile(path_)); });
  store.SetInt("a", 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("a"), std::string::npos) << "the hook ran before the file held the write";
  // Deleting a key that exists is a write too, so it calls the hook a second time.
  store.DeleteKey("a");
  EXPECT_EQ(seen.size(), 2u);
  {
    SettingsStore::Batch once(store);
    store.SetInt("b", 2);
    store.SetString("c", "three");
    EXPECT_EQ(seen.size(), 2u) << "a batch writes when it closes";
  }
  // Two set calls in one batch make a single write, so the count goes from 2 to 3.
  EXPECT_EQ(seen.size(), 3u);
  // At the last call the file already held the complete store, both batch entries included.
  EXPECT_EQ(seen.back(), store.Serialize());

  // A write that fails (a plain file stands where the folder was) calls nothing.
  fs::remove_all(dir_.Path());
  // The settings path now has a plain file as its parent, so the save cannot succeed and the count
  // stays at 3.
  WriteFile(dir_.Path().string(), "not a folder");
  store.SetInt("d", 4);
  EXPECT_EQ(seen.size(), 3u);

  SettingsStore memory;
  int calls = 0;
  // The hook is accepted here too, but with no path no write follows that could call it.
  memory.SetWrittenHook([&] { ++calls; });
  memory.SetInt("e", 5);
  EXPECT_EQ(calls, 0) << "a store in memory writes no file";
}

}  // namespace
