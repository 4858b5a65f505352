// Where the player's consent choices are kept: three marks of the key table,
// 1 for on. Anything else under a key (absent, 0, a text, another number)
// reads as off; a damaged value with one log line naming the key.
#pragma once

#include "platform/consent.h"

namespace plat {
class SettingsStore;
}

plat::Consent ReadConsent(const plat::SettingsStore& settings);
void StoreConsent(plat::SettingsStore& settings, const plat::Consent& consent);
