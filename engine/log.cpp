#include "engine/log.h"

#include <cstdio>

namespace eng {
namespace {
std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
bool& Echo() {
  static bool echo = true;
  return echo;
}
}  // namespace

void LogLine(std::string_view line) {
  Lines().emplace_back(line);
  if (Echo()) std::fprintf(stderr, "facet: %.*s\n", static_cast<int>(line.size()), line.data());
}

const std::vector<std::string>& LogLines() { return Lines(); }
void ClearLog() { Lines().clear(); }
void SetLogEcho(bool echo) { Echo() = echo; }

}  // namespace eng
