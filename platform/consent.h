// The player's consent choices, as the advertising service takes them. Each
// choice is off until the player turns it on; where they are kept is the
// game's (shell/consent_store.h).
#pragma once

namespace plat {

struct Consent {
  bool ads = false;            // personalised advertising
  bool notifications = false;  // notifications
  bool analytics = false;      // usage analytics
  bool operator==(const Consent&) const = default;
};

}  // namespace plat
