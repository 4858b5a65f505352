#include "progress/player_utils.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"
#include "engine/text_parse.h"
#include "progress/progress_text.h"

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<bool> ReadBool(std::string_view s) {
  if (EqualsIgnoreCase(s, "true")) return true;
  if (EqualsIgnoreCase(s, "false")) return false;
  return std::nullopt;
}

// The whole field must be the number, not just start with one ("12abc").
std::optional<int> ReadInt(std::string_view s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s.front()))) return std::nullopt;
  }
  int value = 0;
  if (!eng::ParseWhole(s, value)) return std::nullopt;
  return value;
}

Player DefaultRecord(int level) {
  Player d;
  d.Level = level;
  d.Name = std::to_string(level);
  d.Locked = level != 1;
  d.Background = BackgroundFor(level);
  return d;
}

// A damaged field may hold anything; keep the log to one short printable line.
std::string Printable(std::string_view s) {
  std::string out(s.substr(0, 24));
  for (char& c : out) {
    if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
  }
  if (s.size() > 24) out += "...";
  return out;
}

std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) {
      fields.emplace_back(text, start);
      return fields;
    }
    fields.emplace_back(text, start, comma - start);
    start = comma + 1;
  }
}

}  // namespace

PlayerUtils::PlayerUtils(plat::SettingsStore& store, const WorldProfile& world)
    : KEY_DATA(world.KEY_DATA), store_(store) {}

void PlayerUtils::Save(const std::vector<Player>& list) {
  assert(data.empty() && "PlayerUtils::Save: make a new PlayerUtils for every save");
  for (const Player& record : list) data += record.ToSaveString();
  store_.SetString(KEY_DATA, data);
}

std::vector<Player> PlayerUtils::Load(eng::Log& log) {
  const bool present = store_.HasKey(KEY_DATA);
  const std::string text = store_.GetString(KEY_DATA);
  dataSplit = SplitAtCommas(text);

  std::vector<Player> list;
  list.reserve(kLevels);
  int recovered = 0;
  int firstBad = 0;  // level of the first record with a malformed field
  std::string badField;
  const std::size_t fieldsNeeded = static_cast<std::size_t>(kLevels) * 4;
  // "a,b," splits into three fields; the empty one after the last comma is not data.
  const std::size_t fieldsPresent = text.empty() ? 0 : dataSplit.size() - (text.back() == ',' ? 1 : 0);

  for (int i = 0; i < kLevels; ++i) {
    const int level = i + 1;
    const std::size_t at = static_cast<std::size_t>(i) * 4;
    p = Player{};
    p.Level = level;
    p.Name = std::to_string(level);
    if (at + 4 > fieldsPresent) {
      list.push_back(DefaultRecord(level));
      continue;
    }
    const std::optional<bool> locked = ReadBool(dataSplit[at]);
    const std::optional<int> stars = ReadInt(dataSplit[at + 1]);
    const std::optional<int> score = ReadInt(dataSplit[at + 2]);
    const std::optional<int> background = ReadInt(dataSplit[at + 3]);
    if (!locked || !stars || !score || !background) {
      if (firstBad == 0) {
        firstBad = level;
        const std::size_t bad = !locked ? at : !stars ? at + 1 : !score ? at + 2 : at + 3;
        badField = dataSplit[bad];
      }
      list.push_back(DefaultRecord(level));
      continue;
    }
    p.Locked = *locked;
    p.Stars = *stars;
    p.HightScore = *score;
    p.Background = *background;
    list.push_back(p);
    ++recovered;
  }

  if (recovered == kLevels) return list;

  std::string why;
  if (!present) {
    why = "key absent";
  } else if (fieldsPresent < fieldsNeeded) {
    why = std::to_string(fieldsPresent) + " of " + std::to_string(fieldsNeeded) + " fields present";
  }
  if (firstBad != 0) {
    if (!why.empty()) why += ", ";
    why += "malformed field \"" + Printable(badField) + "\" in record " + std::to_string(firstBad);
  }
  std::string line = "progress \"" + KEY_DATA + "\" unreadable (" + why + "): recovered " +
                     std::to_string(recovered) + " of " + std::to_string(kLevels) +
                     " records, the rest reset to defaults";
  if (present) {
    const std::string backupKey = KEY_DATA + ".damaged";
    store_.SetString(backupKey, text);
    line += "; original kept under \"" + backupKey + "\"";
  }
  log.Line(line);

  std::string repaired;
  for (const Player& record : list) repaired += record.ToSaveString();
  store_.SetString(KEY_DATA, repaired);
  return list;
}
