#include "progress/player_utils.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <limits>
#include <optional>
#include <system_error>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"
#include "engine/text_parse.h"
#include "platform/settings_store_keys.h"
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

// The whole field must be the number, not just start with one ("12abc"). A
// number past the field's range is pulled to its nearest end, so the map can
// index star pictures and backgrounds with what it reads.
std::optional<int> ReadInt(std::string_view s, int lo, int hi, bool& clamped) {
  std::string_view digits = s;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '+' || negative)) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  long long value = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    value = negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
  } else if (negative) {
    value = -value;
  }
  const long long kept = std::clamp<long long>(value, lo, hi);
  if (kept != value) clamped = true;
  return static_cast<int>(kept);
}

Player DefaultRecord(int level) {
  Player d;
  d.Level = level;
  d.Name = std::to_string(level);
  d.Locked = level != 1;
  d.Background = BackgroundFor(level);
  return d;
}

// Only the fields Load reads are split off, so a text of any length costs
// memory for 2000 records. Returns how many fields the text holds, counting
// up to `limit` (a last field without its comma counts when not empty).
std::size_t SplitFields(std::string_view text, std::size_t limit, std::vector<std::string>& fields) {
  fields.clear();
  std::size_t start = 0;
  while (fields.size() < limit) {
    const std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      if (start < text.size()) fields.emplace_back(text.substr(start));
      break;
    }
    fields.emplace_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return fields.size();
}

// Damaged copies of a progress text keep its head: everything Load could ever
// read is within the first 2000 records, a small part of this.
constexpr std::size_t kMaxDamagedCopy = std::size_t{1} << 20;

constexpr int kMaxStars = 3;
constexpr int kMaxBackground = 3;

}  // namespace

PlayerUtils::PlayerUtils(plat::SettingsStore& store, const WorldProfile& world)
    : KEY_DATA(world.KEY_DATA), store_(store) {}

void PlayerUtils::Save(const std::vector<Player>& list) {
  assert(data.empty() && "PlayerUtils::Save: make a new PlayerUtils for every save");
  for (const Player& record : list) data += record.ToSaveString();
  plat::WriteText(store_, KEY_DATA, data);
}

bool PlayerUtils::ReadsAsProgress(std::string_view text) {
  std::vector<std::string> fields;
  if (SplitFields(text, 4, fields) < 4) return false;
  bool clamped = false;
  return ReadBool(fields[0]) && ReadInt(fields[1], 0, kMaxStars, clamped) &&
         ReadInt(fields[2], 0, std::numeric_limits<int>::max(), clamped) &&
         ReadInt(fields[3], 0, kMaxBackground, clamped);
}

std::vector<Player> PlayerUtils::Load(eng::Log& log) {
  const bool present = plat::IsStored(store_, KEY_DATA);
  const std::string* stored = plat::FindText(store_, KEY_DATA);
  const std::string_view text = stored ? std::string_view(*stored) : std::string_view();
  const std::size_t fieldsNeeded = static_cast<std::size_t>(kLevels) * 4;
  const std::size_t fieldsPresent = SplitFields(text, fieldsNeeded, dataSplit);

  std::vector<Player> list;
  list.reserve(kLevels);
  int recovered = 0;
  int firstBad = 0;  // level of the first record with a malformed field
  std::string badField;
  int clampedRecords = 0;
  int firstClamped = 0;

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
    bool clamped = false;
    const std::optional<bool> locked = ReadBool(dataSplit[at]);
    const std::optional<int> stars = ReadInt(dataSplit[at + 1], 0, kMaxStars, clamped);
    const std::optional<int> score = ReadInt(dataSplit[at + 2], 0, std::numeric_limits<int>::max(), clamped);
    const std::optional<int> background = ReadInt(dataSplit[at + 3], 0, kMaxBackground, clamped);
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
    if (clamped) {
      ++clampedRecords;
      if (firstClamped == 0) firstClamped = level;
    }
  }

  if (recovered == kLevels && clampedRecords == 0) return list;

  std::string line;
  if (recovered == kLevels) {
    line = "progress \"" + std::string(KEY_DATA.name) + "\" has " + std::to_string(clampedRecords) + " record" +
           (clampedRecords == 1 ? "" : "s") + " out of range (first: level " + std::to_string(firstClamped) +
           "): clamped to 0-3 stars, scores from 0, backgrounds 0-3";
  } else {
    std::string why;
    if (!present) {
      why = "key absent";
    } else if (!stored) {
      why = "not a text";
    } else if (fieldsPresent < fieldsNeeded) {
      why = std::to_string(fieldsPresent) + " of " + std::to_string(fieldsNeeded) + " fields present";
    }
    if (firstBad != 0) {
      if (!why.empty()) why += ", ";
      why += "malformed field " + eng::Quoted(badField, 24) + " in record " + std::to_string(firstBad);
    }
    line = "progress \"" + std::string(KEY_DATA.name) + "\" unreadable (" + why + "): recovered " +
           std::to_string(recovered) + " of " + std::to_string(kLevels) + " records, the rest reset to defaults";
    if (clampedRecords > 0) line += ", " + std::to_string(clampedRecords) + " clamped into range";
  }
  if (present) {
    const std::string original =
        stored ? std::string(text.substr(0, kMaxDamagedCopy)) : store_.ValueText(KEY_DATA.name);
    store_.KeepDamagedCopy(KEY_DATA.name, original);
    line += "; original kept under \"" + plat::SettingsStore::DamagedKey(KEY_DATA.name, 0) + "\"";
    if (stored && text.size() > kMaxDamagedCopy) line += " (its first " + std::to_string(kMaxDamagedCopy) + " bytes)";
  }
  log.Line(line);

  std::string repaired;
  for (const Player& record : list) repaired += record.ToSaveString();
  plat::WriteText(store_, KEY_DATA, repaired);
  return list;
}
