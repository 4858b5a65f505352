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
    eng::SetLogEcho(false);
    eng::ClearLog();
  }
  void TearDown() override {
    eng::ClearLog();
    eng::SetLogEcho(true);
    fs::remove_all(base);
  }
  fs::path base;
};

TEST_F(ResourcesTest, LoadTextReadsTheTxtFileUnderTheRoot) {
  eng::Resources res((base / "root").string());
  EXPECT_EQ(res.LoadText("Maps/1"), "level one\n3 4\n");
  EXPECT_EQ(res.LoadText("Maps/deep/a_b-2"), "deep");
  EXPECT_EQ(res.LoadText("Maps/2"), std::nullopt) << "a missing file is no text";
  EXPECT_TRUE(eng::LogLines().empty()) << "safe paths are not refused";
}

TEST_F(ResourcesTest, UnsafePathsAreRefusedWithOneLogLineEach) {
  eng::Resources res((base / "root").string());
  for (const char* path : {"../x", "/etc/passwd", "a//b", "Maps/../Maps/1", "Maps/1.txt", "", "Maps/",
                           "Maps\\1", "Maps/ 1", "~/x"}) {
    eng::ClearLog();
    EXPECT_EQ(res.LoadText(path), std::nullopt) << path;
    ASSERT_EQ(eng::LogLines().size(), 1u) << path;
    EXPECT_NE(eng::LogLines()[0].find(eng::Quoted(path)), std::string::npos) << eng::LogLines()[0];
    EXPECT_FALSE(eng::Resources::IsSafePath(path)) << path;
  }
}

}  // namespace
