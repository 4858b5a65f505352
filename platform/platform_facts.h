// What the platform the game runs on lets it offer and say: the app that
// starts the game fills these in (GameServices::platform); the defaults are
// the desktop's.
#pragma once

#include <string>

namespace plat {

struct PlatformFacts {
  // The home screen offers to quit. A web page has its own way out (the
  // browser's back), so there the button is hidden.
  bool canQuit = true;
  // Where the game plays, as the privacy text says it.
  std::string where = "on this computer";
};

}  // namespace plat
