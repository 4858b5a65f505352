#include "progress/progress_prep.h"

#include <string>

#include "progress/progress_text.h"

void PrepareProgressStore(plat::SettingsStore& store, const WorldProfile& world) {
  if (store.GetInt(world.KEY_FRISTTIME, 0) == 0) {
    store.SetString(world.KEY_DATA, DefaultProgressText());
    store.SetInt(world.KEY_FRISTTIME, 1);
    // Either world's first opening asks for a rating anew.
    store.SetInt("RATED", 0);
    return;
  }
  // A Save writes 2000 records, always shorter than the seed; padding with
  // locked records keeps every text at 2000 records or more.
  std::string text = store.GetString(world.KEY_DATA);
  if (text.size() < DefaultProgressText().size()) {
    text += ExtensionProgressText();
    store.SetString(world.KEY_DATA, text);
    store.SetInt(world.KEY_FRISTTIME, 1);
  }
}
