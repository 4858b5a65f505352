// Class-wide values by C++ type, for one lifetime. The engine keeps two:
// Engine::sceneRegistry(), emptied when the running scene is replaced (after
// the old scene's entities are gone, before the new scene's awake), and
// Engine::runRegistry(), which lives as long as the engine. A slot holds a
// plain value object (the play state, a record list) or an eng::Ref to a
// controller (see eng::Instance); it is made value-initialised on first use.
// Nothing of the kind is process-wide, so two engines in one process never
// see each other's values.
//
// Not to be confused with SceneRegistry, the table of scene builders.
#pragma once

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace eng {

class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The slot of type T, made on first use.
  template <class T>
  T& Get() {
    auto& slot = slots_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_unique<Slot<T>>();
    return static_cast<Slot<T>&>(*slot).value;
  }
  // The slot of type T, or null when nothing has made it yet; through a
  // const registry, read only.
  template <class T>
  T* Find() {
    auto it = slots_.find(std::type_index(typeid(T)));
    return it == slots_.end() ? nullptr : &static_cast<Slot<T>&>(*it->second).value;
  }
  template <class T>
  const T* Find() const {
    auto it = slots_.find(std::type_index(typeid(T)));
    return it == slots_.end() ? nullptr : &static_cast<const Slot<T>&>(*it->second).value;
  }
  void Clear() { slots_.clear(); }
  bool empty() const { return slots_.empty(); }

 private:
  struct SlotBase {
    virtual ~SlotBase() = default;
  };
  template <class T>
  struct Slot final : SlotBase {
    T value{};
  };
  std::unordered_map<std::type_index, std::unique_ptr<SlotBase>> slots_;
};

}  // namespace eng
