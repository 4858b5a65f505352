/*
 * Carries the three consent flags between a Consent value and integer entries of the settings
 * store, one key per flag.
 */
#include "platform/consent.h"

#include "platform/settings_store.h"

namespace plat {

Consent ReadConsent(const SettingsStore& settings) {
  return {ReadConsentChoice(settings, KEY_CONSENT_ADS), ReadConsentChoice(settings, KEY_CONSENT_NOTIFICATIONS),
          ReadConsentChoice(settings, KEY_CONSENT_ANALYTICS)};
}

void StoreConsent(SettingsStore& settings, const Consent& consent) {
  // Each SetInt saves the whole store unless the caller holds a SettingsStore::Batch.
  settings.SetInt(KEY_CONSENT_ADS, consent.ads ? 1 : 0);
  settings.SetInt(KEY_CONSENT_NOTIFICATIONS, consent.notifications ? 1 : 0);
  settings.SetInt(KEY_CONSENT_ANALYTICS, consent.analytics ? 1 : 0);
}

}  // namespace plat
