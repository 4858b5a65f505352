// Text resources by path under the assets root: "Maps/37" is the file
// <root>/Maps/37.txt. Paths are relative, made of letters, digits, '_', '-'
// and '/' only; anything else (a "..", an absolute path) is refused with a
// log line, so stored or outside text can never reach another file. A link
// that leads out of the root, anything but a regular file (a FIFO, a device)
// and a file over the size limit are refused the same way.
//
// ReadRegularFile is the one way the game reads a file whole: it never
// throws, never blocks on a FIFO and never reads past its limit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

class Log;

struct FileText {
  enum class Status { Ok, Missing, NotAFile, TooLarge, Unreadable };
  Status status = Status::Missing;
  std::string text;     // the whole file when Ok
  std::string problem;  // why not, as the end of a sentence: "it is a directory"
  bool ok() const { return status == Status::Ok; }
};

FileText ReadRegularFile(const std::string& path, std::size_t maxBytes);

class Resources {
 public:
  static constexpr std::size_t kMaxTextBytes = 1 << 20;

  explicit Resources(std::string root = "assets") : root_(std::move(root)) {}
  std::optional<std::string> LoadText(std::string_view path, std::size_t maxBytes = kMaxTextBytes) const;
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
