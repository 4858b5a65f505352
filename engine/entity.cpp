/*
 * Links entities into a tree and works out world transforms by walking up the parents on each
 * call, so moving a parent moves its subtree with nothing to refresh. Each entity also holds a
 * slot in a shared pool, and a reference stores that slot with its generation, which stops
 * matching once the entity is marked or deleted. Reparenting moves the engine's structure version
 * on, so caches built from the tree know to rebuild.
 */
#include "engine/entity.h"

#include <algorithm>
#include <cmath>

#include "engine/animation.h"
#include "engine/engine.h"

namespace eng {
namespace {

using handle_detail::Pool;

uint64_t NextSerial() {
  static uint64_t serial = 0;
  return ++serial;
}

}  // namespace

EntityRef::EntityRef(const Entity* e) {
  if (e) {
    slot_ = e->slot_;
    gen_ = e->gen_;
  }
}

// The slot is not freed until the destructor runs, so no new entity can take it while this one
// waits for removal.
void Entity::MarkDestroyed() {
  destroyed_ = true;
  ++Pool().slots[slot_].gen;  // every reference reads none from now on
}

Entity::Entity(Engine& engine, std::string name) : serial_(NextSerial()), engine_(&engine), name_(std::move(name)) {
  auto& pool = Pool();
  if (!pool.free.empty()) {
    slot_ = pool.free.back();
    pool.free.pop_back();
  } else {
    slot_ = static_cast<uint32_t>(pool.slots.size());
    pool.slots.emplace_back();
  }
  pool.slots[slot_].entity = this;
  // The generation carries on from the slot's last user: one that started at 4, was marked (5) and
  // deleted (6) leaves 6 here, so old references cannot match.
  gen_ = pool.slots[slot_].gen;
}

Entity::~Entity() {
  auto& pool = Pool();
  pool.slots[slot_].entity = nullptr;
  ++pool.slots[slot_].gen;
  pool.free.push_back(slot_);
}

void Entity::SetParent(Entity* parent, bool keepWorld) {
  assert(parent != this && "an entity cannot be its own parent");
  // Read before the parent changes; afterwards it would be composed through the new one.
  const Vec3 world = position();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  ++engine_->structureVersion_;
  if (keepWorld) SetPosition(world);
}

Entity* Entity::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

Entity* Entity::FindDescendant(std::string_view name) const {
  // Direct children are checked before any deeper level, so they win over an earlier sibling's
  // descendants.
  for (Entity* c : children_)
    if (c->name_ == name) return c;
  for (Entity* c : children_)
    if (Entity* found = c->FindDescendant(name)) return found;
  return nullptr;
}

Vec3 Entity::position() const {
  if (!parent_) return localPosition;
  const Vec3 pp = parent_->position();
  const Vec3 ps = parent_->lossyScale();
  // Scale, then turn, then shift: under a parent at x 10, scale 2, turned 180 degrees, local x 1
  // lands at 8.
  const Vec2 offset = Rotate({localPosition.x * ps.x, localPosition.y * ps.y}, parent_->rotation());
  return {pp.x + offset.x, pp.y + offset.y, pp.z + localPosition.z * ps.z};
}

void Entity::SetPosition(Vec3 world) {
  if (!parent_) {
    localPosition = world;
    return;
  }
  const Vec3 pp = parent_->position();
  const Vec3 ps = parent_->lossyScale();
  const Vec2 local = Rotate({world.x - pp.x, world.y - pp.y}, -parent_->rotation());
  // An axis with zero parent scale cannot be inverted, so it gets 0 instead of a division by zero.
  localPosition = {ps.x != 0 ? local.x / ps.x : 0, ps.y != 0 ? local.y / ps.y : 0,
                   ps.z != 0 ? (world.z - pp.z) / ps.z : 0};
}

float Entity::rotation() const { return localEuler.z + (parent_ ? parent_->rotation() : 0); }

Vec3 Entity::lossyScale() const {
  if (!parent_) return localScale;
  const Vec3 ps = parent_->lossyScale();
  return {ps.x * localScale.x, ps.y * localScale.y, ps.z * localScale.z};
}

void Entity::SetActive(bool active) {
  // Only a change from hidden to shown counts; repeating SetActive(true) does not restart the
  // clip.
  const bool shown = active && !active_;
  active_ = active;
  if (!shown) return;
  for (const auto& c : components_)
    if (auto* a = As<Animation>(c.get()); a && !a->playOnShow.empty()) {
      a->enabled = true;
      a->Play(a->playOnShow);
    }
}

bool Entity::activeInHierarchy() const {
  for (const Entity* e = this; e; e = e->parent_)
    if (!e->active_ || e->destroyed_) return false;
  return true;
}

bool Entity::isTemplate() const {
  for (const Entity* e = this; e; e = e->parent_)
    if (e->template_) return true;
  return false;
}

Component* Entity::AddComponent(std::unique_ptr<Component> c) {
  c->entity_ = this;
  Component* raw = c.get();
  if (As<Animation>(raw)) animated_ = true;
  components_.push_back(std::move(c));
  engine_->RegisterComponent(raw);
  return raw;
}

// Every behaviour gets the message, even after one has handled it.
bool Entity::SendMessage(std::string_view name) {
  bool handled = false;
  // Index loop: a handler may add components.
  for (size_t i = 0; i < components_.size(); ++i)
    if (auto* b = components_[i]->AsBehaviour()) handled |= b->OnMessage(name);
  return handled;
}

}  // namespace eng
