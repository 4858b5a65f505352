// Where the game's own files are: the data folder (art, both worlds' levels)
// and the font it draws text with.
//
// Looked for in this order, the first one given or present being the only
// one used: --assets, then $FACET_ASSETS, then ../share/facet next to the
// executable (an install), then, for a program run in place in its build
// tree, the source tree's assets with the font the build made. A folder that
// lacks one of the files the game cannot start without, or no folder at
// all, is an error: one line naming what is missing and where it looked.
// An incomplete folder is still named (dir), so that a program can first
// refuse a level the folder lacks with its own message.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Paths inside a data folder.
inline constexpr std::string_view kDataFontFile = "fonts/facet-text.ttf";
// The installed data folder, relative to the executable's folder.
inline constexpr std::string_view kInstalledDataFolder = "../share/facet";
inline constexpr const char* kAssetsEnv = "FACET_ASSETS";

struct DataPlaces {
  std::string option;      // --assets, or empty
  std::string env;         // $FACET_ASSETS, or empty
  std::string executable;  // the running program's file, or empty if unknown
  // A build run in place: the folder its programs are built into, the
  // source tree's assets and the font the build made (any may be empty).
  std::string buildDir;
  std::string sourceAssets;
  std::string buildFont;
};

struct DataFolder {
  std::string dir;    // the folder chosen; empty if none was found
  std::string font;   // the font file, when one was found
  std::string error;  // what is missing and where it looked; empty when usable
  bool ok() const { return error.empty(); }
};

DataFolder FindDataFolder(const DataPlaces& places);

// The places of this process: the option given, the environment,
// /proc/self/exe and the build's own folders.
DataPlaces OwnDataPlaces(const std::string& option);

}  // namespace plat
