/*
 * Checks values against their key table entry as they pass between the game and the store. Reads
 * ask the store for a value with its status, then turn a refused one into a default and a log line
 * through LogDamaged. The refused value stays stored and no report is remembered here, so the next
 * read of that key goes the same way. Writes check by assertion only and hand the value to the
 * store.
 */
#include "platform/settings_store_keys.h"

#include <cassert>
#include <cmath>
#include <string>

#include "engine/text_parse.h"

namespace plat {
namespace {

using eng::StoredType;

void LogDamaged(const SettingsStore& store, const eng::StoredKey& key, std::string_view what,
                std::string_view fallback) {
  store.Tell("setting " + eng::Quoted(key.name) + " " + std::string(what) + "; read as " + std::string(fallback));
}

}  // namespace

int ReadInt(const SettingsStore& store, const eng::StoredKey& key) {
  assert(key.type == StoredType::Int && "ReadInt: the key is not an integer entry");
  const StoredValue<int> v = store.ReadInt(key.name);
  if (v.status == ReadStatus::WrongType) {
    LogDamaged(store, key, "is not an integer", std::to_string(key.fallback));
    return key.fallback;
  }
  if (!v.ok()) return key.fallback;
  // Both bounds are allowed: with a range of 0 to 1, a stored 1 is returned, while a 2 is logged
  // and gives the fallback.
  if (v.value < key.min || v.value > key.max) {
    LogDamaged(store, key,
               "is " + std::to_string(v.value) + ", outside " + std::to_string(key.min) + " to " +
                   std::to_string(key.max),
               std::to_string(key.fallback));
    return key.fallback;
  }
  return v.value;
}

void WriteInt(SettingsStore& store, const eng::StoredKey& key, int value) {
  assert(key.type == StoredType::Int && "WriteInt: the key is not an integer entry");
  assert(value >= key.min && value <= key.max && "WriteInt: the value lies outside the key's range");
  store.SetInt(key.name, value);
}

// The range check comes first, so a 2 under a key of range 0 to 1 reads as the fallback, not as
// set.
bool ReadMark(const SettingsStore& store, const eng::StoredKey& key) { return ReadInt(store, key) != 0; }

// The key's range must hold both 0 and 1, or WriteInt's assertion fails.
void WriteMark(SettingsStore& store, const eng::StoredKey& key, bool set) { WriteInt(store, key, set ? 1 : 0); }

std::optional<float> ReadFloat(const SettingsStore& store, const eng::StoredKey& key) {
  assert(key.type == StoredType::Float && "ReadFloat: the key is not a float entry");
  const StoredValue<float> v = store.ReadFloat(key.name);
  if (v.status == ReadStatus::Absent) return std::nullopt;
  if (v.status == ReadStatus::WrongType) {
    LogDamaged(store, key, "is not a number", "absent");
    return std::nullopt;
  }
  // Catches NaN as well as the infinities; a NaN passed on would make every ordered comparison
  // false.
  if (!std::isfinite(v.value)) {
    LogDamaged(store, key, "is not a finite number", "absent");
    return std::nullopt;
  }
  return v.value;
}

void WriteFloat(SettingsStore& store, const eng::StoredKey& key, float value) {
  assert(key.type == StoredType::Float && "WriteFloat: the key is not a float entry");
  assert(std::isfinite(value) && "WriteFloat: only finite numbers are stored");
  store.SetFloat(key.name, value);
}

std::string ReadText(const SettingsStore& store, const eng::StoredKey& key) {
  if (const std::string* text = FindText(store, key)) return *text;
  // FindText gives null both for a missing key and for another type; HasKey tells them apart, so
  // only the second is logged.
  if (store.HasKey(key.name)) LogDamaged(store, key, "is not a text", eng::Quoted(key.text));
  return std::string(key.text);
}

void WriteText(SettingsStore& store, const eng::StoredKey& key, std::string_view value) {
  assert(key.type == StoredType::Text && "WriteText: the key is not a text entry");
  store.SetString(key.name, value);
}

// The pointer leads into the store's own entry: copy the text before changing or deleting that
// key.
const std::string* FindText(const SettingsStore& store, const eng::StoredKey& key) {
  assert(key.type == StoredType::Text && "FindText: the key is not a text entry");
  return store.FindString(key.name);
}

StoredValue<int> ReadIntStatus(const SettingsStore& store, const eng::StoredKey& key) {
  assert(key.type == StoredType::Int && "ReadIntStatus: the key is not an integer entry");
  return store.ReadInt(key.name);
}

// True for a value of any type, so a stored key can still read as its fallback.
bool IsStored(const SettingsStore& store, const eng::StoredKey& key) { return store.HasKey(key.name); }

void Forget(SettingsStore& store, const eng::StoredKey& key) { store.DeleteKey(key.name); }

}  // namespace plat
