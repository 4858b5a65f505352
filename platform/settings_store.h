// Settings store: integers, floats and texts by key, kept in one file in the
// user's data folder.
//
// Contract:
// - Every Set* and DeleteKey is written through at once: the whole store goes
//   to "<file>.tmp", is flushed to disk and renamed over the file, so an
//   interrupted write leaves either the old or the new store, never a torn one.
// - A key holds one type at a time; reading it as another type gives the
//   default, as reading a missing key does.
// - A file that cannot be read in full is copied aside to "<file>.damaged"
//   and reported with one log line; the store then holds every entry that
//   could be read.
// - With no file path the store lives in memory only (tests, fresh runs).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plat {

class SettingsStore {
 public:
  SettingsStore() = default;                 // memory only
  explicit SettingsStore(std::string path);  // loads the file if present

  int GetInt(std::string_view key, int fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view fallback = "") const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);

  using Value = std::variant<int, float, std::string>;
  const std::map<std::string, Value, std::less<>>& Entries() const { return entries_; }
  const std::string& Path() const { return path_; }
  // Log lines produced while loading (damaged file reports); empty when clean.
  const std::vector<std::string>& LoadReport() const { return loadReport_; }

 private:
  void Load();
  void Persist() const;

  std::string path_;
  std::map<std::string, Value, std::less<>> entries_;
  std::vector<std::string> loadReport_;
};

// The user's data folder for the store file: $XDG_DATA_HOME/facet or
// ~/.local/share/facet, created when missing.
std::string DefaultSettingsPath();

}  // namespace plat
