// Entities by name path: the names from a root entity down to the entity,
// joined by "/" ("Canvas/Home/ClassicButton"). A name with a "/" in it
// cannot be named this way.
//
// Contract:
// - Every entity the path names is returned, in creation order of the roots
//   and child order below, so a caller can tell none from several.
// - Inactive entities count (a hidden button is still there); templates and
//   entities marked for destruction do not.
// - A path with an empty name ("", "a//b", "/a", "a/") is not valid.
#pragma once

#include <string_view>
#include <vector>

namespace eng {

class Engine;
class Entity;

bool ValidNamePath(std::string_view path);
std::vector<Entity*> FindByNamePath(const Engine& engine, std::string_view path);

}  // namespace eng
