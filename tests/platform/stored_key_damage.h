// The damage a hand edit or a bad disk can do to one stored key, made for any
// entry of the key table: each case is the whole file a store would load,
// with a good line for every other entry, and what the damaged key reads as.
#pragma once

#include <climits>
#include <string>
#include <vector>

#include "core/stored_keys.h"
#include "engine/stored_key.h"

namespace plat_test {

inline constexpr const char* kStoreHeader = "facet-settings 1";

// How the damaged key reads through its typed read.
enum class Reads {
  Good,      // its good value: the damage did not touch it
  Fallback,  // the entry's fallback
  CutText,   // the part of its good text before the cut
  Empty,     // an empty text
};

struct KeyDamage {
  std::string name;
  std::string file;
  Reads reads;
  bool loadReport;  // the load reports a damaged line
  bool readLogs;    // the typed read tells one line naming the key
};

inline char TypeTag(eng::StoredType type) {
  return type == eng::StoredType::Int ? 'i' : type == eng::StoredType::Float ? 'f' : 's';
}

// An integer the key's range admits that is not its fallback.
inline int GoodInt(const eng::StoredKey& key) {
  for (int v : {7, 1, -7})
    if (v >= key.min && v <= key.max && v != key.fallback) return v;
  return key.max;
}

// The stored text of the key's good value; `text` for text keys.
inline std::string GoodValue(const eng::StoredKey& key, const std::string& text) {
  switch (key.type) {
    case eng::StoredType::Int: return std::to_string(GoodInt(key));
    case eng::StoredType::Float: return "2.5";
    case eng::StoredType::Text: break;
  }
  return text;
}

inline std::string Line(char tag, std::string_view name, const std::string& value, const char* eol = "\n") {
  return std::string(1, tag) + "\t" + std::string(name) + "\t" + value + eol;
}

// Every entry's good line, the damaged key's line last (`damagedLine`, which
// may be empty for an absent key).
inline std::string StoreFile(const eng::StoredKey& damaged, const std::string& damagedLine,
                             const std::string& goodText, const char* eol = "\n") {
  std::string file = std::string(kStoreHeader) + eol;
  for (const eng::StoredKey& key : kStoredKeys)
    if (&key != &damaged) file += Line(TypeTag(key.type), key.name, GoodValue(key, goodText), eol);
  return file + damagedLine;
}

// Every damage that applies to the key's type.
inline std::vector<KeyDamage> DamagesOf(const eng::StoredKey& key, const std::string& goodText) {
  const char own = TypeTag(key.type);
  const std::string good = GoodValue(key, goodText);
  const auto file = [&](const std::string& line) { return StoreFile(key, line, goodText); };
  std::vector<KeyDamage> out = {
      {"good", file(Line(own, key.name, good)), Reads::Good, false, false},
      {"CR LF line ends", StoreFile(key, Line(own, key.name, good, "\r\n"), goodText, "\r\n"), Reads::Good, false,
       false},
      {"absent", file(""), Reads::Fallback, false, false},
      {"unknown type", file(Line('x', key.name, good)), Reads::Fallback, true, false},
      {"no value", file(std::string(1, own) + "\t" + std::string(key.name) + "\n"), Reads::Fallback, true, false},
  };
  for (const char other : {'i', 'f', 's'})
    if (other != own)
      out.push_back({std::string("wrong type ") + other, file(Line(other, key.name, other == 's' ? "yes" : "3")),
                     Reads::Fallback, false, true});
  // Cut inside the value: the last line has no line feed.
  const std::string head = Line(own, key.name, good.substr(0, good.size() / 2), "");
  switch (key.type) {
    case eng::StoredType::Int:
      out.push_back({"empty", file(Line(own, key.name, "")), Reads::Fallback, true, false});
      out.push_back({"beyond an integer", file(Line(own, key.name, "99999999999")), Reads::Fallback, true, false});
      if (key.min > INT_MIN)
        out.push_back({"below its range", file(Line(own, key.name, std::to_string(key.min - 1))), Reads::Fallback,
                       false, true});
      if (key.max < INT_MAX)
        out.push_back({"above its range", file(Line(own, key.name, std::to_string(key.max + 1))), Reads::Fallback,
                       false, true});
      out.push_back({"cut mid-line", file(head), Reads::Fallback, true, false});
      break;
    case eng::StoredType::Float:
      out.push_back({"empty", file(Line(own, key.name, "")), Reads::Fallback, true, false});
      out.push_back({"beyond a float", file(Line(own, key.name, "1e99999999999")), Reads::Fallback, true, false});
      for (const char* v : {"nan", "-inf", "infinity"})
        out.push_back({std::string("not finite ") + v, file(Line(own, key.name, v)), Reads::Fallback, false, true});
      out.push_back({"cut mid-line", file(head), Reads::Fallback, true, false});
      break;
    case eng::StoredType::Text:
      out.push_back({"empty", file(Line(own, key.name, "")), Reads::Empty, false, false});
      out.push_back({"bad escape", file(Line(own, key.name, "bad\\q")), Reads::Fallback, true, false});
      out.push_back({"cut mid-line", file(head), Reads::CutText, true, false});
      break;
  }
  return out;
}

}  // namespace plat_test
