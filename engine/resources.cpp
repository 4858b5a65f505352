#include "engine/resources.h"

#include <fstream>
#include <sstream>

#include "engine/log.h"

namespace eng {

bool Resources::IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  char prev = '/';
  for (char c : path) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '/';
    if (!ok || (c == '/' && prev == '/')) return false;
    prev = c;
  }
  return true;
}

std::optional<std::string> Resources::LoadText(std::string_view path) const {
  if (!IsSafePath(path)) {
    if (log_) log_->Line("resource path refused: \"" + std::string(path) + "\"");
    return std::nullopt;
  }
  std::ifstream in(root_ + "/" + std::string(path) + ".txt", std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace eng
