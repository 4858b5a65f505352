#include "platform/consent.h"

#include "platform/settings_store.h"

namespace plat {
namespace {

bool On(const SettingsStore& settings, std::string_view key) { return settings.GetInt(key, 0) == 1; }

}  // namespace

Consent ReadConsent(const SettingsStore& settings) {
  return {On(settings, KEY_CONSENT_ADS), On(settings, KEY_CONSENT_NOTIFICATIONS), On(settings, KEY_CONSENT_ANALYTICS)};
}

void StoreConsent(SettingsStore& settings, const Consent& consent) {
  settings.SetInt(KEY_CONSENT_ADS, consent.ads ? 1 : 0);
  settings.SetInt(KEY_CONSENT_NOTIFICATIONS, consent.notifications ? 1 : 0);
  settings.SetInt(KEY_CONSENT_ANALYTICS, consent.analytics ? 1 : 0);
}

}  // namespace plat
