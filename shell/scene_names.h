// The names of the menu scenes, written once (the worlds' map and play
// scenes are in the world profiles).
#pragma once

#include <string_view>

inline constexpr std::string_view kHomeScene = "HomeScene";
inline constexpr std::string_view kPrivacyScene = "PrivacyDemo";
