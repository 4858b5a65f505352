// The player's consent choices and where they are kept. Each choice is off
// until the player turns it on; the store holds 1 for on, and anything else
// under a key (absent, 0, a text, another number) reads as off.
#pragma once

#include "platform/settings_store_keys.h"

namespace plat {

class SettingsStore;

struct Consent {
  bool ads = false;            // personalised advertising
  bool notifications = false;  // notifications
  bool analytics = false;      // usage analytics
  bool operator==(const Consent&) const = default;
};

// A value of the wrong kind reads as off, with one log line naming the key.
Consent ReadConsent(const SettingsStore& settings);
void StoreConsent(SettingsStore& settings, const Consent& consent);

}  // namespace plat
