// Reads of stored player choices that a hand-edited or damaged store must not
// turn into a crash or a wrong screen. Each gives the reader's fallback for a
// missing value silently, and for a value of the wrong kind with one log line
// naming the key.
#pragma once

#include <optional>
#include <string_view>

#include "platform/settings_store.h"

namespace plat {

// Consent choices, stored by the consent scene: 1 on, anything else off.
inline constexpr std::string_view KEY_CONSENT_ADS = "CONSENT_ADS";
inline constexpr std::string_view KEY_CONSENT_NOTIFICATIONS = "CONSENT_NOTIFICATIONS";
inline constexpr std::string_view KEY_CONSENT_ANALYTICS = "CONSENT_ANALYTICS";

// An integer, or `fallback` when absent or not an integer.
int ReadIntOr(const SettingsStore& store, std::string_view key, int fallback);

// A "shown once" mark ("PRIVACY"): any integer other than 0 counts as shown.
bool ReadShownMark(const SettingsStore& store, std::string_view key);

// A consent choice: on only when stored as the integer 1.
bool ReadConsentChoice(const SettingsStore& store, std::string_view key);

// A remembered position ("LASTPOS", "LASTPOSX"): none when absent, not a
// number, NaN or infinite.
std::optional<float> ReadFinitePosition(const SettingsStore& store, std::string_view key);

}  // namespace plat
