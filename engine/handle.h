// Generational references to entities and their components.
//
// A reference reads as none once its entity has been destroyed (from the
// moment Destroy is called, not only after the flush), so game code that keeps
// references across frames can never reach a dangling pointer. Slots are
// process-wide and generations never repeat, so a reference also reads as
// none after its whole engine is gone. The pool itself is never destroyed, so
// an engine held in a static can be torn down at exit in any order.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

class Entity;

namespace handle_detail {
struct Slot {
  Entity* entity = nullptr;
  uint32_t gen = 1;  // moves on when its entity is destroyed (marked), and again when freed
};
// Process-wide so that references outlive engines safely; generations never
// repeat, so a stale reference cannot name a newer entity. Never destroyed:
// an engine held in a static may be torn down after every other static, and
// its entities still hand their slots back.
struct SlotPool {
  std::vector<Slot> slots{Slot{}};  // slot 0 is never used
  std::vector<uint32_t> free;
};
inline SlotPool& Pool() {
  static SlotPool* const pool = new SlotPool;
  return *pool;
}
}  // namespace handle_detail

class EntityRef {
 public:
  EntityRef() = default;
  EntityRef(std::nullptr_t) {}
  EntityRef(const Entity* e);  // NOLINT: implicit on purpose, like a pointer

  // Inline: read several times a frame for every jewel and clip.
  Entity* get() const {
    const auto& slots = handle_detail::Pool().slots;
    if (slot_ >= slots.size()) return nullptr;
    const handle_detail::Slot& s = slots[slot_];
    return s.gen == gen_ ? s.entity : nullptr;
  }
  Entity* operator->() const {
    Entity* e = get();
    assert(e && "EntityRef: entity is none (destroyed or never set)");
    return e;
  }
  Entity& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const EntityRef& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const Entity* e) const { return get() == e; }

 private:
  friend class Entity;
  EntityRef(uint32_t slot, uint32_t gen) : slot_(slot), gen_(gen) {}
  uint32_t slot_ = 0;
  uint32_t gen_ = 0;  // 0 never names a live entity
};

// A component reference: valid exactly as long as the component's entity.
// Components are never removed from a living entity.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* c);  // NOLINT: implicit on purpose

  T* get() const { return entity_.get() ? ptr_ : nullptr; }
  T* operator->() const {
    T* p = get();
    assert(p && "Ref: component is none (its entity was destroyed or it was never set)");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* p) const { return get() == p; }
  EntityRef entity() const { return get() ? entity_ : EntityRef(); }

 private:
  EntityRef entity_;
  T* ptr_ = nullptr;
};

}  // namespace eng
