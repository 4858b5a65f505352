// Scenes by name: each name maps to a builder that assembles the scene in
// code (its entities, templates and tuning values).
//
// The boot prelude runs once, just before the first scene's builder, in the
// same build (every Awake before any Start): it makes what the scenes before
// would have left behind, so that any scene can be booted alone.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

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
  void SetBootPrelude(Builder prelude) { prelude_ = std::move(prelude); }
  const Builder* bootPrelude() const { return prelude_ ? &prelude_ : nullptr; }

 private:
  std::map<std::string, Builder, std::less<>> builders_;
  Builder prelude_;
};

}  // namespace eng
