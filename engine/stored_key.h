// The description of one stored value: its key, its type, and what it reads
// as when absent or damaged. Plain data with no store attached, so that the
// records (which see only the engine) can define the game's table of keys
// (core/stored_keys.h) and the settings store's typed reads and writes
// (platform/settings_store_keys.h) can take its entries.
//
// Contract, by type:
// - Int: `fallback` is read when the key is absent, holds another type or a
//   value outside [min, max]; a value written must lie in [min, max].
// - Float: none is read when absent, another type or not finite; each reader
//   picks its own default.
// - Text: `text` is read when absent or another type.
#pragma once

#include <limits>
#include <string_view>

namespace eng {

enum class StoredType : unsigned char { Int, Float, Text };

struct StoredKey {
  std::string_view name;
  StoredType type = StoredType::Int;
  int fallback = 0;
  int min = std::numeric_limits<int>::min();
  int max = std::numeric_limits<int>::max();
  std::string_view text = {};
};

}  // namespace eng
