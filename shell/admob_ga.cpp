/*
 * Starts the advertising runtime at most once, handing it the player's stored consent first.
 */
#include "shell/admob_ga.h"

#include "engine/engine.h"
#include "engine/field_visitor.h"
#include "platform/advertising.h"
#include "platform/settings_store.h"
#include "shell/consent_store.h"
#include "shell/persistence.h"

void AdmobGA::Awake() {
  // A copy that fails to take the run's slot stops here, before touching the advertising service.
  if (!shell::Persist(load.slot(engine()), this)) return;
  auto* ads = engine().FindService<plat::Advertising>();
  if (!ads || ads->IsInitialized()) return;
  // A network never starts without the player's choices.
  plat::Consent consent;  // all off without a store
  if (const auto* store = engine().FindService<plat::SettingsStore>()) consent = ReadConsent(*store);
  // Consent must be set before Initialize.
  ads->SetConsent(consent);
  ads->Initialize();
}

void AdmobGA::Describe(eng::FieldVisitor& out) const { out.Field("NumberLevelPerShowRate", NumberLevelPerShowRate); }
