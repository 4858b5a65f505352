// Typed reads and writes of the game's stored keys, each taking an entry of
// the key table (core/stored_keys.h) rather than a name. A hand-edited or
// damaged store must not turn into a crash or a wrong screen: each read gives
// the entry's fallback, quietly for an absent key, and with one log line
// naming the key for a value of another type or outside the entry's range.
// Reading or writing an entry as another type than its own, or writing a
// value outside its range, is a programmer error (assertion).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/stored_key.h"
#include "platform/settings_store.h"

namespace plat {

// An Int entry's value, or its fallback.
int ReadInt(const SettingsStore& store, const eng::StoredKey& key);
void WriteInt(SettingsStore& store, const eng::StoredKey& key, int value);

// A mark (a shown-once mark, a switch, a consent choice): an Int entry that is
// set when it reads as anything but 0. Written as 1 or 0.
bool ReadMark(const SettingsStore& store, const eng::StoredKey& key);
void WriteMark(SettingsStore& store, const eng::StoredKey& key, bool set);

// A Float entry's value; none when absent, of another type or not finite.
std::optional<float> ReadFloat(const SettingsStore& store, const eng::StoredKey& key);
void WriteFloat(SettingsStore& store, const eng::StoredKey& key, float value);

// A Text entry's value, or its fallback text.
std::string ReadText(const SettingsStore& store, const eng::StoredKey& key);
void WriteText(SettingsStore& store, const eng::StoredKey& key, std::string_view value);

// Quiet reads for a reader that reports damage itself (the progress loader):
// the stored text without a copy, null when absent or another type; an Int
// entry's value as stored, with its status and no range check.
const std::string* FindText(const SettingsStore& store, const eng::StoredKey& key);
StoredValue<int> ReadIntStatus(const SettingsStore& store, const eng::StoredKey& key);

bool IsStored(const SettingsStore& store, const eng::StoredKey& key);
void Forget(SettingsStore& store, const eng::StoredKey& key);

}  // namespace plat
