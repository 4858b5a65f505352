// Strict text parsing for the game's own file formats and command lines.
// A number must be the whole text: no spaces, no sign other than '-', no
// locale (std::from_chars); on failure `out` is left as it was. Words are
// split at spaces, tabs, carriage returns, vertical tabs and form feeds.
#pragma once

#include <charconv>
#include <string_view>
#include <system_error>
#include <vector>

namespace eng {

template <class T>
bool ParseWhole(std::string_view text, T& out) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return false;
  out = value;
  return true;
}

inline bool IsWordSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

inline std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsWordSpace(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsWordSpace(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

}  // namespace eng
