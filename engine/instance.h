// A class-wide reference to a controller, kept in one of the engine's
// registries (engine/registry.h) instead of a process-wide static:
//
//   class Timer : public eng::BehaviourOf<Timer> {
//    public:
//     static constexpr eng::SceneInstance<Timer> timer{"Timer.timer"};
//     void Awake() override { timer.Register(engine(), this); }
//   };
//   Timer::timer(engine()).Win();                      // required: asserts
//   if (Timer* t = Timer::timer.find(engine())) ...    // may be absent
//
// `operator()` is for a controller the running scene must have: its absence
// is a programmer error and stops the program with a message naming the
// field. `find` is for one a scene may lack; it reads null then. A scene
// instance is forgotten when its scene is replaced; a run instance (the
// persistent controllers) lasts as long as the engine. Either reads null as
// soon as its entity is destroyed. `Tag` tells apart two instances of one
// class (a controller per world).
#pragma once

#include <cstdio>
#include <cstdlib>

#include "engine/handle.h"
#include "engine/registry.h"

namespace eng {

class Engine;

enum class Lifetime { Scene, Run };

Registry& RegistryOf(Engine& engine, Lifetime lifetime);
const Registry& RegistryOf(const Engine& engine, Lifetime lifetime);

[[noreturn]] inline void MissingInstance(const char* name) {
  std::fprintf(stderr, "facet: %s is required here, but the running scene has none\n", name);
  std::abort();
}

template <class T, Lifetime L, class Tag = T>
class Instance {
 public:
  constexpr explicit Instance(const char* name) : name_(name) {}

  T* find(const Engine& engine) const {
    const Slot* slot = RegistryOf(engine, L).template Find<Slot>();
    return slot ? slot->ref.get() : nullptr;
  }
  T& operator()(const Engine& engine) const {
    T* t = find(engine);
    if (!t) MissingInstance(name_);
    return *t;
  }
  // The stored reference itself: set in the controller's Awake.
  Ref<T>& slot(Engine& engine) const { return RegistryOf(engine, L).template Get<Slot>().ref; }
  void Register(Engine& engine, T* instance) const { slot(engine) = instance; }
  const char* name() const { return name_; }

 private:
  struct Slot {
    Ref<T> ref;
  };
  const char* name_;
};

template <class T, class Tag = T>
using SceneInstance = Instance<T, Lifetime::Scene, Tag>;
template <class T, class Tag = T>
using RunInstance = Instance<T, Lifetime::Run, Tag>;

}  // namespace eng
