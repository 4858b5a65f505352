/*
 * Turns raw store reads into values a caller can use directly. Each reader makes one typed read,
 * branches on its status and reports a wrong type through the store's own Tell. The readers keep
 * no state, so they do not depend on each other's order.
 */
#include "platform/settings_store_keys.h"

#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/text_parse.h"

namespace plat {
namespace {

// The fallback text is only wording for the message; the caller still returns the value itself.
void LogWrongType(const SettingsStore& store, std::string_view key, std::string_view wanted,
                  std::string_view fallback) {
  store.Tell("setting " + eng::Quoted(key) + " is not " + std::string(wanted) + "; read as " +
             std::string(fallback));
}

}  // namespace

int ReadIntOr(const SettingsStore& store, std::string_view key, int fallback) {
  const StoredValue<int> v = store.ReadInt(key);
  if (v.status == ReadStatus::WrongType) LogWrongType(store, key, "an integer", std::to_string(fallback));
  return v.ok() ? v.value : fallback;
}

bool ReadShownMark(const SettingsStore& store, std::string_view key) {
  const StoredValue<int> v = store.ReadInt(key);
  if (v.status == ReadStatus::WrongType) LogWrongType(store, key, "an integer", "not shown");
  return v.ok() && v.value != 0;
}

bool ReadConsentChoice(const SettingsStore& store, std::string_view key) {
  const StoredValue<int> v = store.ReadInt(key);
  if (v.status == ReadStatus::WrongType) LogWrongType(store, key, "an integer", "off");
  // Stricter than ReadShownMark: a stored 2 counts as shown there but as off here.
  return v.ok() && v.value == 1;
}

std::optional<float> ReadFinitePosition(const SettingsStore& store, std::string_view key) {
  const StoredValue<float> v = store.ReadFloat(key);
  if (v.status == ReadStatus::Absent) return std::nullopt;
  if (v.status == ReadStatus::WrongType) {
    LogWrongType(store, key, "a number", "absent");
    return std::nullopt;
  }
  // NaN and infinity are still floats, so the type check above does not cover them.
  if (!std::isfinite(v.value)) {
    store.Tell("setting " + eng::Quoted(key) + " is not a finite number; read as absent");
    return std::nullopt;
  }
  return v.value;
}

}  // namespace plat
