// A throw-away assets folder holding one board as level 1 of both worlds and
// as the classic level, so a scenario can boot any kind of game on it.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace scenario {

class LevelFolder {
 public:
  explicit LevelFolder(const std::string& levelText) {
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("facet-level-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    for (const char* world : {"Maps", "Maps1"}) {
      std::filesystem::create_directories(dir_ / world);
      std::ofstream(dir_ / world / "1.txt", std::ios::binary) << levelText;
    }
    std::ofstream(dir_ / "Maps" / "classic.txt", std::ios::binary) << levelText;
  }
  ~LevelFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  LevelFolder(const LevelFolder&) = delete;
  LevelFolder& operator=(const LevelFolder&) = delete;
  std::string path() const { return dir_.string(); }

 private:
  std::filesystem::path dir_;
};

}  // namespace scenario
