// Components live on entities; behaviours are components with game logic.
//
// Lifecycle of a behaviour (all on the main thread):
// - Awake: when the component is created on a live entity or cloned; for a
//   scene being built, after the whole scene exists, in creation order.
// - Start: once, in the creation-and-start phase of the first frame in which
//   the behaviour is enabled and its entity active in the hierarchy. Every
//   Awake of a scene runs before any Start of it.
// - Update: every frame while enabled, started and active in the hierarchy.
//   `enabled` is the switch for the per-frame update.
// - OnDestroy: when the entity is removed at the frame's flush point; the
//   behaviour's tasks are stopped first.
// - OnPointerDown / OnPointerUp: in the input phase, for the enabled
//   behaviours on a world collider's entity (see Engine's pointer dispatch).
// Templates (entities under a template root) never awake, start or update.
#pragma once

#include <memory>
#include <string_view>
#include <type_traits>

#include "engine/handle.h"
#include "engine/task.h"

namespace eng {

class Engine;
class Entity;
class FieldVisitor;
struct Time;
class Random;

class Component {
 public:
  Component() = default;
  Component(const Component&) = default;
  Component& operator=(const Component&) = default;
  virtual ~Component() = default;

  Entity& entity() const { return *entity_; }
  Engine& engine() const;
  virtual std::unique_ptr<Component> CloneComponent() const = 0;
  // Identifies the concrete type, so that Entity::Get is a pointer compare.
  virtual const void* TypeKey() const = 0;
  virtual class Behaviour* AsBehaviour() { return nullptr; }
  // A behaviour whose class defines Update; the engine visits only those in
  // the update phase.
  virtual bool DefinesUpdate() const { return false; }

  bool enabled = true;

 private:
  friend class Entity;
  friend class Engine;
  Entity* entity_ = nullptr;
};

class Behaviour : public Component {
 public:
  Behaviour() = default;
  Behaviour(const Behaviour& o) : Component(o) {}  // lifecycle state is not copied
  Behaviour& operator=(const Behaviour&) = delete;

  Behaviour* AsBehaviour() override { return this; }
  bool DefinesUpdate() const override { return true; }  // ComponentOf knows better

  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDestroy() {}
  // The pointer went down on this entity's collider (the front-most one
  // under it, through the main camera, with no canvas input above it).
  virtual void OnPointerDown() {}
  // The press that OnPointerDown reported ended; `inside` tells whether the
  // pointer is still over this collider. Every press gets its release.
  virtual void OnPointerUp(bool /*inside*/) {}
  // A clip event or message by name; true when handled.
  virtual bool OnMessage(std::string_view /*name*/) { return false; }
  // Controllers list their public fields for tools; the name is the
  // behaviour's class name, empty for behaviours that tools need not show.
  virtual std::string_view TypeName() const { return {}; }
  virtual void Describe(FieldVisitor& /*out*/) const {}

  void StartTask(Task task);
  void StopAllTasks();
  const Time& time() const;
  Random& random() const;

 private:
  friend class Engine;
  bool awoken_ = false;
  bool started_ = false;
};

// CRTP helpers that give a component its deep copy, its type key and whether
// it defines Update. Every component class derives from one of them, and
// directly: a class derived from another component would report that one's.
template <class Derived, class Base = Component>
class ComponentOf : public Base {
 public:
  std::unique_ptr<Component> CloneComponent() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
  static const void* StaticTypeKey() {
    static const char key = 0;
    return &key;
  }
  const void* TypeKey() const override { return StaticTypeKey(); }
  bool DefinesUpdate() const override {
    // Without an Update of its own, &Derived::Update names Behaviour's.
    if constexpr (std::is_base_of_v<Behaviour, Derived>)
      return !std::is_same_v<decltype(&Derived::Update), void (Behaviour::*)()>;
    else
      return false;
  }
};

template <class Derived>
using BehaviourOf = ComponentOf<Derived, Behaviour>;

// The component as its concrete type T, or null.
template <class T>
T* As(Component* c) {
  return c && c->TypeKey() == T::StaticTypeKey() ? static_cast<T*>(c) : nullptr;
}
template <class T>
const T* As(const Component* c) {
  return c && c->TypeKey() == T::StaticTypeKey() ? static_cast<const T*>(c) : nullptr;
}

template <class T>
Ref<T>::Ref(T* c) : ptr_(c) {
  if (c) entity_ = EntityRef(&static_cast<const Component*>(c)->entity());
}

}  // namespace eng
