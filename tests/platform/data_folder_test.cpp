// Where the game finds its data and font: a table of layouts over a
// temporary folder (an install, a build run in place, given folders, broken
// ones), each with the folder and font expected or the words of the error.
#include "platform/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Folders of one layout, under the temporary root:
//   prefix/bin/facet, prefix/share/facet   an install
//   build/facet, build/fonts/...           a build tree, its font
//   src/assets                             the source tree's assets (no font)
//   given                                  a folder named by --assets or the environment
enum Folder { kInstalled, kSource, kGiven };
// kPacked: the levels as an install has them, one pack a world and no loose files.
enum Damage { kWhole, kNoFont, kNoArt, kNoSecondWorld, kPacked, kPackedNoSecondWorld, kAbsent };

void MakeData(const fs::path& dir, Damage damage, bool withFont) {
  if (damage == kAbsent) return;
  fs::create_directories(dir);
  if (damage != kNoArt) fs::create_directories(dir / "art");
  if (damage == kPacked || damage == kPackedNoSecondWorld) {
    // Only there, not read: a damaged pack's levels are refused when asked for.
    plat_test::WriteFile((dir / "Maps.pack").string(), "pack");
    if (damage == kPacked) plat_test::WriteFile((dir / "Maps1.pack").string(), "pack");
    fs::create_directories(dir / "Maps1");  // a folder of no levels is no world
  } else {
    fs::create_directories(dir / "Maps");
    fs::create_directories(dir / "Maps1");
    plat_test::WriteFile((dir / "Maps/classic.txt").string(), "level");
    plat_test::WriteFile((dir / "Maps/1.txt").string(), "level");
    if (damage != kNoSecondWorld) plat_test::WriteFile((dir / "Maps1/1.txt").string(), "level");
  }
  if (withFont && damage != kNoFont) {
    fs::create_directories(dir / "fonts");
    plat_test::WriteFile((dir / std::string(plat::kDataFontFile)).string(), "font");
  }
}

struct Case {
  const char* name;
  // The layout.
  Damage installed = kAbsent, source = kWhole, given = kAbsent;
  bool buildFont = true;
  // How the program runs.
  bool runInstalled = true;  // from prefix/bin, else from the build folder
  bool option = false, env = false;
  // What it finds: a folder and its font, or an error holding `error`.
  const char* dir = nullptr;   // "installed", "source", "given", or none
  const char* font = nullptr;  // "installed", "given", "build"
  const char* error = nullptr;
};

const std::vector<Case> kCases = {
    {.name = "an install uses its own folder", .installed = kWhole, .dir = "installed", .font = "installed"},
    {.name = "an install never falls back to the source tree",
     .installed = kAbsent,
     .error = "no game data folder: looked for "},
    {.name = "an install without its font says so",
     .installed = kNoFont,
     .dir = "installed",
     .error = "no font: fonts/facet-text.ttf is missing from "},
    {.name = "an install without the build's font does not use it",
     .installed = kNoFont,
     .buildFont = true,
     .dir = "installed",
     .error = "(next to the program)"},
    {.name = "an install without art is incomplete",
     .installed = kNoArt,
     .dir = "installed",
     .error = "is incomplete: art/ is missing"},
    {.name = "an install without the second world is incomplete",
     .installed = kNoSecondWorld,
     .dir = "installed",
     .error = "is incomplete: level Maps1/1 (neither Maps1.pack nor Maps1/1.txt) is missing"},
    {.name = "an install of packed levels is whole", .installed = kPacked, .dir = "installed", .font = "installed"},
    {.name = "an install without the second world's pack is incomplete",
     .installed = kPackedNoSecondWorld,
     .dir = "installed",
     .error = "is incomplete: level Maps1/1 (neither Maps1.pack nor Maps1/1.txt) is missing"},
    {.name = "a build run in place uses the source tree and the build's font",
     .runInstalled = false,
     .dir = "source",
     .font = "build"},
    {.name = "a build run in place without its font says so",
     .buildFont = false,
     .runInstalled = false,
     .dir = "source",
     .error = "and the build's "},
    {.name = "--assets comes first", .installed = kWhole, .given = kWhole, .option = true, .env = true,
     .dir = "given", .font = "given"},
    {.name = "the environment comes before the install", .installed = kWhole, .given = kWhole, .env = true,
     .dir = "given", .font = "given"},
    {.name = "a given folder that does not exist is not replaced by another",
     .installed = kWhole,
     .option = true,
     .dir = "given",
     .error = "no game data folder "},
    {.name = "a given folder is named as given by the environment",
     .installed = kWhole,
     .given = kNoArt,
     .env = true,
     .dir = "given",
     .error = "(given by FACET_ASSETS) is incomplete: art/"},
    {.name = "a given folder without a font takes the build's when run in place",
     .given = kNoFont,
     .runInstalled = false,
     .option = true,
     .dir = "given",
     .font = "build"},
    {.name = "a given folder without a font has none in an install",
     .installed = kWhole,
     .given = kNoFont,
     .option = true,
     .dir = "given",
     .error = "no font: "},
};

TEST(DataFolder, FoundInItsOrderAndRefusedWhenIncomplete) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    plat_test::TempDir root;
    const fs::path prefix = root.Path() / "prefix", build = root.Path() / "build";
    fs::create_directories(prefix / "bin");
    fs::create_directories(build / "fonts");
    const fs::path installed = prefix / "share/facet", source = root.Path() / "src/assets",
                   given = root.Path() / "given";
    MakeData(installed, c.installed, true);
    MakeData(source, c.source, false);
    MakeData(given, c.given, true);
    const fs::path buildFont = build / std::string(plat::kDataFontFile);
    if (c.buildFont) plat_test::WriteFile(buildFont.string(), "font");

    plat::DataPlaces places;
    places.executable = ((c.runInstalled ? prefix / "bin" : build) / "facet").string();
    places.buildDir = build.string();
    places.sourceAssets = source.string();
    places.buildFont = buildFont.string();
    if (c.option) places.option = given.string();
    if (c.env) places.env = (root.Path() / "not-this-one").string();
    if (c.env && !c.option) places.env = given.string();

    const plat::DataFolder found = plat::FindDataFolder(places);
    auto named = [&](const char* which) -> std::string {
      const std::string w = which ? which : "";
      if (w == "installed") return installed.string();
      if (w == "source") return source.string();
      if (w == "given") return given.string();
      return {};
    };
    EXPECT_EQ(found.dir, named(c.dir));
    if (c.error) {
      EXPECT_FALSE(found.ok());
      EXPECT_NE(found.error.find(c.error), std::string::npos) << found.error;
      EXPECT_EQ(found.error.find('\n'), std::string::npos) << "one line";
    } else {
      EXPECT_TRUE(found.ok()) << found.error;
      const std::string font = std::string(c.font) == "build"
                                   ? buildFont.string()
                                   : (fs::path(named(c.font)) / std::string(plat::kDataFontFile)).string();
      EXPECT_EQ(found.font, font);
    }
  }
}

TEST(DataFolder, AnUnknownProgramFileNamesTheWaysToGiveOne) {
  plat::DataPlaces places;
  const plat::DataFolder found = plat::FindDataFolder(places);
  EXPECT_TRUE(found.dir.empty());
  EXPECT_NE(found.error.find("--assets DIR or FACET_ASSETS"), std::string::npos) << found.error;
}

}  // namespace
