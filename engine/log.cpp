/*
 * Appends, echoes and clears diagnostic lines under one mutex, so writers on different threads
 * take turns.
 */
#include "engine/log.h"

#include <cstdio>

namespace eng {

void Log::Line(std::string_view line) {
  const std::lock_guard lock(mutex_);
  lines_.emplace_back(line);
  if (echo_) std::fprintf(stderr, "facet: %.*s\n", static_cast<int>(line.size()), line.data());
}

void Log::Clear() {
  const std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace eng
