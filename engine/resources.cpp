/*
 * Loads text resources by path from under a root folder, from a loose file or else from a pack
 * file named after the path's folder. A load checks the path first, then looks for the loose file;
 * if nothing has that name, the folder's pack is opened, its whole index verified, and the entry's
 * bytes read and checked. Packs are kept open in packs_, and so is the finding that a folder has
 * none or a bad one, until the root changes or the object is assigned to. A missing resource gives
 * an empty result silently, while a refused one also writes a log line.
 */
#include "engine/resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/log.h"
#include "engine/text_parse.h"

namespace eng {
namespace {

std::string Describe(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISFIFO(mode)) return "it is a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a regular file";
}

// The absolute path with every link resolved; none on failure, which includes a path or link
// target that does not exist.
std::optional<std::string> RealPath(const std::string& path) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

// Whether there is anything at all of that name, a dangling link included.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Exactly 8 lower-case hex digits. From a table: hex digits are too random
// for branches to guess, and an index has 2000 checks.
constexpr std::array<std::uint8_t, 256> kHexDigit = [] {
  std::array<std::uint8_t, 256> t{};
  // A digit's value is at most 15, so its high four bits are clear; 0xFF marks everything else,
  // upper-case letters included.
  t.fill(0xFF);
  for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 10);
  return t;
}();
bool ParseCheck(std::string_view hex, std::uint32_t& out) {
  if (hex.size() != 8) return false;
  std::uint32_t v = 0;
  unsigned bad = 0;
  for (char c : hex) {
    const std::uint8_t digit = kHexDigit[static_cast<unsigned char>(c)];
    // Gathers the high bits over all eight characters, so one test after the loop finds a bad one
    // anywhere.
    bad |= digit & 0xF0u;
    v = (v << 4) | (digit & 0x0Fu);
  }
  if (bad) return false;
  out = v;
  return true;
}

// Exactly four fields parted by single spaces ("a  b" has an empty field,
// which nothing parses); false for any other count.
bool SplitFour(std::string_view text, std::array<std::string_view, 4>& out) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t space = text.find(' ', at);
    const bool last = i + 1 == out.size();
    // A space must follow every field but the last, and none may follow the last: "a 0 5" fails at
    // its third field, "a 0 5 x y" at its fourth.
    if (last != (space == std::string_view::npos)) return false;
    out[i] = text.substr(at, last ? std::string_view::npos : space - at);
    at = space + 1;
  }
  return true;
}

// With no dot, slash or space allowed, a name cannot spell ".." or add a folder level, and it
// cannot break the space-parted index lines.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Reads exactly `size` bytes at `offset`; false on an error or an early end.
bool ReadAt(int fd, char* out, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    // pread takes its own offset and leaves the descriptor's position alone, so entries can be
    // read in any order from one open pack.
    const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended before `size` bytes came.
    if (n <= 0) return false;
    out += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

// The closing space belongs to the tag, so the header's fields start right after it.
constexpr std::string_view kPackTag = "facet-pack 1 ";
// The tag, four numbers of at most 20 digits, the check and the spaces.
constexpr std::size_t kMaxPackHeaderBytes = 128;

// Four bytes a step from four tables: a pack's index (48 KB) is checked when
// its first level is read, where a bit at a time took 0.6 ms.
constexpr std::array<std::array<std::uint32_t, 256>, 4> kCrcTables = [] {
  std::array<std::array<std::uint32_t, 256>, 4> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    // The bracket is all ones when the low bit is set and zero otherwise, which applies the
    // polynomial without a branch: 2 shifts to 1, and the next step gives 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    t[0][i] = c;
  }
  // t[s][i] is the effect of byte i with s zero bytes after it, which is what lets Crc32 fold four
  // bytes in one step.
  for (std::size_t s = 1; s < t.size(); ++s)
    for (std::uint32_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFFu];
  return t;
}();
}  // namespace

// The common reflected CRC-32: the register starts as all ones and is inverted at the end, so
// empty input gives 0.
std::uint32_t Crc32(std::string_view bytes) {
  const auto& t = kCrcTables;
  std::uint32_t crc = 0xFFFFFFFFu;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  for (; n >= 4; p += 4, n -= 4) {
    // Put together byte by byte, lowest first, so the result does not depend on the machine's byte
    // order or on alignment.
    crc ^= std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    // The lowest byte came first and has three more after it in this step, so it uses table 3; the
    // last byte uses table 0.
    crc = t[3][crc & 0xFFu] ^ t[2][(crc >> 8) & 0xFFu] ^ t[1][(crc >> 16) & 0xFFu] ^ t[0][crc >> 24];
  }
  // The one to three bytes left over go singly.
  for (; n > 0; ++p, --n) crc = t[0][(crc ^ *p) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}

// An open pack: the descriptor, which this object owns and closes, and the index in memory.
// Entries stand in strictly rising name order, which Find's binary search needs. They hold
// positions in `names` rather than views, because that string moves as it grows.
struct Resources::Pack {
  struct Entry {
    std::uint32_t nameAt = 0;  // in `names`
    std::uint32_t nameSize = 0;
    std::uint64_t offset = 0;  // from dataStart
    std::uint64_t size = 0;
    std::uint32_t check = 0;
  };
  int fd = -1;       // -1: no pack, or one refused when opened
  std::string file;  // as named in log lines: "Maps.pack"
  std::uint64_t dataStart = 0;
  std::string names;
  std::vector<Entry> entries;

  Pack() = default;
  Pack(const Pack&) = delete;
  Pack& operator=(const Pack&) = delete;
  ~Pack() {
    if (fd >= 0) ::close(fd);
  }
  std::string_view NameOf(const Entry& e) const { return std::string_view(names).substr(e.nameAt, e.nameSize); }
  const Entry* Find(std::string_view name) const {
    const auto it = std::lower_bound(entries.begin(), entries.end(), name,
                                     [this](const Entry& e, std::string_view n) { return NameOf(e) < n; });
    // lower_bound gives the first name not below the wanted one, which may be a different name or
    // the end.
    return it != entries.end() && NameOf(*it) == name ? &*it : nullptr;
  }
  // Reads the header and the index of the open `fd` of `fileSize` bytes;
  // the problem, as the end of a sentence, or empty when the pack is sound.
  std::string ReadIndex(std::uint64_t fileSize);
};

// Works from the outside in: header, sizes against the real file size, index check, then each
// line. Nothing is allocated on a size the header claims before that size has been tested. A
// refusal midway can leave some entries filled in; PackOf clears them.
std::string Resources::Pack::ReadIndex(std::uint64_t fileSize) {
  char head[kMaxPackHeaderBytes];
  // A whole pack may be shorter than the header buffer, so no more is asked for than the file has.
  // An empty file reads nothing and fails the tag test.
  const std::size_t headRead = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, sizeof head));
  if (!ReadAt(fd, head, headRead, 0)) return "it cannot be read";
  const std::string_view headText(head, headRead);
  const std::size_t lineEnd = headText.find('\n');
  // The tag has no line end in it, so once it matches, lineEnd lies past it and the subtraction
  // below cannot wrap.
  if (headText.substr(0, kPackTag.size()) != kPackTag || lineEnd == std::string_view::npos)
    return "it does not start as a pack does";
  const std::string_view fields = headText.substr(kPackTag.size(), lineEnd - kPackTag.size());
  std::array<std::string_view, 4> parts;
  std::uint64_t count = 0, indexBytes = 0, dataBytes = 0;
  std::uint32_t indexCheck = 0;
  if (!SplitFour(fields, parts) || !ParseWhole(parts[0], count) || !ParseWhole(parts[1], indexBytes) ||
      !ParseWhole(parts[2], dataBytes) || !ParseCheck(parts[3], indexCheck))
    return "its first line is not a pack's header";
  if (indexBytes > kMaxPackIndexBytes)
    return "its index is larger than " + std::to_string(kMaxPackIndexBytes) + " bytes";
  const std::uint64_t headerBytes = lineEnd + 1;
  // Each part is below 2^63 here, so the sum cannot wrap unnoticed.
  if (dataBytes > (std::uint64_t{1} << 62) || headerBytes + indexBytes + dataBytes != fileSize)
    return "it is cut short or has bytes added (" + std::to_string(fileSize) + " bytes where its header gives " +
           std::to_string(headerBytes + indexBytes) + " and " + std::to_string(dataBytes) + " of data)";
  std::string index(static_cast<std::size_t>(indexBytes), '\0');
  if (!ReadAt(fd, index.data(), index.size(), headerBytes)) return "it cannot be read";
  // Covers the index alone; each entry's data has its own check, tested when it is loaded.
  if (Crc32(index) != indexCheck) return "its index does not match its check";

  dataStart = headerBytes + indexBytes;
  // No line is shorter than "a 0 0 00000000\n", whatever the header claims.
  entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, indexBytes / 15)));
  // Where the next entry must start, counted from the start of the data. Sizes 5 and 3 need
  // offsets 0 and 5 and leave this at 8, which must equal dataBytes.
  std::uint64_t end = 0;
  std::size_t lineNo = 0;
  for (std::size_t at = 0; at < index.size();) {
    ++lineNo;
    const std::size_t nl = index.find('\n', at);
    const auto where = [&] {
      return "line " + std::to_string(lineNo) + " of its index";
    };
    if (nl == std::string::npos) return where() + " has no end";
    const std::string_view line = std::string_view(index).substr(at, nl - at);
    at = nl + 1;
    std::array<std::string_view, 4> words;
    Entry e;
    if (!SplitFour(line, words) || words[0].empty() || !ParseWhole(words[1], e.offset) ||
        !ParseWhole(words[2], e.size) || !ParseCheck(words[3], e.check) ||
        !std::all_of(words[0].begin(), words[0].end(), IsNameChar))
      return where() + " is not an entry: " + Quoted(line);
    // Strictly rising, so a repeated name fails here too.
    if (!entries.empty() && !(NameOf(entries.back()) < words[0]))
      return where() + " names " + Quoted(words[0]) + " out of order or twice";
    // This test keeps `end` at or below dataBytes, so the subtraction cannot wrap; comparing
    // e.size with what is left also avoids a sum that could.
    if (e.offset != end || e.size > dataBytes - end)
      return where() + " places " + Quoted(words[0]) + " where the entries before it do not end, or past the data";
    // Taken before the append below, so it is where this name will begin.
    e.nameAt = static_cast<std::uint32_t>(names.size());
    e.nameSize = static_cast<std::uint32_t>(words[0].size());
    names.append(words[0]);
    end += e.size;
    entries.push_back(std::move(e));
  }
  if (entries.size() != count)
    return "its index holds " + std::to_string(entries.size()) + " entries, not " + std::to_string(count) +
           " as its header says";
  if (end != dataBytes) return "its entries end before its data does";
  names.shrink_to_fit();
  return {};
}

Resources::Resources(std::string root) : root_(std::move(root)) {}
// Defined here, where Pack is a complete type, because packs_ owns its packs through unique_ptr.
Resources::~Resources() = default;
// Packs are not copied, since each owns a descriptor; the copy opens its own when it first needs
// them.
Resources::Resources(const Resources& other) : root_(other.root_), log_(other.log_) {}
Resources& Resources::operator=(const Resources& other) {
  if (this != &other) {
    root_ = other.root_;
    log_ = other.log_;
    // These were found under the old root.
    packs_.clear();
  }
  return *this;
}
Resources::Resources(Resources&&) noexcept = default;
Resources& Resources::operator=(Resources&&) noexcept = default;

// Packs are kept by folder name alone, so those of the old root must go or they would answer for
// the new one. Any reference from PackOf ends here.
void Resources::SetRoot(std::string root) {
  root_ = std::move(root);
  packs_.clear();
}

// Without a log the line is dropped; the load's result is the same.
void Resources::Tell(const std::string& line) const {
  if (log_) log_->Line(line);
}

// Reads a whole regular file of up to maxBytes, that size included. On any failure the text is
// empty, the status tells the kind and `problem` reads as the end of a sentence for the log.
FileText ReadRegularFile(const std::string& path, std::size_t maxBytes) {
  FileText r;
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    // ENOTDIR means that a folder in the path is really a file, so nothing can exist below it:
    // missing, not unreadable.
    r.status = err == ENOENT || err == ENOTDIR ? FileText::Status::Missing : FileText::Status::Unreadable;
    r.problem = r.status == FileText::Status::Missing ? std::string("it does not exist")
                                                      : std::string("it cannot be opened: ") + std::strerror(err);
    return r;
  }
  struct stat st {};
  // Asks about the open descriptor, not the path, so the file tested is the one read even if the
  // name is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    r.status = FileText::Status::NotAFile;
    r.problem = Describe(st.st_mode);
    ::close(fd);
    return r;
  }
  // Shared by the size test before reading and the one during it; it closes the descriptor, so its
  // callers must return at once.
  auto tooLarge = [&] {
    r.status = FileText::Status::TooLarge;
    r.problem = "it is larger than " + std::to_string(maxBytes) + " bytes";
    r.text.clear();
    r.text.shrink_to_fit();
    ::close(fd);
    return r;
  };
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return tooLarge();
  r.text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the read before any bytes came; nothing is lost by asking again.
      if (errno == EINTR) continue;
      r.status = FileText::Status::Unreadable;
      r.problem = std::string("it cannot be read: ") + std::strerror(errno);
      r.text.clear();
      ::close(fd);
      return r;
    }
    if (n == 0) break;
    // The size was checked above, but a file can grow while it is read.
    if (r.text.size() + static_cast<std::size_t>(n) > maxBytes) return tooLarge();
    r.text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  r.status = FileText::Status::Ok;
  return r;
}

// Names of letters, digits, "_" and "-", parted by single slashes. "Maps/a" passes; "/a", "a/" and
// "Maps//a" fail on their slashes, and "../a" on its dot.
bool Resources::IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  char prev = '/';
  for (char c : path) {
    if (!(IsNameChar(c) || c == '/') || (c == '/' && prev == '/')) return false;
    prev = c;
  }
  return true;
}

// A loose file takes the place of a packed one of the same path, even when the loose file is then
// refused: the pack is tried only if nothing of that name exists on disk.
std::optional<std::string> Resources::LoadText(std::string_view path, std::size_t maxBytes) const {
  if (!IsSafePath(path)) {
    Tell("resource path refused: " + Quoted(path));
    return std::nullopt;
  }
  // The extension is added here; a path cannot carry one, as dots are refused.
  const std::string file = root_ + "/" + std::string(path) + ".txt";
  const std::size_t slash = path.rfind('/');
  if (!Exists(file)) {
    if (slash == std::string_view::npos) return std::nullopt;  // a top-level name has no pack
    // Split at the last slash: "Maps/a/b" is entry "b" of the pack for folder "Maps/a".
    return LoadPacked(path.substr(0, slash), path.substr(slash + 1), path, maxBytes);
  }
  const std::optional<std::string> real = RealPath(file);
  if (!real) return std::nullopt;  // a dangling link: missing, and the caller says so
  const std::optional<std::string> realRoot = RealPath(root_);
  // The slash is part of the comparison, so that with root "/g/assets" a link to "/g/assets-old/x"
  // does not pass for a file inside it.
  if (!realRoot || real->compare(0, realRoot->size() + 1, *realRoot + "/") != 0) {
    Tell("resource " + Quoted(path) + " refused: it leads outside the assets folder");
    return std::nullopt;
  }
  FileText read = ReadRegularFile(*real, maxBytes);
  // The file went away after it was found, which counts as missing and is not logged.
  if (read.status == FileText::Status::Missing) return std::nullopt;
  if (!read.ok()) {
    Tell("resource " + Quoted(path) + " refused: " + read.problem);
    return std::nullopt;
  }
  return std::move(read.text);
}

// Opens a folder's pack on first use and remembers the outcome, good or bad, so a refusal is told
// once and a pack added later is not noticed until packs_ is cleared. An absent or refused pack is
// kept with fd -1. The reference stays good as others are added, since each pack has its own
// allocation.
const Resources::Pack& Resources::PackOf(std::string_view folder) const {
  if (const auto it = packs_.find(folder); it != packs_.end()) return *it->second;
  auto pack = std::make_unique<Pack>();
  pack->file = std::string(folder) + std::string(kPackSuffix);
  const auto refuse = [&](const std::string& problem) -> const Pack& {
    Tell("resource pack " + Quoted(pack->file) + " refused: " + problem + "; what it holds reads as missing");
    if (pack->fd >= 0) ::close(pack->fd);
    // Keeps the destructor from closing the descriptor a second time.
    pack->fd = -1;
    pack->entries.clear();
    return *packs_.emplace(std::string(folder), std::move(pack)).first->second;
  };
  const std::string path = root_ + "/" + pack->file;
  const std::optional<std::string> real = RealPath(path);
  if (!real) return *packs_.emplace(std::string(folder), std::move(pack)).first->second;  // none: loose files only
  const std::optional<std::string> realRoot = RealPath(root_);
  if (!realRoot || real->compare(0, realRoot->size() + 1, *realRoot + "/") != 0)
    return refuse("it leads outside the assets folder");
  // Stays open for as long as the pack is kept, since entries are read through it on demand.
  pack->fd = ::open(real->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (pack->fd < 0) return refuse(std::string("it cannot be opened: ") + std::strerror(errno));
  struct stat st {};
  if (::fstat(pack->fd, &st) != 0) return refuse(std::string("it cannot be read: ") + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return refuse(Describe(st.st_mode));
  if (const std::string problem = pack->ReadIndex(static_cast<std::uint64_t>(st.st_size)); !problem.empty())
    return refuse(problem);
  return *packs_.emplace(std::string(folder), std::move(pack)).first->second;
}

// Reads one entry from its folder's pack. No pack or no such entry gives none without a log line;
// an entry that is there but cannot be used is logged.
std::optional<std::string> Resources::LoadPacked(std::string_view folder, std::string_view name, std::string_view path,
                                                 std::size_t maxBytes) const {
  const Pack& pack = PackOf(folder);
  const Pack::Entry* entry = pack.fd >= 0 ? pack.Find(name) : nullptr;
  if (!entry) return std::nullopt;
  const std::string refused = "resource " + Quoted(path) + " refused: its copy in " + Quoted(pack.file) + " ";
  // Tested before the buffer is made, so the caller's limit also bounds the allocation.
  if (entry->size > maxBytes) {
    Tell(refused + "is larger than " + std::to_string(maxBytes) + " bytes");
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(entry->size), '\0');
  // Entry offsets count from the data: with a 40-byte header line and a 30-byte index, offset 5 is
  // byte 75 of the file.
  if (!ReadAt(pack.fd, text.data(), text.size(), pack.dataStart + entry->offset)) {
    Tell(refused + "cannot be read: the pack is cut short or unreadable");
    return std::nullopt;
  }
  // Tested on every load, because the text is not kept and the file may have changed since its
  // index was read.
  if (Crc32(text) != entry->check) {
    Tell(refused + "does not match its check");
    return std::nullopt;
  }
  return text;
}

}  // namespace eng
