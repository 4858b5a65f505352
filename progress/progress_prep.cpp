#include "progress/progress_prep.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/log.h"
#include "progress/player_utils.h"
#include "progress/progress_text.h"

namespace {

std::string Q(std::string_view key) { return "\"" + std::string(key) + "\""; }

std::string_view MarkState(const plat::StoredValue<int>& mark) {
  switch (mark.status) {
    case plat::ReadStatus::Absent: return "absent";
    case plat::ReadStatus::WrongType: return "not an integer";
    case plat::ReadStatus::Ok: break;
  }
  return "0";
}

// The length of the text's complete records: up to and with its last 4n-th
// comma. A text cut inside a record would shift every later field by the
// fields it lost once more records are appended.
std::size_t CompleteRecordsLength(std::string_view text) {
  std::size_t commas = 0, end = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ',') continue;
    if (++commas % 4 == 0) end = i + 1;
  }
  return end;
}

}  // namespace

void PrepareProgressStore(plat::SettingsStore& store, const WorldProfile& world, eng::Log& log) {
  const std::string_view markKey = world.KEY_FRISTTIME;
  const std::string_view dataKey = world.KEY_DATA;
  const plat::StoredValue<int> mark = store.ReadInt(markKey);
  const std::string* stored = store.FindString(dataKey);

  if (!mark.ok() || mark.value == 0) {
    // A progress text that reads is never replaced by defaults: a mark that
    // got lost (or was never written, by an older build) is mended instead,
    // and this is no first opening.
    if (stored && PlayerUtils::ReadsAsProgress(*stored)) {
      log.Line("first-run mark " + Q(markKey) + " is " + std::string(MarkState(mark)) + " but " + Q(dataKey) +
               " holds progress: mark repaired, progress kept");
      store.SetInt(markKey, 1);
    } else {
      if (store.HasKey(dataKey)) {
        store.KeepDamagedCopy(dataKey, store.ValueText(dataKey));
        log.Line("first-run mark " + Q(markKey) + " is " + std::string(MarkState(mark)) + " and " + Q(dataKey) +
                 " holds no readable progress: world seeded, the old value kept under " +
                 Q(plat::SettingsStore::DamagedKey(dataKey, 0)));
      }
      store.SetString(dataKey, DefaultProgressText());
      store.SetInt(markKey, 1);
      // Either world's first opening asks for a rating anew.
      store.SetInt("RATED", 0);
      return;
    }
    stored = store.FindString(dataKey);
  }

  // A Save writes 2000 records, always shorter than the seed; padding with
  // locked records keeps every text at 2000 records or more.
  if (stored && stored->size() >= DefaultProgressText().size()) return;

  std::string text = stored ? *stored : std::string();
  const std::size_t complete = CompleteRecordsLength(text);
  if (complete == 0) {
    // Nothing to extend: the extension alone would lock level 1 too.
    const bool present = store.HasKey(dataKey);
    const std::string was = !present ? "absent" : !stored ? "not a text" : text.empty() ? "empty" : "cut inside its first record";
    std::string line = "progress " + Q(dataKey) + " is " + was + " although " + Q(markKey) +
                       " is set: rebuilt from the default progress";
    if (present && !(stored && text.empty())) {
      store.KeepDamagedCopy(dataKey, store.ValueText(dataKey));
      line += ", the old value kept under " + Q(plat::SettingsStore::DamagedKey(dataKey, 0));
    }
    log.Line(line);
    store.SetString(dataKey, DefaultProgressText());
    store.SetInt(markKey, 1);
    return;
  }
  if (complete < text.size()) {
    store.KeepDamagedCopy(dataKey, text);
    log.Line("progress " + Q(dataKey) + " ends inside a record: cut back to its " +
             std::to_string(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(complete), ',') / 4) +
             " complete records, the cut text kept under " + Q(plat::SettingsStore::DamagedKey(dataKey, 0)));
    text.resize(complete);
  }
  text += ExtensionProgressText();
  store.SetString(dataKey, text);
  store.SetInt(markKey, 1);
}
