// Outside text and files the engine must refuse cleanly: escaped, cut-short
// quotes; files that are not regular, too large or outside the assets; and
// an engine that outlives every other static.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/text_parse.h"
#include "tests/wasm/skip.h"

namespace {

namespace fs = std::filesystem;

// Each case pairs raw bytes with the quoted form. Every byte of a multi-byte character is escaped
// on its own, so c3 a9 gives two escapes. The NUL case passes its length, 5, because a string
// built from the bare literal would end at the NUL and never test it.
TEST(Quoted, EscapesControlAndNonAsciiBytesAndCutsLongText) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain 12", "\"plain 12\""},
      {"\x1b[2J\x07", "\"\\x1b[2J\\x07\""},
      {"a\"b\\c\td\r\n", "\"a\\\"b\\\\c\\td\\r\\n\""},
      {"\xc3\xa9\x7f", "\"\\xc3\\xa9\\x7f\""},
      {std::string("nul\0x", 5), "\"nul\\x00x\""},
  };
  for (const Case& c : cases) EXPECT_EQ(eng::Quoted(c.in), c.out);
  // 20u << 20 is 20971520 bytes. The quote must stay under 100 characters and still state that
  // full size.
  const std::string huge(20u << 20, 'z');
  const std::string q = eng::Quoted(huge);
  EXPECT_LT(q.size(), 100u);
  EXPECT_NE(q.find(std::to_string(huge.size()) + " bytes"), std::string::npos) << q;
}

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "facet-hostile-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs a writable buffer, and base can be set only
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base = pattern;
    fs::create_directories(base / "root" / "Maps");
    std::ofstream(base / "root" / "Maps" / "1.txt") << "level";
    std::ofstream(base / "secret.txt") << "outside";
    // 5000 bytes is over the 4096 limit used with LoadText, and also lets a test probe the exact
    // boundary.
    std::ofstream(base / "root" / "Maps" / "big.txt") << std::string(5000, '1');
    log.SetEcho(false);
  }
  // remove_all deletes symlinks themselves and does not follow them, so link targets outside base
  // stay untouched.
  void TearDown() override { fs::remove_all(base); }
  fs::path base;
  eng::Log log;
};

TEST_F(HostileFiles, ResourcesReadOnlyRegularFilesInsideTheRootWithinTheLimit) {
  const fs::path maps = base / "root" / "Maps";
  // The link's own path is inside root but its target is not, so the refusal has to come from
  // where the link leads.
  fs::create_symlink("/dev/zero", maps / "zero.txt");
  fs::create_symlink(base / "secret.txt", maps / "out.txt");
  fs::create_symlink(maps / "1.txt", maps / "in.txt");
  fs::create_directories(maps / "dir.txt");
  eng::Resources res((base / "root").string());
  res.SetLog(&log);
  struct Case {
    const char* path;
    const char* why;  // "" when the read succeeds
  };
  const Case cases[] = {
      {"Maps/zero", "outside the assets"}, {"Maps/out", "outside the assets"}, {"Maps/dir", "directory"},
      {"Maps/big", "larger than 4096"},    {"Maps/in", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Cleared for each case so that the count of one line below belongs to this read alone.
    log.Clear();
    const auto text = res.LoadText(c.path, 4096);
    if (!*c.why) {
      EXPECT_EQ(text, "level") << "a link within the assets is fine";
      EXPECT_TRUE(log.lines().empty());
      continue;
    }
    EXPECT_FALSE(text.has_value());
    // Fatal on purpose: the next line indexes the first entry, which an empty log would not have.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(c.why), std::string::npos) << log.lines()[0];
  }
}

TEST_F(HostileFiles, ResourcesRefuseAPipe) {
  FACET_SKIP_ON_WASM("no FIFOs in its file system");
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so
  // a plain open would hang the test.
  ASSERT_EQ(::mkfifo((base / "root" / "Maps" / "fifo.txt").c_str(), 0600), 0);
  eng::Resources res((base / "root").string());
  res.SetLog(&log);
  EXPECT_FALSE(res.LoadText("Maps/fifo", 4096).has_value());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("pipe"), std::string::npos) << log.lines()[0];
}

TEST_F(HostileFiles, ReadRegularFileReportsInsteadOfThrowing) {
  EXPECT_EQ(eng::ReadRegularFile(base.string(), 100).status, eng::FileText::Status::NotAFile);
  EXPECT_EQ(eng::ReadRegularFile((base / "none").string(), 100).status, eng::FileText::Status::Missing);
  // The limit is inclusive: the 5000-byte file is too large at 4999 and is read whole at 5000.
  EXPECT_EQ(eng::ReadRegularFile((base / "root/Maps/big.txt").string(), 4999).status,
            eng::FileText::Status::TooLarge);
  const eng::FileText ok = eng::ReadRegularFile((base / "root/Maps/big.txt").string(), 5000);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.text.size(), 5000u);
}

// An engine held in a static is destroyed after statics made later, such as
// the slot pool it hands its entities' slots back to.
TEST(SlotPoolDeathTest, EngineInAStaticIsTornDownSafelyAtExit) {
#if GTEST_HAS_DEATH_TEST
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the pool is made after the engine
  // std::exit runs static destructors in the child process, so a crash during teardown ends it
  // with something other than code 0 and fails the test.
  EXPECT_EXIT(
      {
        static eng::Engine engine;
        engine.Create("survivor");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
#else
  FACET_SKIP_WITHOUT_DEATH_TESTS();
#endif
}

}  // namespace
