/*
 * Resolves a name path level by level: a valid path is split, the first name picks among the
 * roots, and each further name picks among the children of the previous matches. Entities that
 * share a name stay in the set together, so several branches can match.
 */
#include "engine/name_path.h"

#include "engine/engine.h"
#include "engine/entity.h"

namespace eng {
namespace {

// Empty names are kept ("a//b" gives "a", "", "b"), because ValidNamePath detects a bad path by
// them.
std::vector<std::string_view> Split(std::string_view path) {
  std::vector<std::string_view> names;
  size_t pos = 0;
  while (true) {
    const size_t slash = path.find('/', pos);
    names.push_back(path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos));
    if (slash == std::string_view::npos) return names;
    pos = slash + 1;
  }
}

bool Live(const Entity& e) { return !e.destroyed() && !e.isTemplate(); }

}  // namespace

bool ValidNamePath(std::string_view path) {
  for (std::string_view name : Split(path))
    if (name.empty()) return false;
  return true;
}

std::vector<Entity*> FindByNamePath(const Engine& engine, std::string_view path) {
  if (!ValidNamePath(path)) return {};
  const std::vector<std::string_view> names = Split(path);
  std::vector<Entity*> level;
  for (Entity* root : engine.Roots())
    if (root->name() == names[0] && Live(*root)) level.push_back(root);
  for (size_t i = 1; i < names.size() && !level.empty(); ++i) {
    std::vector<Entity*> next;
    for (const Entity* parent : level)
      for (Entity* child : parent->children())
        if (child->name() == names[i] && Live(*child)) next.push_back(child);
    level.swap(next);
  }
  return level;
}

}  // namespace eng
