// Text resources: the path-to-file mapping, refusal of unsafe paths, and
// packs: read, overridden by a loose file, and refused when damaged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/resources.h"
#include "engine/text_parse.h"

namespace {

namespace fs = std::filesystem;

// Drives eng::Resources against real files and checks two things for a load: the text or nullopt
// that comes back, and the lines that reach the log. Each fixture test gets its own temporary
// tree, adds loose files or packs to it, and then builds its Resources object on the root. Pack
// bytes come from small writers that stack up: Line makes one index line, IndexOf and DataOf make
// the two halves, and PackOf puts the header in front. The writers accept inconsistent input, so a
// test can break one field and keep the others valid. The last test reads packs made by the build
// instead and compares them with the source tree.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete when a test reads it. Binary mode keeps "\n" as one byte, which pack sizes
  // and checks depend on.
  std::ofstream(path, std::ios::binary) << text;
}

// <tmp>/root is the assets root; <tmp>/x.txt sits just outside it, so that
// "../x" would find a real file if it were let through.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "facet-resources-XXXXXX").string();
    // mkdtemp overwrites the trailing X's in place, so it needs a writable buffer, and base can
    // only be taken from pattern after the call.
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
    // Only a pointer to the log is handed over. The log is a fixture member and so outlives the
    // Resources object local to a test body.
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
  // Some of these have a real file behind them if taken literally: "../x" reaches x.txt beside the
  // root, and "Maps/../Maps/1" resolves to a level that exists.
  for (const char* path : {"../x", "/etc/passwd", "a//b", "Maps/../Maps/1", "Maps/1.txt", "", "Maps/",
                           "Maps\\1", "Maps/ 1", "~/x"}) {
    log.Clear();
    EXPECT_EQ(res.LoadText(path), std::nullopt) << path;
    // A missing file also gives nullopt but logs nothing, so this one line is what tells a refusal
    // from a miss. The assertion is fatal because the next check indexes lines()[0].
    ASSERT_EQ(log.lines().size(), 1u) << path;
    EXPECT_NE(log.lines()[0].find(eng::Quoted(path)), std::string::npos) << log.lines()[0];
    EXPECT_FALSE(eng::Resources::IsSafePath(path)) << path;
  }
}

// Every line told, for a failure's message.
std::string Told(const eng::Log& log) {
  std::string all;
  for (const std::string& line : log.lines()) all += line + "\n";
  return all.empty() ? "nothing told" : all;
}

// A pack as the format says, from its index lines and data; the header's
// check is made for whatever index it is given.
std::string Hex8(std::uint32_t v) {
  // Eight hex digits and the terminator. The width pads with zeros, so 0x1f becomes "0000001f".
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}
// The header gives the entry count, index bytes, data bytes and the index's check; index and data
// follow with nothing between them. The count is passed in rather than derived, so that a case can
// state a wrong one.
std::string PackOf(const std::string& index, const std::string& data, std::size_t count) {
  return "facet-pack 1 " + std::to_string(count) + " " + std::to_string(index.size()) + " " +
         std::to_string(data.size()) + " " + Hex8(eng::Crc32(index)) + "\n" + index + data;
}
using Entries = std::vector<std::pair<std::string, std::string>>;
// Offset and size are written as given and only the check comes from the text, which lets a case
// claim 900 bytes for a short entry.
std::string Line(const std::string& name, std::size_t offset, std::size_t size, const std::string& text) {
  return name + " " + std::to_string(offset) + " " + std::to_string(size) + " " + Hex8(eng::Crc32(text)) + "\n";
}
// Each offset is the sum of the sizes before it: texts of 10, 6 and 0 bytes start at 0, 10 and 16.
// Entries keep the order they are given in, without sorting, and the out-of-order cases rely on
// that.
std::string IndexOf(const Entries& entries) {
  std::string index;
  std::size_t offset = 0;
  for (const auto& [name, text] : entries) {
    index += Line(name, offset, text.size(), text);
    offset += text.size();
  }
  return index;
}
// Must join the texts in the same order as IndexOf and without gaps, or the offsets there would
// point at the wrong bytes.
std::string DataOf(const Entries& entries) {
  std::string data;
  for (const auto& e : entries) data += e.second;
  return data;
}
std::string PackOf(const Entries& entries) { return PackOf(IndexOf(entries), DataOf(entries), entries.size()); }

TEST(Crc32, IsTheCheckZlibAndPngUse) {
  EXPECT_EQ(eng::Crc32(""), 0u);
  // The well-known check value of CRC-32. It is pinned here because PackOf calls the same
  // eng::Crc32 as the code under test, so a wrong sum could agree with itself in the pack tests.
  EXPECT_EQ(eng::Crc32("123456789"), 0xcbf43926u);
}

// A pack written by hand from the format's description, so that the reader
// and the test's writer cannot agree on something else.
TEST_F(ResourcesTest, APackWrittenAsDocumentedIsRead) {
  // The index lines are 15 and 16 bytes with their line ends, hence 31; the data is "one" and
  // "ten\n\n", 3 + 5 = 8. The second entry therefore starts at offset 3.
  WriteFile(base / "root" / "World.pack",
            "facet-pack 1 2 31 8 540b26cd\n"
            "1 0 3 7a6c86f1\n"
            "10 3 5 9efb519d\n"
            "oneten\n\n");
  eng::Resources res = Make(base / "root");
  EXPECT_EQ(res.LoadText("World/1"), "one");
  EXPECT_EQ(res.LoadText("World/10"), "ten\n\n");
  EXPECT_EQ(res.LoadText("World/2"), std::nullopt);
  EXPECT_TRUE(log.lines().empty()) << Told(log);
}

// What each level of a pack of "a", "b" and "empty" reads as, the pack made
// and then damaged as the case says; a loose file may stand beside it.
TEST_F(ResourcesTest, PacksAreReadAndRefusedWhenDamaged) {
  // The last entry has size 0 and starts where the data ends; it must read as an empty text, not
  // as missing.
  const Entries entries = {{"a", "alpha\n1\t2\n"}, {"b", "bravo\n"}, {"empty", ""}};
  const std::string good = PackOf(entries);
  // Where the data begins, after header and index. The cases aim their damage from here: dataAt +
  // 2 hits the text of "a", dataAt - 4 the check digits of the last index line.
  const std::size_t dataAt = good.size() - DataOf(entries).size();
  struct Case {
    const char* name;
    std::function<std::string()> pack;  // the pack's bytes
    std::vector<const char*> reads;     // "World/a", "World/b", "World/empty": the text, or null when missing
    const char* told = "";              // in the one log line, or "" for no line
    const char* looseA = nullptr;       // World/a.txt beside the pack
  };
  // Flipping one bit always changes the byte but never the length, so the size checks still pass
  // and the damage has to be found by a check. It works on a copy and leaves good intact.
  auto altered = [&](std::size_t at) {
    std::string p = good;
    p[at] = static_cast<char>(p[at] ^ 0x01);
    return p;
  };
  // These own the characters that the c_str() pointers in the cases refer to, so they must live
  // until the loop is done.
  const std::string A = entries[0].second, B = entries[1].second;
  const std::vector<Case> cases = {
      {"a sound pack", [&] { return good; }, {A.c_str(), B.c_str(), ""}},
      {"a loose file wins over its packed copy", [&] { return good; }, {"edited", B.c_str(), ""}, "", "edited"},
      {"a pack of no entries", [&] { return PackOf(Entries{}); }, {nullptr, nullptr, nullptr}},
      {"a cut pack", [&] { return good.substr(0, good.size() - 1); }, {nullptr, nullptr, nullptr}, "cut short"},
      {"a pack cut in its index", [&] { return good.substr(0, dataAt - 3); }, {nullptr, nullptr, nullptr},
       "cut short"},
      {"a pack with a byte added", [&] { return good + "\n"; }, {nullptr, nullptr, nullptr}, "bytes added"},
      {"an altered byte in an entry refuses that entry alone", [&] { return altered(dataAt + 2); },
       {nullptr, B.c_str(), ""}, "\"World/a\" refused: its copy in \"World.pack\" does not match its check"},
      {"an altered byte in the index", [&] { return altered(dataAt - 4); }, {nullptr, nullptr, nullptr},
       "index does not match its check"},
      {"an altered header", [&] { return "facet-pack 2" + good.substr(12); }, {nullptr, nullptr, nullptr},
       "does not start as a pack does"},
      {"an empty file", [] { return std::string(); }, {nullptr, nullptr, nullptr}, "does not start as a pack does"},
      {"a header that is not one", [&] { return "facet-pack 1 3 x\n" + good; }, {nullptr, nullptr, nullptr},
       "first line is not a pack's header"},
      {"an index naming an offset past the end",
       [&] { return PackOf(Line("a", 0, A.size(), A) + Line("b", A.size(), 900, B), A + B, 2); },
       {nullptr, nullptr, nullptr}, "past the data"},
      {"an index whose entries overlap",
       [&] { return PackOf(Line("a", 0, A.size(), A) + Line("b", A.size() - 1, B.size(), B), A + B, 2); },
       {nullptr, nullptr, nullptr}, "where the entries before it do not end"},
      {"an index ending before the data", [&] { return PackOf(IndexOf({entries[0]}), A + B, 1); },
       {nullptr, nullptr, nullptr}, "entries end before its data"},
      {"an index naming an entry twice", [&] { return PackOf(IndexOf({entries[1], entries[1]}), B + B, 2); },
       {nullptr, nullptr, nullptr}, "out of order or twice"},
      {"an index out of order", [&] { return PackOf(IndexOf({entries[1], entries[0]}), B + A, 2); },
       {nullptr, nullptr, nullptr}, "out of order"},
      {"an index with an unsafe name", [&] { return PackOf(IndexOf({{"../a", A}}), A, 1); },
       {nullptr, nullptr, nullptr}, "is not an entry: \"../a "},
      {"an index with a name holding a folder", [&] { return PackOf(IndexOf({{"x/a", A}}), A, 1); },
       {nullptr, nullptr, nullptr}, "is not an entry"},
      {"an index line cut short", [&] { return PackOf("a 0 " + std::to_string(A.size()) + "\n", A, 1); },
       {nullptr, nullptr, nullptr}, "is not an entry"},
      {"an index with two spaces", [&] { return PackOf(" " + Line("a", 0, A.size(), A), A, 1); },
       {nullptr, nullptr, nullptr}, "is not an entry"},
      {"an index with a check that is no number", [&] { return PackOf("a 0 " + std::to_string(A.size()) +
                                                                      " 0000000g\n", A, 1); },
       {nullptr, nullptr, nullptr}, "is not an entry"},
      {"an index with no last line end", [&] {
         std::string index = IndexOf({entries[0]});
         // Cut before PackOf runs, so the header's index size and check fit the shortened index
         // and the missing line end is the only fault.
         index.pop_back();
         return PackOf(index, A, 1);
       },
       {nullptr, nullptr, nullptr}, "has no end"},
      {"a header counting other entries", [&] { return PackOf(IndexOf(entries), DataOf(entries), 2); },
       {nullptr, nullptr, nullptr}, "holds 3 entries, not 2"},
      {"an index over the limit",
       [&] { return "facet-pack 1 1 9999999 0 00000000\n"; }, {nullptr, nullptr, nullptr}, "index is larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Also clears what the case before left behind; its loose a.txt would otherwise win over this
    // case's pack.
    fs::remove_all(base / "root");
    WriteFile(base / "root" / "World.pack", c.pack());
    if (c.looseA) WriteFile(base / "root" / "World" / "a.txt", c.looseA);
    log.Clear();
    // A new object for each case, since a refused pack is told only once per object and the next
    // case would otherwise find the log silent.
    eng::Resources res = Make(base / "root");
    const char* names[] = {"World/a", "World/b", "World/empty"};
    // Quiet cases go through both rounds. A refused pack leaves by the break in the first, after a
    // second sweep of the names. The damaged entry goes on to the second round and must log again
    // there.
    for (int round = 0; round < 2; ++round) {  // a refused pack is told once, an entry each time
      for (std::size_t i = 0; i < std::size(names); ++i) {
        const std::optional<std::string> text = res.LoadText(names[i]);
        // Null means missing and "" means an empty text, so the test is on the pointer, not on the
        // length.
        if (c.reads[i]) {
          EXPECT_EQ(text, std::string(c.reads[i])) << names[i];
        } else {
          EXPECT_EQ(text, std::nullopt) << names[i];
        }
      }
      EXPECT_EQ(res.LoadText("World/zz"), std::nullopt) << "a name the pack lacks";
      if (!*c.told) {
        EXPECT_TRUE(log.lines().empty()) << Told(log);
        continue;
      }
      // Four loads were made in this round, yet one line is expected: a refused pack is told at
      // the first of them, and a damaged entry is loaded once a round.
      ASSERT_EQ(log.lines().size(), 1u) << Told(log);
      EXPECT_NE(log.lines()[0].find(c.told), std::string::npos) << Told(log);
      EXPECT_NE(log.lines()[0].find("World"), std::string::npos) << "names the pack: " << Told(log);
      log.Clear();
      // The kind of refusal is recognised by the wording of told, so rewording that message sends
      // the case down the other branch.
      if (std::string(c.told).find("its copy in") != std::string::npos) continue;  // an entry: told again
      // The pack itself: not told again.
      for (const char* n : names) res.LoadText(n);
      EXPECT_TRUE(log.lines().empty()) << Told(log);
      break;
    }
  }
}

TEST_F(ResourcesTest, APackedEntryObeysTheLimitAndTheFolderRules) {
  WriteFile(base / "root" / "Maps" / "deep.pack", PackOf({{"x", "deep x"}}));
  WriteFile(base / "root" / "Maps.pack", PackOf({{"big", std::string(5000, '1')}, {"gone", "packed"}}));
  WriteFile(base / "root" / "top.pack", PackOf({{"x", "top"}}));
  fs::create_directories(base / "root" / "Maps" / "gone.txt");  // there, but no file
  eng::Resources res = Make(base / "root");
  EXPECT_EQ(res.LoadText("Maps/deep/x"), "deep x") << "a folder's pack sits beside it";
  EXPECT_EQ(res.LoadText("Maps/1"), "level one\n3 4\n") << "loose files still read with a pack beside them";
  // top.pack exists and is sound, so this shows that a path without a folder never reaches it.
  EXPECT_EQ(res.LoadText("top"), std::nullopt) << "a name at the top has no pack";
  EXPECT_TRUE(log.lines().empty()) << Told(log);

  EXPECT_EQ(res.LoadText("Maps/big", 4096), std::nullopt);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("larger than 4096"), std::string::npos) << Told(log);
  // The limit is inclusive: 5000 bytes pass a limit of 5000. The refusal under 4096 is also not
  // remembered against the entry.
  EXPECT_EQ(res.LoadText("Maps/big", 5000), std::string(5000, '1'));
  log.Clear();
  // Maps.pack does hold "gone", but the directory named gone.txt stands in the loose file's place
  // and decides the outcome.
  EXPECT_EQ(res.LoadText("Maps/gone"), std::nullopt) << "a loose entry that is refused does not fall back";
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("directory"), std::string::npos) << Told(log);

  // Another root: the packs of the first are not used.
  res.SetRoot((base / "other").string());
  // The same call gave text a moment ago and the new root was never created, so text here could
  // only come from a pack kept from the old root.
  EXPECT_EQ(res.LoadText("Maps/big", 5000), std::nullopt);
}

TEST_F(ResourcesTest, APackThatIsNoFileOrLeadsOutsideIsRefused) {
  WriteFile(base / "outside.pack", PackOf({{"1", "outside"}}));
  fs::create_directories(base / "root" / "Dir.pack");
  fs::create_directories(base / "root" / "Dir");
  // The link lies inside the root and its target is a sound pack holding "1", so the target's
  // location is the only ground for refusal.
  fs::create_symlink(base / "outside.pack", base / "root" / "Out.pack");
  eng::Resources res = Make(base / "root");
  for (const auto& [path, why] : {std::pair{"Dir/1", "directory"}, std::pair{"Out/1", "outside the assets"}}) {
    log.Clear();
    EXPECT_EQ(res.LoadText(path), std::nullopt) << path;
    ASSERT_EQ(log.lines().size(), 1u) << path;
    EXPECT_NE(log.lines()[0].find(why), std::string::npos) << Told(log);
  }
}

// The build's packs hold every level file of the source tree, byte for byte.
TEST(LevelPacks, HoldEveryLevelOfTheSourceTree) {
#ifndef FACET_TEST_PACK_DIR
  GTEST_SKIP() << "this build makes no packs";
#else
  const fs::path source = fs::path(FACET_SOURCE_DIR) / "assets";
  eng::Log log;
  log.SetEcho(false);
  eng::Resources packed(FACET_TEST_PACK_DIR);
  packed.SetLog(&log);
  std::size_t files = 0;
  for (const char* world : {"Maps", "Maps1"}) {
    // A loose file wins over its packed copy, so with such a folder present the comparison could
    // pass without the pack being read.
    ASSERT_FALSE(fs::exists(fs::path(FACET_TEST_PACK_DIR) / world)) << "no loose files beside the packs";
    for (const fs::directory_entry& e : fs::directory_iterator(source / world)) {
      if (e.path().extension() != ".txt") continue;
      std::ifstream in(e.path(), std::ios::binary);
      // The extra parentheses keep this from being parsed as a function declaration.
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The stem drops ".txt", because paths are given without it: 1.txt in Maps is asked for as
      // "Maps/1".
      const std::string name = std::string(world) + "/" + e.path().stem().string();
      ASSERT_EQ(packed.LoadText(name), text) << name;
      ++files;
    }
    EXPECT_EQ(packed.LoadText(std::string(world) + "/2001"), std::nullopt);
  }
  // 2 * 2000 + 1. The count keeps the loop from passing on an empty or partial source folder.
  EXPECT_EQ(files, 4001u) << "both worlds' 2000 levels and classic play";
  EXPECT_TRUE(log.lines().empty()) << Told(log);
#endif
}

}  // namespace
