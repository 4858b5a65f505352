#include "platform/data_folder.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace plat {

namespace fs = std::filesystem;

namespace {

// What the game cannot start without: a folder, and levels, each there as its
// loose file or as its world's pack (engine/resources.h; the pack's entries
// are checked when read). A level missing beyond these is refused when that
// level is asked for.
constexpr std::array<std::string_view, 4> kRequired = {"art/", "Maps/classic", "Maps/1", "Maps1/1"};

bool IsDir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// What the folder lacks first, as a sentence's subject, or empty.
std::string FirstMissing(const fs::path& dir) {
  for (std::string_view entry : kRequired) {
    if (entry.back() == '/') {
      if (!IsDir(dir / fs::path(std::string(entry.substr(0, entry.size() - 1))))) return std::string(entry);
      continue;
    }
    const std::string loose = std::string(entry) + ".txt";
    const std::string pack = std::string(entry.substr(0, entry.find('/'))) + ".pack";
    if (!IsFile(dir / loose) && !IsFile(dir / pack))
      return "level " + std::string(entry) + " (neither " + pack + " nor " + loose + ")";
  }
  return {};
}

bool SameDir(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// Fills the folder's font and error; `from` says where the folder came from.
DataFolder Check(const fs::path& dir, const std::string& from, const std::string& fallbackFont) {
  DataFolder found;
  found.dir = dir.string();
  if (!IsDir(dir)) {
    found.error = "no game data folder " + found.dir + " (" + from + ")";
    return found;
  }
  if (const std::string missing = FirstMissing(dir); !missing.empty()) {
    found.error = "game data in " + found.dir + " (" + from + ") is incomplete: " + missing + " is missing";
    return found;
  }
  const fs::path font = dir / fs::path(std::string(kDataFontFile));
  if (IsFile(font)) {
    found.font = font.string();
  } else if (!fallbackFont.empty() && IsFile(fallbackFont)) {
    found.font = fallbackFont;
  } else {
    found.error = "no font: " + std::string(kDataFontFile) + " is missing from " + found.dir + " (" + from + ")" +
                  (fallbackFont.empty() ? "" : " and the build's " + fallbackFont);
  }
  return found;
}

}  // namespace

DataFolder FindDataFolder(const DataPlaces& places) {
  const fs::path exeDir = places.executable.empty() ? fs::path() : fs::path(places.executable).parent_path();
  // Only a program in its own build folder may use what the build made.
  const bool inPlace = !exeDir.empty() && !places.buildDir.empty() && SameDir(exeDir, places.buildDir);
  const std::string buildFont = inPlace ? places.buildFont : std::string();

  if (!places.option.empty()) return Check(places.option, "given by --assets", buildFont);
  if (!places.env.empty()) return Check(places.env, std::string("given by ") + kAssetsEnv, buildFont);
  std::string looked;
  if (!exeDir.empty()) {
    const fs::path installed = (exeDir / fs::path(std::string(kInstalledDataFolder))).lexically_normal();
    if (IsDir(installed)) return Check(installed, "next to the program", buildFont);
    looked = installed.string();
  }
  if (inPlace && !places.sourceAssets.empty()) return Check(places.sourceAssets, "the source tree's", buildFont);
  DataFolder none;
  none.error = "no game data folder: looked for " + (looked.empty() ? "the program's own file" : looked) +
               "; give one with --assets DIR or " + kAssetsEnv;
  return none;
}

DataPlaces OwnDataPlaces(const std::string& option) {
  DataPlaces p;
  p.option = option;
  if (const char* env = std::getenv(kAssetsEnv); env && *env) p.env = env;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) p.executable = exe.string();
#ifdef FACET_BUILD_DIR
  p.buildDir = FACET_BUILD_DIR;
  p.sourceAssets = std::string(FACET_SOURCE_DIR) + "/assets";
  p.buildFont = std::string(FACET_BUILD_DIR) + "/" + std::string(kDataFontFile);
#endif
  return p;
}

}  // namespace plat
