#include "progress/progress_prep.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/stored_keys.h"
#include "engine/log.h"
#include "platform/settings_store_keys.h"
#include "progress/player_utils.h"
#include "progress/progress_text.h"

namespace {

std::string Q(std::string_view key) {
  std::string quoted(1, '"');  // no `"\"" + std::string` temporary: GCC bug 105329's false -Wrestrict
  quoted += key;
  quoted += '"';
  return quoted;
}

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
  const eng::StoredKey& markKey = world.KEY_FRISTTIME;
  const eng::StoredKey& dataKey = world.KEY_DATA;
  const plat::StoredValue<int> mark = plat::ReadIntStatus(store, markKey);
  const std::string* stored = plat::FindText(store, dataKey);

  if (!mark.ok() || mark.value == 0) {
    // A progress text that reads is never replaced by defaults: a mark that
    // got lost (or was never written, by an older build) is mended instead,
    // and this is no first opening.
    if (stored && PlayerUtils::ReadsAsProgress(*stored)) {
      log.Line("first-run mark " + Q(markKey.name) + " is " + std::string(MarkState(mark)) + " but " + Q(dataKey.name) +
               " holds progress: mark repaired, progress kept");
      plat::WriteMark(store, markKey, true);
    } else {
      if (plat::IsStored(store, dataKey)) {
        store.KeepDamagedCopy(dataKey.name, store.ValueText(dataKey.name));
        log.Line("first-run mark " + Q(markKey.name) + " is " + std::string(MarkState(mark)) + " and " +
                 Q(dataKey.name) + " holds no readable progress: world seeded, the old value kept under " +
                 Q(plat::SettingsStore::DamagedKey(dataKey.name, 0)));
      }
      plat::WriteText(store, dataKey, DefaultProgressText());
      plat::WriteMark(store, markKey, true);
      // Either world's first opening asks for a rating anew.
      plat::WriteMark(store, KEY_RATED, false);
      return;
    }
    stored = plat::FindText(store, dataKey);
  }

  // A Save writes 2000 records, always shorter than the seed; padding with
  // locked records keeps every text at 2000 records or more.
  if (stored && stored->size() >= DefaultProgressText().size()) return;

  std::string text = stored ? *stored : std::string();
  const std::size_t complete = CompleteRecordsLength(text);
  if (complete == 0) {
    // Nothing to extend: the extension alone would lock level 1 too.
    const bool present = plat::IsStored(store, dataKey);
    const std::string was = !present ? "absent" : !stored ? "not a text" : text.empty() ? "empty" : "cut inside its first record";
    std::string line = "progress " + Q(dataKey.name) + " is " + was + " although " + Q(markKey.name) +
                       " is set: rebuilt from the default progress";
    if (present && !(stored && text.empty())) {
      store.KeepDamagedCopy(dataKey.name, store.ValueText(dataKey.name));
      line += ", the old value kept under " + Q(plat::SettingsStore::DamagedKey(dataKey.name, 0));
    }
    log.Line(line);
    plat::WriteText(store, dataKey, DefaultProgressText());
    plat::WriteMark(store, markKey, true);
    return;
  }
  if (complete < text.size()) {
    store.KeepDamagedCopy(dataKey.name, text);
    log.Line("progress " + Q(dataKey.name) + " ends inside a record: cut back to its " +
             std::to_string(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(complete), ',') / 4) +
             " complete records, the cut text kept under " + Q(plat::SettingsStore::DamagedKey(dataKey.name, 0)));
    text.resize(complete);
  }
  text += ExtensionProgressText();
  plat::WriteText(store, dataKey, text);
  plat::WriteMark(store, markKey, true);
}
