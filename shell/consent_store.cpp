/*
 * Maps the three consent choices to separate marks in the settings store and back, using the same
 * keys in both directions.
 */
#include "shell/consent_store.h"

#include "core/stored_keys.h"
#include "platform/settings_store_keys.h"

plat::Consent ReadConsent(const plat::SettingsStore& settings) {
  // Filled by position: this order must match the fields of plat::Consent, as swapped bools would
  // still compile.
  return {plat::ReadMark(settings, KEY_CONSENT_ADS), plat::ReadMark(settings, KEY_CONSENT_NOTIFICATIONS),
          plat::ReadMark(settings, KEY_CONSENT_ANALYTICS)};
}

void StoreConsent(plat::SettingsStore& settings, const plat::Consent& consent) {
  plat::WriteMark(settings, KEY_CONSENT_ADS, consent.ads);
  plat::WriteMark(settings, KEY_CONSENT_NOTIFICATIONS, consent.notifications);
  plat::WriteMark(settings, KEY_CONSENT_ANALYTICS, consent.analytics);
}
