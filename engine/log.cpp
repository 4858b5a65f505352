#include "engine/log.h"

#include <cstdio>

namespace eng {

void Log::Line(std::string_view line) {
  lines_.emplace_back(line);
  if (echo_) std::fprintf(stderr, "facet: %.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace eng
