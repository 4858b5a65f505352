// Text resources by path under the assets root: "Maps/37" is the file
// <root>/Maps/37.txt. Paths are relative, made of letters, digits, '_', '-'
// and '/' only; anything else (a "..", an absolute path) is refused with a
// log line, so stored or outside text can never reach another file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace eng {

class Log;

class Resources {
 public:
  explicit Resources(std::string root = "assets") : root_(std::move(root)) {}
  std::optional<std::string> LoadText(std::string_view path) const;
  const std::string& root() const { return root_; }
  void SetRoot(std::string root) { root_ = std::move(root); }
  static bool IsSafePath(std::string_view path);
  // Where refusals are told; none keeps them silent.
  void SetLog(Log* log) { log_ = log; }

 private:
  std::string root_;
  Log* log_ = nullptr;
};

}  // namespace eng
