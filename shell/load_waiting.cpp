#include "shell/load_waiting.h"

#include <string>

#include "core/stored_keys.h"
#include "engine/engine.h"
#include "engine/field_visitor.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"
#include "shell/scene_names.h"

void LoadWaiting::Start() {
  if (loadbar) loadbar->fillAmount = 0;
  StartTask(StartUp());
}

void LoadWaiting::Describe(eng::FieldVisitor& out) const {
  out.Field("loadbar.fillAmount", loadbar ? loadbar->fillAmount : 0.0f);
}

eng::Task LoadWaiting::StartUp() {
  for (int i = 0; i < kFrames; ++i) {
    // 0.01 a frame, counted rather than summed so that the bar ends full.
    if (loadbar) loadbar->fillAmount = static_cast<float>(i + 1) / kFrames;
    co_await eng::EndOfFrame{};
  }
  auto* store = engine().FindService<plat::SettingsStore>();
  // A text or a damaged value under the mark shows the consent again (the
  // reader logs it); any other integer than 0 means it was shown.
  if (store && plat::ReadMark(*store, KEY_PRIVACY)) {
    engine().LoadScene(std::string(kHomeScene));
  } else {
    if (store) plat::WriteMark(*store, KEY_PRIVACY, true);
    engine().LoadScene(std::string(kPrivacyScene));
  }
}
