#include "platform/settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <utility>

#include "engine/compat/charconv.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/text_parse.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFormatTag = "facet-settings 1";

void Tell(eng::Log* log, std::string_view line) {
  if (log) {
    log->Line(line);
  } else {
    std::fprintf(stderr, "facet: %.*s\n", static_cast<int>(line.size()), line.data());
  }
}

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

bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return false;
    }
  }
  return true;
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
    if (type != "s") return false;
    // A cut may fall inside an escape.
    size_t slashes = 0;
    while (slashes < rawValue.size() && rawValue[rawValue.size() - 1 - slashes] == '\\') ++slashes;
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
  std::string tmp = path + ".tmp";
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
  if (old.ok() && old.text == bytes) return {};
  for (int age = SettingsStore::kDamagedCopies - 1; age > 0; --age) {
    const std::string from = DamagedFilePath(path, age - 1);
    if (::rename(from.c_str(), DamagedFilePath(path, age).c_str()) != 0 && errno != ENOENT)
      return "cannot move '" + from + "': " + std::strerror(errno);
  }
  return WriteFileAtomically(newest, bytes);
}

}  // namespace

std::string DamagedFilePath(const std::string& path, int age) {
  return path + ".damaged" + (age == 0 ? std::string() : "." + std::to_string(age));
}

std::string SettingsStore::DamagedKey(std::string_view key, int age) {
  return std::string(key) + ".damaged" + (age == 0 ? std::string() : "." + std::to_string(age));
}

SettingsStore::SettingsStore(std::string path, eng::Log* log) : path_(std::move(path)), log_(log) {
  if (!path_.empty()) Load();
}

void SettingsStore::Tell(std::string_view line) const { plat::Tell(log_, line); }

int SettingsStore::GetInt(std::string_view key, int fallback) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return fallback;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : fallback;
}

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
  entries_.insert_or_assign(std::string(key), Value(value));
  Persist();
}

void SettingsStore::SetFloat(std::string_view key, float value) {
  entries_.insert_or_assign(std::string(key), Value(value));
  Persist();
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
  entries_.insert_or_assign(std::string(key), Value(std::string(value)));
  Persist();
}

bool SettingsStore::HasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }

void SettingsStore::DeleteKey(std::string_view key) {
  auto it = entries_.find(key);
  if (it != entries_.end()) entries_.erase(it);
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
  return {HasKey(key) ? ReadStatus::WrongType : ReadStatus::Absent, {}};
}

const std::string* SettingsStore::FindString(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : std::get_if<std::string>(&it->second);
}

std::string SettingsStore::ValueText(std::string_view key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return {};
  if (const int* i = std::get_if<int>(&it->second)) return std::to_string(*i);
  if (const float* f = std::get_if<float>(&it->second)) return FormatFloat(*f);
  return std::get<std::string>(it->second);
}

void SettingsStore::KeepDamagedCopy(std::string_view key, std::string_view text) {
  if (const std::string* newest = FindString(DamagedKey(key, 0)); newest && *newest == text) return;
  for (int age = kDamagedCopies - 1; age > 0; --age) {
    auto older = entries_.find(DamagedKey(key, age - 1));
    if (older == entries_.end()) continue;
    Value moved = std::move(older->second);
    entries_.erase(older);
    entries_.insert_or_assign(DamagedKey(key, age), std::move(moved));
  }
  entries_.insert_or_assign(DamagedKey(key, 0), Value(std::string(text)));
  Persist();
}

int SettingsStore::ParseText(std::string_view bytes, int& firstBad) {
  int badLines = 0;
  int lineNo = 0;
  auto markBad = [&] {
    ++badLines;
    if (firstBad == 0) firstBad = lineNo;
  };

  size_t pos = 0;
  bool sawHeader = false;
  while (pos < bytes.size()) {
    ++lineNo;
    size_t nl = bytes.find('\n', pos);
    bool terminated = nl != std::string_view::npos;
    std::string_view line(bytes.data() + pos, (terminated ? nl : bytes.size()) - pos);
    pos = terminated ? nl + 1 : bytes.size();
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF; ours are escaped
    // Every line we write ends in '\n'; one without it was cut off and may
    // look valid while holding half a value: only a text's part is kept.
    if (!terminated) {
      markBad();
      std::string key;
      Value value;
      if (lineNo > 1 && ParseEntry(line, key, value, /*cut=*/true)) {
        cutKeys_.push_back(key);
        entries_.insert_or_assign(std::move(key), std::move(value));
      }
      break;
    }
    if (lineNo == 1) {
      sawHeader = line == kFormatTag;
      if (!sawHeader) markBad();
      continue;
    }
    std::string key;
    Value value;
    if (ParseEntry(line, key, value)) {
      entries_.insert_or_assign(std::move(key), std::move(value));
    } else {
      markBad();
    }
  }
  if (lineNo == 0) {  // empty file: not even the header survived
    lineNo = 1;
    markBad();
  }
  return badLines;
}

SettingsStore SettingsStore::FromText(std::string_view bytes) {
  SettingsStore store;
  int firstBad = 0;
  store.ParseText(bytes, firstBad);
  return store;
}

void SettingsStore::Load() {
  eng::FileText file = eng::ReadRegularFile(path_, kMaxFileBytes);
  if (file.status == eng::FileText::Status::Missing) {
    std::error_code ec;
    // A dangling link or a file that vanished reads as missing too; only a
    // path with nothing at all is a first run.
    if (!fs::exists(fs::symlink_status(path_, ec))) return;  // first run: nothing saved yet
  }
  if (!file.ok()) {
    detached_ = true;
    loadReport_.push_back("cannot read settings file '" + path_ + "' (" + file.problem +
                          "); playing on with defaults, nothing will be saved and the file is left as it is");
    Tell(loadReport_.back());
    return;
  }
  const std::string& bytes = file.text;

  int firstBad = 0;
  const int badLines = ParseText(bytes, firstBad);
  if (badLines == 0) return;

  std::string damaged = DamagedFilePath(path_, 0);
  std::string copyError = KeepDamagedFile(path_, bytes);
  std::ostringstream report;
  report << "settings file '" << path_ << "' is damaged at line " << firstBad;
  if (badLines > 1) report << " (" << badLines << " bad lines)";
  report << "; kept " << entries_.size() << (entries_.size() == 1 ? " entry" : " entries");
  for (const std::string& key : cutKeys_) report << " (" << eng::Quoted(key) << " cut short)";
  if (copyError.empty()) {
    report << ", original saved as '" << damaged << "'";
  } else {
    report << ", could not save the original (" << copyError << ")";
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
  std::string error = WriteFileAtomically(path_, Serialize());
  if (!error.empty()) Tell("settings not saved: " + error);
  else if (written_) written_();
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
  return out;
}

std::string DefaultSettingsPath(eng::Log* log) {
  fs::path dir;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (xdg && *xdg) {
    dir = fs::path(xdg) / "facet";
  } else if (home && *home) {
    dir = fs::path(home) / ".local" / "share" / "facet";
  } else {
    return "./facet-settings.txt";
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) Tell(log, "cannot create settings folder '" + dir.string() + "': " + ec.message());
  return (dir / "settings.txt").string();
}

}  // namespace plat
