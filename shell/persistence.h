// The persistence rule of the controllers that live for the whole run: the
// first instance survives scene loads and registers itself; a later copy
// (every later scene has one) destroys itself.
#pragma once

#include <cassert>

#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/handle.h"

namespace shell {

// True when `self` is the survivor, newly registered or already so.
template <class T>
bool Persist(eng::Ref<T>& slot, T* self) {
  if (!slot) {
    assert(!self->entity().parent() && "persistent controllers must sit on a root entity");
    self->entity().DontDestroyOnLoad();
    slot = self;
    return true;
  }
  if (slot.get() == self) return true;
  self->engine().Destroy(&self->entity());
  return false;
}

}  // namespace shell
