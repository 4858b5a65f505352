// Scenes by name: each name maps to a builder that assembles the scene in
// code (its entities, templates and tuning values).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace eng {

class Engine;

class SceneRegistry {
 public:
  using Builder = std::function<void(Engine&)>;
  void Add(std::string name, Builder builder) { builders_[std::move(name)] = std::move(builder); }
  const Builder* Find(std::string_view name) const {
    auto it = builders_.find(name);
    return it == builders_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Builder, std::less<>> builders_;
};

}  // namespace eng
