#include "engine/log.h"

#include <cstdio>
#include <mutex>

namespace eng {
namespace {
std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
// Worker threads (sound synthesis) may log too.
std::mutex& Guard() {
  static std::mutex guard;
  return guard;
}
bool& Echo() {
  static bool echo = true;
  return echo;
}
}  // namespace

void LogLine(std::string_view line) {
  const std::lock_guard lock(Guard());
  Lines().emplace_back(line);
  if (Echo()) std::fprintf(stderr, "facet: %.*s\n", static_cast<int>(line.size()), line.data());
}

const std::vector<std::string>& LogLines() { return Lines(); }
void ClearLog() {
  const std::lock_guard lock(Guard());
  Lines().clear();
}
void SetLogEcho(bool echo) { Echo() = echo; }

}  // namespace eng
