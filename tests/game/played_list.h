// A world's progress as a player left it, for the progress store's tests:
// every record differs from its default, so a record that was reset can be
// told from one that was kept.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/records.h"
#include "progress/player_utils.h"
#include "progress/progress_text.h"

namespace progress_test {

inline std::vector<Player> PlayedList() {
  std::vector<Player> list;
  for (int n = 1; n <= PlayerUtils::kLevels; ++n) {
    Player p;
    p.Level = n;
    p.Name = std::to_string(n);
    p.Locked = n > 37;
    p.Stars = n <= 37 ? 1 + n % 3 : 0;
    p.HightScore = n <= 37 ? n * 1234 : 0;
    p.Background = (BackgroundFor(n) + 1) % 4;
    list.push_back(p);
  }
  return list;
}

inline std::size_t CountCommas(const std::string& s) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), ','));
}

}  // namespace progress_test
