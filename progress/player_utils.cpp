#include "progress/player_utils.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"
#include "engine/text_parse.h"
#include "platform/settings_store_keys.h"
#include "progress/progress_text.h"

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has. The
  // casts are needed because tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// "True" and "TRUE" are accepted; anything else, "1" included, makes the field malformed.
std::optional<bool> ReadBool(std::string_view s) {
  if (EqualsIgnoreCase(s, "true")) return true;
  if (EqualsIgnoreCase(s, "false")) return false;
  return std::nullopt;
}

// The whole field must be the number, not just start with one ("12abc"). A
// number past the field's range is pulled to its nearest end, so the map can
// index star pictures and backgrounds with what it reads.
std::optional<int> ReadInt(std::string_view s, int lo, int hi, bool& clamped) {
  const bool negative = !s.empty() && s.front() == '-';
  const std::size_t first = !s.empty() && (s.front() == '+' || negative) ? 1 : 0;
  if (first == s.size()) return std::nullopt;
  // Digits past any int's size only make the number larger: counting stops there.
  constexpr long long kBeyondAnyInt = 1'000'000'000'000LL;
  long long value = 0;
  for (std::size_t i = first; i < s.size(); ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return std::nullopt;
    if (value < kBeyondAnyInt) value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  const long long kept = std::clamp<long long>(value, lo, hi);
  if (kept != value) clamped = true;
  return static_cast<int>(kept);
}

Player DefaultRecord(int level) {
  Player d;
  d.Level = level;
  d.Name = std::to_string(level);
  // Level 1 alone starts unlocked, so a reset game still has a level to play.
  d.Locked = level != 1;
  d.Background = BackgroundFor(level);
  return d;
}

// Only the fields Load reads are split off, so a text of any length costs
// memory for 2000 records. Returns how many fields the text holds, counting
// up to `limit` (a last field without its comma counts when not empty).
// The fields are views of `text`.
std::size_t SplitFields(std::string_view text, std::size_t limit, std::vector<std::string_view>& fields) {
  fields.clear();
  fields.reserve(std::min(limit, text.size() + 1));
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
  std::vector<std::string_view> fields;
  if (SplitFields(text, 4, fields) < 4) return false;
  bool clamped = false;
  return ReadBool(fields[0]) && ReadInt(fields[1], 0, kMaxStars, clamped) &&
         ReadInt(fields[2], 0, std::numeric_limits<int>::max(), clamped) &&
         ReadInt(fields[3], 0, kMaxBackground, clamped);
}

namespace {

// How far past a damaged record the next one is looked for.
constexpr std::size_t kResyncWindow = 16;

// The stored fields of a record; a Player's name and level are not stored.
struct StoredRecord {
  bool Locked = false;
  int Stars = 0;
  int HightScore = 0;
  int Background = 0;
};

struct ReadRecord {
  std::optional<StoredRecord> record;  // none when damaged
  bool clamped = false;
  std::size_t badField = 0;      // the field that spoilt it
};

// Four fields from `at` that read as a record and are not followed by a
// number: a record whose fields merely parse but are followed by a number is
// out of step (a comma was added inside it) and reads as damaged.
bool RecordAt(const std::vector<std::string_view>& f, std::size_t at, ReadRecord& out) {
  if (at + 4 > f.size()) return false;
  bool clamped = false;
  const std::optional<bool> locked = ReadBool(f[at]);
  const std::optional<int> stars = ReadInt(f[at + 1], 0, kMaxStars, clamped);
  const std::optional<int> score = ReadInt(f[at + 2], 0, std::numeric_limits<int>::max(), clamped);
  const std::optional<int> background = ReadInt(f[at + 3], 0, kMaxBackground, clamped);
  out.badField = !locked ? at : !stars ? at + 1 : !score ? at + 2 : at + 3;
  if (!locked || !stars || !score || !background) return false;
  bool unused = false;
  if (at + 4 < f.size() && ReadInt(f[at + 4], 0, 0, unused)) {
    out.badField = at + 4;
    return false;
  }
  out.record = StoredRecord{*locked, *stars, *score, *background};
  out.clamped = clamped;
  return true;
}

// Reads 2000 records, resynchronising after a damaged one at the next record
// that reads: a lost or added comma costs the record it hit (and at most its
// neighbour), not every record after it.
std::vector<ReadRecord> ReadRecords(const std::vector<std::string_view>& f, int levels) {
  std::vector<ReadRecord> out(static_cast<std::size_t>(levels));
  std::size_t at = 0;
  for (int i = 0; i < levels;) {
    ReadRecord& r = out[static_cast<std::size_t>(i)];
    if (RecordAt(f, at, r)) {
      at += 4;
      ++i;
      continue;
    }
    if (at + 4 > f.size()) {  // the text ends: the rest are missing
      r.badField = f.size();
      ++i;
      at += 4;
      continue;
    }
    std::size_t next = at + 1;
    ReadRecord probe;
    while (next <= at + kResyncWindow && !RecordAt(f, next, probe)) ++next;
    if (next > at + kResyncWindow) next = at + 4;
    // Fields between here and the next good record, as whole records (3 or 5 fields are one).
    const std::size_t lost = std::max<std::size_t>(1, (next - at + 2) / 4);
    for (std::size_t k = 1; k < lost && i + static_cast<int>(k) < levels; ++k)
      out[static_cast<std::size_t>(i) + k].badField = r.badField;
    i += static_cast<int>(lost);
    at = next;
  }
  return out;
}

std::vector<std::string_view> SplitForRead(std::string_view text) {
  std::vector<std::string_view> fields;
  SplitFields(text, PlayerUtils::kFieldsRead, fields);
  return fields;
}

bool InRange(const ReadRecord& r) { return r.record && !r.clamped; }

}  // namespace

std::vector<Player> PlayerUtils::Load(eng::Log& log) {
  const bool present = plat::IsStored(store_, KEY_DATA);
  const std::string* stored = plat::FindText(store_, KEY_DATA);
  std::optional<std::string> salvaged;
  if (!stored) salvaged = store_.SalvagedText(KEY_DATA.name);
  const std::string_view text =
      stored ? std::string_view(*stored) : salvaged ? std::string_view(*salvaged) : std::string_view();
  const std::size_t fieldsNeeded = static_cast<std::size_t>(kLevels) * 4;
  // The fields are kept as views of a copy of the part of the text they come
  // from: the repair below replaces the stored text.
  dataSplit = SplitForRead(text);
  loaded_.assign(text.substr(0, dataSplit.empty() ? 0 : dataSplit.back().data() + dataSplit.back().size() - text.data()));
  for (std::string_view& field : dataSplit)
    field = std::string_view(loaded_).substr(static_cast<std::size_t>(field.data() - text.data()), field.size());
  const std::vector<std::string_view>& fields = dataSplit;
  const std::size_t fieldsPresent = fields.size();
  const std::vector<ReadRecord> read = ReadRecords(fields, kLevels);

  // From a damaged store a record stands only if it reads in range; the
  // backup (one save behind) is asked for the others before the defaults.
  const bool storeDamaged = store_.Damaged();
  std::vector<ReadRecord> backup;
  auto needsBackup = [&](const ReadRecord& r) { return !r.record || (storeDamaged && !InRange(r)); };
  if (std::any_of(read.begin(), read.end(), needsBackup))
    if (const std::string* b = store_.BackupString(KEY_DATA.name)) backup = ReadRecords(SplitForRead(*b), kLevels);

  std::vector<Player> list;
  list.reserve(kLevels);
  int recovered = 0;
  int restored = 0;
  int firstBad = 0;  // level of the first record with a malformed field
  std::string badField;
  int clampedRecords = 0;
  int firstClamped = 0;

  for (int i = 0; i < kLevels; ++i) {
    const int level = i + 1;
    const ReadRecord& r = read[static_cast<std::size_t>(i)];
    p = Player{};
    p.Level = level;
    p.Name = std::to_string(level);
    const bool damaged = needsBackup(r);
    if (!r.record && r.badField < fieldsPresent && firstBad == 0) {
      firstBad = level;
      badField = fields[r.badField];
    }
    const ReadRecord* use = damaged ? nullptr : &r;
    if (damaged && !backup.empty() && InRange(backup[static_cast<std::size_t>(i)])) {
      use = &backup[static_cast<std::size_t>(i)];
      ++restored;
    }
    if (!use && r.record) use = &r;  // out of range and no backup: clamped
    if (!use) {
      list.push_back(DefaultRecord(level));
      continue;
    }
    p.Locked = use->record->Locked;
    p.Stars = use->record->Stars;
    p.HightScore = use->record->HightScore;
    p.Background = use->record->Background;
    list.push_back(p);
    if (use == &r) ++recovered;
    if (use->clamped) {
      ++clampedRecords;
      if (firstClamped == 0) firstClamped = level;
    }
  }

  if (recovered == kLevels && clampedRecords == 0 && !salvaged) return list;

  std::string line;
  if (recovered == kLevels && !salvaged) {
    line = "progress \"" + std::string(KEY_DATA.name) + "\" has " + std::to_string(clampedRecords) + " record" +
           (clampedRecords == 1 ? "" : "s") + " out of range (first: level " + std::to_string(firstClamped) +
           "): clamped to 0-3 stars, scores from 0, backgrounds 0-3";
  } else {
    std::string why;
    if (salvaged) {
      why = "its line in the store is damaged";
    } else if (!present) {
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
    if (why.empty()) why = "the store's check failed";
    line = "progress \"" + std::string(KEY_DATA.name) + "\" unreadable (" + why + "): recovered " +
           std::to_string(recovered) + " of " + std::to_string(kLevels) + " records";
    if (restored > 0) line += ", restored " + std::to_string(restored) + " from the backup";
    line += recovered + restored == kLevels ? ", none reset" : ", the rest reset to defaults";
    if (clampedRecords > 0) line += ", " + std::to_string(clampedRecords) + " clamped into range";
  }
  if (present || salvaged) {
    const std::string original = stored ? std::string(text.substr(0, kMaxDamagedCopy))
                                 : salvaged ? salvaged->substr(0, kMaxDamagedCopy)
                                            : store_.ValueText(KEY_DATA.name);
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
