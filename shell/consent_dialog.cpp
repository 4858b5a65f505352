/*
 * Lets the player edit a working copy of the consent choices and commits it once. Start loads the
 * copy from the store, Toggle changes one entry and redraws, and nothing is written or passed on
 * until Confirm. After that `confirmed_` blocks further edits, so the copy cannot drift from what
 * was stored.
 */
#include "shell/consent_dialog.h"

#include <string>

#include "core/stored_keys.h"
#include "engine/engine.h"
#include "engine/field_visitor.h"
#include "platform/advertising.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"
#include "shell/consent_store.h"
#include "shell/scene_names.h"
#include "shell/sound_controller.h"

void ConsentDialog::Start() {
  // Without a store the choices keep their defaults, and the dialog still works.
  if (const auto* store = engine().FindService<plat::SettingsStore>()) choices_ = ReadConsent(*store);
  Show();
}

void ConsentDialog::Update() {
  // Leaving by the back key keeps the choices as they are shown.
  if (engine().input().backPressed) Confirm();
}

void ConsentDialog::Describe(eng::FieldVisitor& out) const {
  out.Field("ads", choices_.ads);
  out.Field("notifications", choices_.notifications);
  out.Field("analytics", choices_.analytics);
}

// Returns a reference so that Toggle can write through it and Show can read through it.
bool& ConsentDialog::At(Choice which) {
  switch (which) {
    case kAds:
      return choices_.ads;
    case kNotifications:
      return choices_.notifications;
    case kAnalytics:
      break;
  }
  return choices_.analytics;
}

void ConsentDialog::Toggle(Choice which) {
  if (confirmed_) return;
  At(which) = !At(which);
  if (SoundController* s = Sounds(engine())) s->Click();
  Show();
}

void ConsentDialog::Confirm() {
  // The button and the back key in one frame confirm once.
  if (confirmed_) return;
  // Set before any work, since Update may call again while the scene change is pending.
  confirmed_ = true;
  if (SoundController* s = Sounds(engine())) s->Click();
  if (auto* store = engine().FindService<plat::SettingsStore>()) {
    StoreConsent(*store, choices_);
    plat::WriteMark(*store, KEY_PRIVACY, true);
  }
  // Outside the store check, so advertising learns the choices even when they cannot be saved.
  if (auto* ads = engine().FindService<plat::Advertising>()) ads->SetConsent(choices_);
  engine().LoadScene(std::string(kHomeScene));
}

void ConsentDialog::Show() {
  for (int i = 0; i < 3; ++i) {
    // The loop index doubles as the Choice value, so the enum must stay 0 to 2 in the order of
    // Switch and State.
    const bool on = At(static_cast<Choice>(i));
    if (eng::UIImage* s = Switch[static_cast<size_t>(i)].get()) s->picture = on ? "ui_toggle_on" : "ui_toggle_off";
    if (eng::UIText* t = State[static_cast<size_t>(i)].get()) {
      t->text = on ? "ON" : "OFF";
      t->color = on ? eng::Color{0.55f, 0.95f, 0.62f, 1} : eng::Color{0.72f, 0.76f, 0.9f, 1};
    }
  }
}
