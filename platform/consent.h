// The player's consent choices and where they are kept. Each choice is off
// until the player turns it on; the store holds 1 for on, and anything else
// under a key (absent, 0, a text, another number) reads as off.
#pragma once

#include <string_view>

namespace plat {

class SettingsStore;

struct Consent {
  bool ads = false;            // personalised advertising
  bool notifications = false;  // notifications
  bool analytics = false;      // usage analytics
  bool operator==(const Consent&) const = default;
};

constexpr std::string_view KEY_CONSENT_ADS = "CONSENT_ADS";
constexpr std::string_view KEY_CONSENT_NOTIFICATIONS = "CONSENT_NOTIFICATIONS";
constexpr std::string_view KEY_CONSENT_ANALYTICS = "CONSENT_ANALYTICS";

Consent ReadConsent(const SettingsStore& settings);
void StoreConsent(SettingsStore& settings, const Consent& consent);

}  // namespace plat
