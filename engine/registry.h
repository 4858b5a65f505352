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

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace eng {

namespace registry_detail {
// Numbers the C++ types that have slots, so that a lookup is an index rather
// than a hash of the type's name (it was most of a registry read). Only the
// numbering is process-wide; the values stay in each registry.
inline std::atomic<size_t> nextType{0};
template <class T>
size_t TypeNumber() {
  static const size_t number = nextType.fetch_add(1, std::memory_order_relaxed);
  return number;
}
}  // namespace registry_detail

class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The slot of type T, made on first use.
  template <class T>
  T& Get() {
    const size_t n = registry_detail::TypeNumber<T>();
    if (n >= slots_.size()) slots_.resize(n + 1);
    auto& slot = slots_[n];
    if (!slot) {
      slot = std::make_unique<Slot<T>>();
      ++made_;
    }
    return static_cast<Slot<T>&>(*slot).value;
  }
  // The slot of type T, or null when nothing has made it yet; through a
  // const registry, read only.
  template <class T>
  T* Find() {
    SlotBase* slot = At(registry_detail::TypeNumber<T>());
    return slot ? &static_cast<Slot<T>*>(slot)->value : nullptr;
  }
  template <class T>
  const T* Find() const {
    const SlotBase* slot = At(registry_detail::TypeNumber<T>());
    return slot ? &static_cast<const Slot<T>*>(slot)->value : nullptr;
  }
  // The values go after the registry reads as empty, so one that looks
  // another up while it is destroyed finds nothing.
  void Clear() {
    std::vector<std::unique_ptr<SlotBase>> old;
    old.swap(slots_);
    made_ = 0;
  }
  bool empty() const { return made_ == 0; }

 private:
  struct SlotBase {
    virtual ~SlotBase() = default;
  };
  template <class T>
  struct Slot final : SlotBase {
    T value{};
  };
  SlotBase* At(size_t n) const { return n < slots_.size() ? slots_[n].get() : nullptr; }
  std::vector<std::unique_ptr<SlotBase>> slots_;  // by TypeNumber; null where none is made
  size_t made_ = 0;
};

}  // namespace eng
