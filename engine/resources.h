// Text resources by path under the assets root: "Maps/37" is the file
// <root>/Maps/37.txt or, when that file does not exist, the entry "37" of
// the pack <root>/Maps.pack. A loose file always wins, so a level can be
// edited and tried beside an installed pack; a loose file that exists but is
// refused does not fall back to the pack. Paths are relative, made of
// letters, digits, '_', '-' and '/' only; anything else (a "..", an absolute
// path) is refused with a log line, so stored or outside text can never reach
// another file. A link that leads out of the root, anything but a regular
// file (a FIFO, a device) and a file over the size limit are refused the
// same way; the pack of a folder obeys the same rules.
//
// A pack holds one folder's files (tools/pack-levels makes it at build
// time). It is text up to its data:
//
//   facet-pack 1 <entries> <index bytes> <data bytes> <index crc>\n
//   <name> <offset> <length> <crc>\n          one line per entry
//   <data>                                    the entries' bytes back to back
//
// Numbers are decimal, checks are the CRC-32 of zlib and PNG as 8 lower-case
// hex digits: the index's over its lines, an entry's over its bytes. Names
// are the file names without ".txt" (letters, digits, '_', '-'), in strictly
// rising byte order; offsets count from the start of the data, and each
// entry starts where the one before it ended, the last ending at the end of
// the file. A pack is opened on its first use and only its index is kept
// (its file stays open; an entry is read when asked for). A pack whose
// header, index or size is wrong is refused whole, an entry whose bytes do
// not match its check alone; either way with one log line, and what it held
// reads as missing.
//
// ReadRegularFile is the one way the game reads a file whole: it never
// throws, never blocks on a FIFO and never reads past its limit.
//
// Not for two threads at once: LoadText fills the pack cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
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

// CRC-32 (the polynomial of zlib and PNG).
std::uint32_t Crc32(std::string_view bytes);

class Resources {
 public:
  static constexpr std::size_t kMaxTextBytes = 1 << 20;
  // A pack's index is read whole: 2000 levels take 48 KB of it.
  static constexpr std::size_t kMaxPackIndexBytes = 1 << 20;
  static constexpr std::string_view kPackSuffix = ".pack";

  explicit Resources(std::string root = "assets");
  ~Resources();
  Resources(const Resources& other);
  Resources& operator=(const Resources& other);
  Resources(Resources&&) noexcept;
  Resources& operator=(Resources&&) noexcept;

  std::optional<std::string> LoadText(std::string_view path, std::size_t maxBytes = kMaxTextBytes) const;
  const std::string& root() const { return root_; }
  void SetRoot(std::string root);
  static bool IsSafePath(std::string_view path);
  // Where refusals are told; none keeps them silent.
  void SetLog(Log* log) { log_ = log; }

 private:
  struct Pack;
  std::optional<std::string> LoadPacked(std::string_view folder, std::string_view name, std::string_view path,
                                        std::size_t maxBytes) const;
  const Pack& PackOf(std::string_view folder) const;
  void Tell(const std::string& line) const;

  std::string root_;
  Log* log_ = nullptr;
  // Packs opened so far, by folder; a copy opens its own.
  mutable std::map<std::string, std::unique_ptr<Pack>, std::less<>> packs_;
};

}  // namespace eng
