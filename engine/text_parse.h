// Strict text parsing for the game's own file formats and command lines.
// A number must be the whole text: no spaces, no sign other than '-', no
// locale (eng::FromChars); on failure `out` is left as it was. Words are
// split at spaces, tabs, carriage returns, vertical tabs and form feeds.
// Quoted() is how outside text enters a message: escaped and cut short.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/compat/charconv.h"

namespace eng {

template <class T>
bool ParseWhole(std::string_view text, T& out) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = eng::FromChars(text.data(), end, value);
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

// `text` in double quotes for a log line or an error message: control bytes,
// bytes outside ASCII, the quote and the backslash are written as escapes, so
// a file cannot send terminal sequences through our messages; past `maxChars`
// input characters the text is cut and the full length given.
inline std::string Quoted(std::string_view text, std::size_t maxChars = 40) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  const std::size_t shown = text.size() < maxChars ? text.size() : maxChars;
  for (std::size_t i = 0; i < shown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace eng
