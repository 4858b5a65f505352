// Opens an address outside the game (the store page).
#pragma once

#include <string>
#include <vector>

namespace plat {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual void Open(const std::string& url) = 0;
};

// Hands the address to xdg-open as a single argument (no shell involved) and
// returns without waiting for it. When xdg-open cannot run, or runs and finds
// nothing that opens the address, one line on stderr says so.
class DesktopUrlOpener final : public UrlOpener {
 public:
  void Open(const std::string& url) override;
};

class RecordingUrlOpener final : public UrlOpener {
 public:
  void Open(const std::string& url) override { opened.push_back(url); }
  std::vector<std::string> opened;
};

}  // namespace plat
