// Settings store: integers, floats and texts by key, kept in one file in the
// user's data folder.
//
// Contract:
// - One game writes a store at a time: the first holds "<file>.lock" while it
//   lives; a second one reads the file, plays on and never writes it
//   (InUseByAnother). A store reached through a symbolic link lives at the
//   link's final target: it is read, locked and replaced there.
// - Every Set* and DeleteKey is written through at once: the whole store goes
//   to a temporary file of this writer, is flushed to disk and renamed over
//   the file, so an interrupted write leaves either the old or the new store,
//   never a torn one. The file being replaced, if it read clean, becomes
//   "<file>.bak" first: the backup is always a clean store one save behind.
// - The file starts with a version line and ends with "end<TAB><crc32>" of
//   everything before it; a file of the older version (no end line) reads as
//   it always has. A file whose check fails is damaged.
// - A key holds one type at a time; reading it as another type gives the
//   default, as reading a missing key does. Read* tell the three apart.
// - A damaged file is copied aside to "<file>.damaged" (the two copies before
//   it move to ".damaged.1" and ".damaged.2") and reported with one log line;
//   the store then holds every entry that could be read, including the
//   readable part of a text cut off by the end of the file, and the keys it
//   lost come back from the backup. Damaged() tells the readers of texts to
//   weigh them against the backup (BackupString). If the copy aside cannot
//   be made, the file is never written over: the store runs in memory only.
//   Lines may end in CR LF.
// - A file that exists but cannot be read (permissions, not a regular file,
//   larger than kMaxFileBytes) is never read whole and never written over:
//   the store holds what the backup holds, runs in memory only and says so.
// - Numbers are written before texts, so a file cut short loses a long text's
//   tail rather than the small entries.
// - With no file path the store lives in memory only (tests, fresh runs).
// - While a Batch is open, writes wait and go to the file once, together,
//   when the last Batch closes (a start-up that sets several keys, the map's
//   position, a win's records).
// - After each write that reached the file, the owner's written hook runs
//   (the web copies the folder to the browser's storage there). A damaged
//   copy kept while loading comes before any hook is set: the owner syncs
//   once after making the store.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/store_lock.h"

namespace eng {
class Log;
}

namespace plat {

enum class ReadStatus { Absent, WrongType, Ok };

template <class T>
struct StoredValue {
  ReadStatus status = ReadStatus::Absent;
  T value{};  // meaningful only when Ok
  bool ok() const { return status == ReadStatus::Ok; }
};

class SettingsStore {
 public:
  // A real store is under 100 kB; past this a file is not the game's.
  static constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;
  static constexpr int kDamagedCopies = 3;

  SettingsStore() = default;  // memory only
  // Loads the file if present; what goes wrong is told to `log`.
  explicit SettingsStore(std::string path, eng::Log* log = nullptr);
  // A memory-only store holding what a file with these bytes would give.
  static SettingsStore FromText(std::string_view bytes);
  // A memory-only store holding what a file with these bytes and this backup
  // would give, damage and restoring included (no copies are made).
  static SettingsStore FromFiles(std::string_view bytes, std::string_view backupBytes);
  // The same with the backup read already (FromText of its bytes), for many
  // files against one backup.
  static SettingsStore FromFiles(std::string_view bytes, const SettingsStore& backup);
  // The file form of the store, as written.
  std::string Serialize() const;

  int GetInt(std::string_view key, int fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view fallback = "") const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);

  StoredValue<int> ReadInt(std::string_view key) const;
  StoredValue<float> ReadFloat(std::string_view key) const;
  StoredValue<std::string> ReadString(std::string_view key) const;
  // The stored text without a copy; null when absent or not a text.
  const std::string* FindString(std::string_view key) const;
  // Any stored value written as text ("" when absent), to keep it aside.
  std::string ValueText(std::string_view key) const;

  // Keeps `text` as the newest damaged copy of `key`: under key + ".damaged",
  // the older ones moving to ".damaged.1" and ".damaged.2" and the oldest
  // dropped. A copy equal to the newest is not kept twice. One write.
  void KeepDamagedCopy(std::string_view key, std::string_view text);
  static std::string DamagedKey(std::string_view key, int age);  // age 0 is the newest

  // Holds the store's writes until it closes, then writes them at once.
  class Batch {
   public:
    explicit Batch(SettingsStore& store) : store_(store) { ++store_.batchDepth_; }
    ~Batch() {
      if (--store_.batchDepth_ == 0 && store_.batchDirty_) {
        store_.batchDirty_ = false;
        store_.Persist();
      }
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    SettingsStore& store_;
  };

  // False when the file is being left alone: unreadable, not copied aside, or another game's.
  bool Persistent() const { return !path_.empty() && !detached_ && !readOnly_; }
  // Another game holds the store's lock: this one writes nothing.
  bool InUseByAnother() const { return readOnly_; }
  // The file could not be read or is damaged (bad lines or a failed check).
  bool Damaged() const { return damaged_; }
  // Saves that failed to reach the disk since the start.
  int WriteFailures() const { return writeFailures_; }
  // What to tell the player about saving, once per kind of failure (another
  // game holds the store, the file is being left alone, a write failed);
  // empty when saves reach the disk or the player was told already.
  std::string TakeSaveNotice() const;
  // A text of the backup store, read when damage was found; null otherwise.
  const std::string* BackupString(std::string_view key) const;
  // What a damaged file still holds of the key's text on a line that did not
  // read (a hit type letter, tab or escape), or under a name one byte off
  // when the check failed; none when there is nothing.
  std::optional<std::string> SalvagedText(std::string_view key) const;
  // The path given, when it was a symbolic link to Path().
  const std::string& LinkedFrom() const { return linkedFrom_; }
  // Text entries that the end of the file cut off; their values are the part before the cut.
  const std::vector<std::string>& CutKeys() const { return cutKeys_; }

  using Value = std::variant<int, float, std::string>;
  const std::map<std::string, Value, std::less<>>& Entries() const { return entries_; }
  const std::string& Path() const { return path_; }
  // Log lines produced while loading (damaged file reports); empty when clean.
  const std::vector<std::string>& LoadReport() const { return loadReport_; }

  // Where the store and its readers (settings_store_keys.h) tell what went
  // wrong, provided by the store's owner; with none, lines go to stderr.
  void SetLog(eng::Log* log) { log_ = log; }
  // Runs after each write of the store file that succeeded.
  void SetWrittenHook(std::function<void()> hook) { written_ = std::move(hook); }
  eng::Log* log() const { return log_; }
  void Tell(std::string_view line) const;

 private:
  static constexpr std::size_t kMaxKeptBadLines = 16;

  void Load();
  bool ReadBackup();
  int RestoreLostKeys();
  // Fills the entries from a file's bytes; the count of bad lines.
  int ParseText(std::string_view bytes, int& firstBad);
  void Persist() const;

  std::string path_;
  std::string linkedFrom_;
  eng::Log* log_ = nullptr;
  StoreLock lock_;
  std::function<void()> written_;
  bool detached_ = false;
  bool readOnly_ = false;
  bool damaged_ = false;
  bool checked_ = false;      // the end line's checksum matched
  bool checkFailed_ = false;  // a version 2 file (or one of no version) without a matching end line
  std::vector<std::string> badLineText_;
  std::optional<std::map<std::string, Value, std::less<>>> backup_;
  mutable bool diskClean_ = false;  // the file on disk read clean or was written by us
  mutable std::string lastWritten_;
  mutable int writeFailures_ = 0;
  mutable unsigned noticesGiven_ = 0;
  std::map<std::string, Value, std::less<>> entries_;
  std::vector<std::string> loadReport_;
  std::vector<std::string> cutKeys_;
  int batchDepth_ = 0;
  mutable bool batchDirty_ = false;
};

// The copy of a damaged store file of the given age (0 newest): "<file>.damaged",
// "<file>.damaged.1", "<file>.damaged.2".
std::string DamagedFilePath(const std::string& path, int age);
// The last clean store, one save behind: "<file>.bak".
std::string BackupFilePath(const std::string& path);

// The user's data folder for the store file: $XDG_DATA_HOME/facet or
// $HOME/.local/share/facet, created when missing (a failure is told to `log`,
// or stderr without one). A variable that is empty or relative is ignored;
// with neither usable the answer is "" (a memory-only store) and that is told.
std::string DefaultSettingsPath(eng::Log* log = nullptr);

}  // namespace plat
