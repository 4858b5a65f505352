// Text resources: the path-to-file mapping and refusal of unsafe paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/log.h"
#include "engine/resources.h"
#include "engine/text_parse.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// <tmp>/root is the assets root; <tmp>/x.txt sits just outside it, so that
// "../x" would find a real file if it were let through.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "facet-resources-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base = pattern;
    WriteFile(base / "root" / "Maps" / "1.txt", "level one\n3 4\n");
    WriteFile(base / "root" / "Maps" / "deep" / "a_b-2.txt", "deep");
    WriteFile(base / "x.txt", "outside");
    log.SetEcho(false);
  }
  void TearDown() override { fs::remove_all(base); }
  // The log a resources object is given to report to.
  eng::Resources Make(const fs::path& root) {
    eng::Resources res(root.string());
    res.SetLog(&log);
    return res;
  }
  fs::path base;
  eng::Log log;
};

TEST_F(ResourcesTest, LoadTextReadsTheTxtFileUnderTheRoot) {
  eng::Resources res = Make(base / "root");
  EXPECT_EQ(res.LoadText("Maps/1"), "level one\n3 4\n");
  EXPECT_EQ(res.LoadText("Maps/deep/a_b-2"), "deep");
  EXPECT_EQ(res.LoadText("Maps/2"), std::nullopt) << "a missing file is no text";
  EXPECT_TRUE(log.lines().empty()) << "safe paths are not refused";
}

TEST_F(ResourcesTest, UnsafePathsAreRefusedWithOneLogLineEach) {
  eng::Resources res = Make(base / "root");
  for (const char* path : {"../x", "/etc/passwd", "a//b", "Maps/../Maps/1", "Maps/1.txt", "", "Maps/",
                           "Maps\\1", "Maps/ 1", "~/x"}) {
    log.Clear();
    EXPECT_EQ(res.LoadText(path), std::nullopt) << path;
    ASSERT_EQ(log.lines().size(), 1u) << path;
    EXPECT_NE(log.lines()[0].find(eng::Quoted(path)), std::string::npos) << log.lines()[0];
    EXPECT_FALSE(eng::Resources::IsSafePath(path)) << path;
  }
}

}  // namespace
