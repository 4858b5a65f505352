#include "platform/settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

#include "engine/compat/charconv.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/text_parse.h"
#include "platform/store_lock.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// Version 1 files (no end line) read as they always have; version 2 ends in
// "end<TAB><crc32 of every byte before it>", so a cut at a line end, a changed
// key name or a changed digit is caught.
constexpr std::string_view kFormatTagV1 = "facet-settings 1";
constexpr std::string_view kFormatTag = "facet-settings 2";
constexpr std::string_view kEndTag = "end\t";

// Byte at a time from a table: a store is read whole at every start, and the
// damage tests read thousands.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    table[n] = c;
  }
  return table;
}();

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) crc = (crc >> 8) ^ kCrcTable[(crc ^ c) & 0xFFu];
  return ~crc;
}

std::string Hex8(std::uint32_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}

void Tell(eng::Log* log, std::string_view line) {
  if (log) {
    log->Line(line);
  } else {
    // A string_view need not end in a zero byte, so the length is passed along.
    std::fprintf(stderr, "facet: %.*s\n", static_cast<int>(line.size()), line.data());
  }
}

// Raw tabs and line feeds separate fields and lines, so those inside a key or text are written as
// a backslash and a letter. The backslash itself is doubled to keep the result reversible.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c; break;
    }
  }
  return out;
}

// Copies the runs between escapes whole: a progress text is 8000 fields
// without one.
bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  size_t from = 0;
  for (size_t slash = text.find('\\'); slash != std::string_view::npos; slash = text.find('\\', from)) {
    out.append(text, from, slash - from);
    if (slash + 1 == text.size()) return false;
    switch (text[slash + 1]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return false;
    }
    from = slash + 2;
  }
  out.append(text, from, std::string_view::npos);
  return true;
}

// For salvage: an escape that is not ours keeps its character and drops the
// backslash, so one stray byte costs one byte.
std::string UnescapeLeniently(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      if (text[i] != '\\') out += text[i];
      continue;
    }
    switch (text[++i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: out += text[i]; break;
    }
  }
  return out;
}

std::string FormatFloat(float value) {
  // Shortest text that reads back to the same float, independent of locale.
  char buf[64];
  auto [ptr, ec] = eng::ToChars(buf, buf + sizeof buf, value);
  if (ec != std::errc{}) return "0";
  return std::string(buf, ptr);
}

// `cut`: the line was ended by the end of the file, not by a line feed; only a
// text can be kept then (its readable part), a number might have lost digits.
bool ParseEntry(std::string_view line, std::string& key, SettingsStore::Value& value, bool cut = false) {
  // An entry has exactly two raw tabs: "i", tab, "volume", tab, "7" gives type i, key volume and
  // value 7. More or fewer tabs make the line bad.
  size_t tab1 = line.find('\t');
  if (tab1 == std::string_view::npos) return false;
  size_t tab2 = line.find('\t', tab1 + 1);
  if (tab2 == std::string_view::npos) return false;
  if (line.find('\t', tab2 + 1) != std::string_view::npos) return false;
  std::string_view type = line.substr(0, tab1);
  std::string_view rawKey = line.substr(tab1 + 1, tab2 - tab1 - 1);
  std::string_view rawValue = line.substr(tab2 + 1);
  if (type.size() != 1) return false;
  std::string text;
  if (cut) {
    // A number 120 cut to 12 would still parse, so a cut number is refused.
    if (type != "s") return false;
    // A cut may fall inside an escape.
    size_t slashes = 0;
    while (slashes < rawValue.size() && rawValue[rawValue.size() - 1 - slashes] == '\\') ++slashes;
    // An odd run of backslashes means the last one began an escape whose second half is gone.
    // Three become two, which decode to one backslash; an even run is already complete.
    if (slashes % 2 == 1) rawValue.remove_suffix(1);
  }
  if (!Unescape(rawKey, key) || !Unescape(rawValue, text)) return false;
  switch (type[0]) {
    case 'i': {
      int i = 0;
      if (!eng::ParseWhole(text, i)) return false;
      value = i;
      return true;
    }
    case 'f': {
      float f = 0;
      if (!eng::ParseWhole(text, f)) return false;
      value = f;
      return true;
    }
    case 's':
      value = std::move(text);
      return true;
    default:
      return false;
  }
}

// write may take fewer bytes than asked for, so the loop moves on by what was accepted. A call
// interrupted by a signal is tried again.
bool WriteAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Writes "<path>.tmp", syncs it and renames it over path, so a crash at any
// point leaves either the old file or the new one. Returns an error text.
std::string WriteFileAtomically(const std::string& path, const std::string& bytes) {
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return "cannot create folder '" + parent.string() + "': " + ec.message();
  }
  const std::string tmp = path + ".tmp." + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot open '" + tmp + "': " + std::strerror(errno);
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    if (ok) err = errno;
    ::unlink(tmp.c_str());
    return "cannot write '" + path + "': " + std::strerror(err);
  }
  // Make the rename itself durable; failure here only weakens the guarantee.
  int dir = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

// Moves the older copies up one age (the oldest is dropped) and writes the new
// one; each step is a rename or an atomic write, so a crash between them loses
// at most the oldest copy, never a newer one and never the store itself.
std::string KeepDamagedFile(const std::string& path, const std::string& bytes) {
  const std::string newest = DamagedFilePath(path, 0);
  const eng::FileText old = eng::ReadRegularFile(newest, SettingsStore::kMaxFileBytes);
  // Bytes equal to the newest copy are not kept again, so loading the same damaged file repeatedly
  // does not push out the older copies.
  if (old.ok() && old.text == bytes) return {};
  // Goes from the oldest age down so that no copy lands on one not moved yet: with three copies,
  // ".damaged.1" moves to ".damaged.2", then ".damaged" to ".damaged.1".
  for (int age = SettingsStore::kDamagedCopies - 1; age > 0; --age) {
    const std::string from = DamagedFilePath(path, age - 1);
    // ENOENT just means there is no copy of that age yet.
    if (::rename(from.c_str(), DamagedFilePath(path, age).c_str()) != 0 && errno != ENOENT)
      return "cannot move '" + from + "': " + std::strerror(errno);
  }
  return WriteFileAtomically(newest, bytes);
}

}  // namespace

// Appended piece by piece: `"." + std::to_string(age)` trips g++ 12's false
// -Wrestrict at -O2 (GCC bug 105329).
std::string DamagedFilePath(const std::string& path, int age) {
  return SettingsStore::DamagedKey(path, age);
}

std::string SettingsStore::DamagedKey(std::string_view key, int age) {
  std::string name(key);
  name += ".damaged";
  if (age != 0) {
    name += '.';
    name += std::to_string(age);
  }
  return name;
}

namespace {

// A store reached through a symbolic link lives at the link's target: it is
// replaced there, so the link keeps pointing at the one store. A dangling
// link gives its target's path too; reading it then finds nothing.
std::string ResolveLinks(const std::string& path) {
  constexpr int kMaxHops = 40;
  fs::path at(path);
  for (int hop = 0; hop < kMaxHops; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(at, ec)) || ec) return at.string();
    fs::path target = fs::read_symlink(at, ec);
    if (ec) return at.string();
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  return at.string();
}

// Temporary files of writers that were killed: only the lock's holder may
// remove them, and no other writer can be using one.
void RemoveStaleTemps(const std::string& path) {
  const fs::path p(path);
  const std::string prefix = p.filename().string() + ".tmp";
  std::error_code ec;
  const fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) {
      std::error_code rm;
      fs::remove(it->path(), rm);
    }
  }
}

}  // namespace

std::string BackupFilePath(const std::string& path) { return path + ".bak"; }

SettingsStore::SettingsStore(std::string path, eng::Log* log) : log_(log) {
  if (path.empty()) return;
  path_ = ResolveLinks(path);
  if (path_ != path) linkedFrom_ = std::move(path);
  lock_ = StoreLock(path_);
  if (lock_.busy()) {
    readOnly_ = true;
    loadReport_.push_back("settings file '" + path_ +
                          "' is in use by another game; playing on, nothing will be saved by this one");
    Tell(loadReport_.back());
  } else if (lock_.held()) {
    RemoveStaleTemps(path_);
  }
  Load();
}

void SettingsStore::Tell(std::string_view line) const { plat::Tell(log_, line); }

int SettingsStore::GetInt(std::string_view key, int fallback) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return fallback;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : fallback;
}

// Kinds are not converted: an entry set with SetInt to 3 gives the fallback here, not 3.0.
float SettingsStore::GetFloat(std::string_view key, float fallback) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return fallback;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : fallback;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view fallback) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::string(fallback);
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(fallback);
}

void SettingsStore::SetInt(std::string_view key, int value) {
  // Replaces an earlier value of whatever type, so a key can change type through a Set call.
  entries_.insert_or_assign(std::string(key), Value(value));
  Persist();
}

void SettingsStore::SetFloat(std::string_view key, float value) {
  entries_.insert_or_assign(std::string(key), Value(value));
  Persist();
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
  // Key and text are copied before the map changes, so both may be views into the store's own
  // strings.
  entries_.insert_or_assign(std::string(key), Value(std::string(value)));
  Persist();
}

bool SettingsStore::HasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }

void SettingsStore::DeleteKey(std::string_view key) {
  auto it = entries_.find(key);
  if (it != entries_.end()) entries_.erase(it);
  // Saves even when the key was absent.
  Persist();
}

StoredValue<int> SettingsStore::ReadInt(std::string_view key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return {};
  const int* v = std::get_if<int>(&it->second);
  return v ? StoredValue<int>{ReadStatus::Ok, *v} : StoredValue<int>{ReadStatus::WrongType, 0};
}

StoredValue<float> SettingsStore::ReadFloat(std::string_view key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return {};
  const float* v = std::get_if<float>(&it->second);
  return v ? StoredValue<float>{ReadStatus::Ok, *v} : StoredValue<float>{ReadStatus::WrongType, 0.0f};
}

StoredValue<std::string> SettingsStore::ReadString(std::string_view key) const {
  const std::string* v = FindString(key);
  if (v) return {ReadStatus::Ok, *v};
  // FindString gives null both for a missing key and for a number, so HasKey tells the two apart.
  return {HasKey(key) ? ReadStatus::WrongType : ReadStatus::Absent, {}};
}

// The pointer leads into the map and is good until that entry is changed or removed.
const std::string* SettingsStore::FindString(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : std::get_if<std::string>(&it->second);
}

std::string SettingsStore::ValueText(std::string_view key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return {};
  if (const int* i = std::get_if<int>(&it->second)) return std::to_string(*i);
  if (const float* f = std::get_if<float>(&it->second)) return FormatFloat(*f);
  // The int and float cases are done, so a string is what remains and get cannot throw.
  return std::get<std::string>(it->second);
}

void SettingsStore::KeepDamagedCopy(std::string_view key, std::string_view text) {
  if (const std::string* newest = FindString(DamagedKey(key, 0)); newest && *newest == text) return;
  for (int age = kDamagedCopies - 1; age > 0; --age) {
    auto older = entries_.find(DamagedKey(key, age - 1));
    // A missing age is skipped, which leaves the copy at the next age in place instead of dropping
    // it.
    if (older == entries_.end()) continue;
    // Taken out before the erase, which destroys the entry and makes the iterator invalid.
    Value moved = std::move(older->second);
    entries_.erase(older);
    entries_.insert_or_assign(DamagedKey(key, age), std::move(moved));
  }
  entries_.insert_or_assign(DamagedKey(key, 0), Value(std::string(text)));
  // One save after all the moves, so the file does not show a half-shifted set of copies.
  Persist();
}

int SettingsStore::ParseText(std::string_view bytes, int& firstBad) {
  int badLines = 0;
  int lineNo = 0;
  auto markBad = [&](std::string_view line) {
    ++badLines;
    if (firstBad == 0) firstBad = lineNo;
    if (badLineText_.size() < kMaxKeptBadLines) badLineText_.emplace_back(line);
  };

  // A version 2 file's end line holds the checksum of what comes before it.
  int version = 0;
  std::string_view head = bytes.substr(0, bytes.find('\n'));
  if (!head.empty() && head.back() == '\r') head.remove_suffix(1);
  if (head == kFormatTag) version = 2;
  if (head == kFormatTagV1) version = 1;
  std::string_view body = bytes;
  const size_t endAt = bytes.rfind(std::string("\n") + std::string(kEndTag));
  if (endAt != std::string_view::npos) {
    std::string_view endLine = bytes.substr(endAt + 1);
    const bool terminated = !endLine.empty() && endLine.back() == '\n';
    if (terminated) endLine.remove_suffix(1);
    if (!endLine.empty() && endLine.back() == '\r') endLine.remove_suffix(1);
    const std::string_view sum = endLine.substr(kEndTag.size());
    checked_ = terminated && sum == Hex8(Crc32(bytes.substr(0, endAt + 1)));
    if (!checked_ && terminated && bytes.find('\r') != std::string_view::npos) {
      // Line ends turned into CR LF on the way: ours are escaped, so the
      // sum is that of the file with them undone.
      std::string lf;
      lf.reserve(endAt + 1);
      for (size_t i = 0; i <= endAt; ++i)
        if (!(bytes[i] == '\r' && i + 1 <= endAt && bytes[i + 1] == '\n')) lf += bytes[i];
      checked_ = sum == Hex8(Crc32(lf));
    }
    body = bytes.substr(0, endAt + 1);
  }
  if (version != 1 && !checked_) checkFailed_ = true;

  size_t pos = 0;
  while (pos < body.size()) {
    ++lineNo;
    size_t nl = body.find('\n', pos);
    bool terminated = nl != std::string_view::npos;
    std::string_view line(body.data() + pos, (terminated ? nl : body.size()) - pos);
    pos = terminated ? nl + 1 : body.size();
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF; ours are escaped
    // Every line we write ends in '\n'; one without it was cut off and may
    // look valid while holding half a value: only a text's part is kept.
    if (!terminated) {
      markBad(line);
      std::string key;
      Value value;
      if (lineNo > 1 && ParseEntry(line, key, value, /*cut=*/true)) {
        cutKeys_.push_back(key);
        entries_.insert_or_assign(std::move(key), std::move(value));
      }
      break;
    }
    if (lineNo == 1) {
      if (line != kFormatTag && line != kFormatTagV1) markBad(line);
      continue;
    }
    std::string key;
    Value value;
    if (ParseEntry(line, key, value)) {
      // We never write a key twice; a second one is damage (the first may be the true one).
      if (version == 2 && entries_.find(key) != entries_.end()) {
        markBad(line);
        continue;
      }
      entries_.insert_or_assign(std::move(key), std::move(value));
    } else {
      markBad(line);
    }
  }
  if (lineNo == 0) {  // empty file: not even the header survived
    lineNo = 1;
    markBad({});
  }
  if (checkFailed_ && badLines == 0) {
    ++badLines;
    if (firstBad == 0) firstBad = lineNo + 1;
  }
  return badLines;
}

// The store has no path, so nothing is saved. The count of bad lines is dropped; cut texts can
// still be found through CutKeys.
SettingsStore SettingsStore::FromText(std::string_view bytes) {
  SettingsStore store;
  int firstBad = 0;
  store.ParseText(bytes, firstBad);
  return store;
}

SettingsStore SettingsStore::FromFiles(std::string_view bytes, std::string_view backupBytes) {
  return FromFiles(bytes, FromText(backupBytes));
}

SettingsStore SettingsStore::FromFiles(std::string_view bytes, const SettingsStore& backup) {
  SettingsStore store;
  int firstBad = 0;
  if (store.ParseText(bytes, firstBad) == 0) return store;
  store.damaged_ = true;
  if (!backup.checkFailed_ && backup.badLineText_.empty()) store.backup_ = backup.entries_;
  store.RestoreLostKeys();
  return store;
}

std::string SettingsStore::TakeSaveNotice() const {
  if (path_.empty()) return {};
  const unsigned kind = readOnly_ ? 1u : detached_ ? 2u : writeFailures_ > 0 ? 4u : 0u;
  if (kind == 0 || (noticesGiven_ & kind) != 0) return {};
  noticesGiven_ |= kind;
  return readOnly_ ? "Progress not saved: the game is open twice" : "Progress could not be saved";
}

std::optional<std::string> SettingsStore::SalvagedText(std::string_view key) const {
  // A bad line whose type letter or tabs were hit: "?<sep>key<sep>value".
  for (const std::string& line : badLineText_) {
    if (line.size() < key.size() + 3 || line.compare(2, key.size(), key) != 0) continue;
    return UnescapeLeniently(std::string_view(line).substr(key.size() + 3));
  }
  if (!checkFailed_) return std::nullopt;
  // A key name hit digit for digit: a text under a name one byte off that the backup does not know.
  for (const auto& [name, value] : entries_) {
    const std::string* text = std::get_if<std::string>(&value);
    if (!text || name.size() != key.size() || name == key) continue;
    if (backup_ && backup_->find(name) != backup_->end()) continue;
    int differ = 0;
    for (size_t i = 0; i < name.size(); ++i) differ += name[i] != key[i];
    if (differ == 1) return *text;
  }
  return std::nullopt;
}

const std::string* SettingsStore::BackupString(std::string_view key) const {
  if (!backup_) return nullptr;
  auto it = backup_->find(key);
  return it == backup_->end() ? nullptr : std::get_if<std::string>(&it->second);
}

bool SettingsStore::ReadBackup() {
  const eng::FileText file = eng::ReadRegularFile(BackupFilePath(path_), kMaxFileBytes);
  if (!file.ok()) return false;
  SettingsStore backup = FromText(file.text);
  if (backup.checkFailed_ || !backup.badLineText_.empty()) return false;  // only a clean file is a backup
  backup_ = std::move(backup.entries_);
  return true;
}

// Keys the damaged file lost come back from the backup; what the file still
// holds stays (the progress reader weighs its texts record by record).
int SettingsStore::RestoreLostKeys() {
  if (!backup_) return 0;
  int restored = 0;
  for (const auto& [key, value] : *backup_) {
    if (entries_.find(key) != entries_.end()) continue;
    entries_.emplace(key, value);
    ++restored;
  }
  return restored;
}

void SettingsStore::Load() {
  eng::FileText file = eng::ReadRegularFile(path_, kMaxFileBytes);
  if (file.status == eng::FileText::Status::Missing) {
    std::error_code ec;
    // A dangling link or a file that vanished reads as missing too; only a
    // path with nothing at all is a first run.
    if (!fs::exists(fs::symlink_status(linkedFrom_.empty() ? path_ : linkedFrom_, ec)) &&
        !fs::exists(fs::symlink_status(path_, ec)))
      return;  // first run: nothing saved yet
  }
  if (!file.ok()) {
    detached_ = true;
    damaged_ = true;
    std::string line = "cannot read settings file '" + path_ + "' (" + file.problem + ")";
    if (ReadBackup()) {
      line += "; restored " + std::to_string(RestoreLostKeys()) + " entries from '" + BackupFilePath(path_) + "'";
    } else {
      line += "; playing on with defaults";
    }
    line += ", nothing will be saved and the file is left as it is";
    loadReport_.push_back(line);
    Tell(loadReport_.back());
    return;
  }
  const std::string& bytes = file.text;
  diskClean_ = true;

  int firstBad = 0;
  const int badLines = ParseText(bytes, firstBad);
  if (badLines == 0) return;
  diskClean_ = false;
  damaged_ = true;
  const bool hadBackup = ReadBackup();
  const int restored = RestoreLostKeys();

  std::string damaged = DamagedFilePath(path_, 0);
  // Only the lock's holder touches the files; a copy that cannot be made
  // means the damaged file is all there is of it, so it is not written over.
  std::string copyError = readOnly_ ? std::string() : KeepDamagedFile(path_, bytes);
  if (!copyError.empty()) detached_ = true;
  std::ostringstream report;
  report << "settings file '" << path_ << "' is damaged ";
  if (badLineText_.empty())
    report << "(its check fails)";
  else
    report << "at line " << firstBad;
  if (badLines > 1) report << " (" << badLines << " bad lines)";
  if (checkFailed_ && !badLineText_.empty()) report << ", its check fails";
  report << "; kept " << entries_.size() - static_cast<size_t>(restored)
         << (entries_.size() - static_cast<size_t>(restored) == 1 ? " entry" : " entries");
  for (const std::string& key : cutKeys_) report << " (" << eng::Quoted(key) << " cut short)";
  if (hadBackup) report << ", " << restored << " restored from '" << BackupFilePath(path_) << "'";
  if (readOnly_) {
    report << ", the file is left to the game that holds it";
  } else if (copyError.empty()) {
    report << ", original saved as '" << damaged << "'";
  } else {
    report << "; the original could not be copied aside (" << copyError
           << "): playing on in memory, nothing will be saved and the file is left as it is";
  }
  loadReport_.push_back(report.str());
  Tell(loadReport_.back());
  Persist();
}

void SettingsStore::Persist() const {
  if (!Persistent()) return;
  if (batchDepth_ > 0) {
    batchDirty_ = true;
    return;
  }
  const std::string bytes = Serialize();
  // The file about to be replaced becomes the backup, if it read clean: a
  // hard link where the file system has them, else a copy from memory.
  if (diskClean_) {
    const std::string bak = BackupFilePath(path_);
    const std::string bakTmp = bak + ".tmp." + std::to_string(::getpid());
    ::unlink(bakTmp.c_str());
    bool kept = ::link(path_.c_str(), bakTmp.c_str()) == 0 && ::rename(bakTmp.c_str(), bak.c_str()) == 0;
    if (!kept) {
      ::unlink(bakTmp.c_str());
      if (!lastWritten_.empty()) kept = WriteFileAtomically(bak, lastWritten_).empty();
    }
    (void)kept;  // a missing backup only weakens recovery; the save goes on
  }
  std::string error = WriteFileAtomically(path_, bytes);
  if (!error.empty()) {
    ++writeFailures_;
    Tell("settings not saved: " + error);
    return;
  }
  diskClean_ = true;
  lastWritten_ = bytes;
  if (written_) written_();
}

std::string SettingsStore::Serialize() const {
  std::string out;
  out += kFormatTag;
  out += '\n';
  // Numbers first: a cut file then loses the end of a long text, not the marks.
  std::vector<const std::pair<const std::string, Value>*> order;
  order.reserve(entries_.size());
  for (const auto& entry : entries_)
    if (!std::holds_alternative<std::string>(entry.second)) order.push_back(&entry);
  for (const auto& entry : entries_)
    if (std::holds_alternative<std::string>(entry.second)) order.push_back(&entry);
  for (const auto* entry : order) {
    const auto& [key, value] = *entry;
    char type = 's';
    std::string text;
    if (const int* i = std::get_if<int>(&value)) {
      type = 'i';
      text = std::to_string(*i);
    } else if (const float* f = std::get_if<float>(&value)) {
      type = 'f';
      text = FormatFloat(*f);
    } else {
      text = Escape(std::get<std::string>(value));
    }
    out += type;
    out += '\t';
    out += Escape(key);
    out += '\t';
    out += text;
    out += '\n';
  }
  const std::string sum = Hex8(Crc32(out));
  out += kEndTag;
  out += sum;
  out += '\n';
  return out;
}

std::string DefaultSettingsPath(eng::Log* log) {
  // Relative values are invalid under the XDG rules: they would name a folder
  // that moves with the working directory.
  auto absolute = [](const char* name) -> std::optional<fs::path> {
    const char* value = std::getenv(name);
    if (!value || !*value || value[0] != '/') return std::nullopt;
    return fs::path(value);
  };
  fs::path dir;
  if (const std::optional<fs::path> xdg = absolute("XDG_DATA_HOME")) {
    dir = *xdg / "facet";
  } else if (const std::optional<fs::path> home = absolute("HOME")) {
    dir = *home / ".local" / "share" / "facet";
  } else {
    Tell(log, "no data folder (neither HOME nor XDG_DATA_HOME names one): progress is kept for this run only");
    return {};
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) Tell(log, "cannot create settings folder '" + dir.string() + "': " + ec.message());
  return (dir / "settings.txt").string();
}

}  // namespace plat
