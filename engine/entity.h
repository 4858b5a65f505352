// A scene entity: a name, a transform in its parent's frame, children, an
// active switch and components. The engine owns every entity; game code holds
// raw pointers only within one call and EntityRef across frames.
//
// Transforms are 2D with depth: position (x, y, z), Euler angles in degrees
// of which z turns the picture, and scale. Smaller z is nearer the camera.
//
// What every frame reads of every entity (the transform, the switches, the
// parent, the children and the draw walk's cache) fills the first two cache
// lines, so that a frame started with cold caches fetches two lines per
// entity and no more.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"

namespace eng {

class Engine;

class alignas(64) Entity {
 public:
  Entity(Engine& engine, std::string name);
  ~Entity();
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  Engine& engine() const { return *engine_; }
  EntityRef ref() const { return EntityRef(this); }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  uint64_t serial() const { return serial_; }

  // Hierarchy. SetParent keeps the local placement unless keepWorld is set.
  Entity* parent() const { return parent_; }
  void SetParent(Entity* parent, bool keepWorld = false);
  int childCount() const { return static_cast<int>(children_.size()); }
  Entity* child(int index) const;
  const std::vector<Entity*>& children() const { return children_; }
  // Depth-first search below this entity (not this entity itself).
  Entity* FindDescendant(std::string_view name) const;

  // Local transform, relative to the parent.
  Vec3 localPosition;
  Vec3 localEuler;
  Vec3 localScale{1, 1, 1};

  // World transform, composed through the parents.
  Vec3 position() const;
  void SetPosition(Vec3 world);
  float rotation() const;  // world angle about z, degrees
  Vec3 lossyScale() const;

  // Activity.
  bool activeSelf() const { return active_; }
  // Showing a hidden entity restarts its Animation's playOnShow clip.
  void SetActive(bool active);
  bool activeInHierarchy() const;
  bool isTemplate() const;
  bool destroyed() const { return destroyed_; }
  bool persistent() const { return persistent_; }
  // Survive scene loads (applies to a root entity and everything under it).
  void DontDestroyOnLoad() { persistent_ = true; }

  // Components.
  template <class T, class... Args>
  T* Add(Args&&... args);
  template <class T>
  T* Get() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Component* AddComponent(std::unique_ptr<Component> c);
  // Calls OnMessage(name) on every behaviour here; true if one handled it.
  bool SendMessage(std::string_view name);

 private:
  friend class Engine;
  friend class DrawListBuilder;
  void MarkDestroyed();
  // Hot: read by the update, animation and draw phases of every frame (the
  // transform above comes first).
  bool active_ = true;
  bool template_ = false;
  bool destroyed_ = false;
  bool persistent_ = false;
  Entity* parent_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t gen_ = 0;
  uint64_t serial_;
  std::vector<Entity*> children_;
  // The components the draw-list walk needs (DrawListBuilder), taken at the
  // engine's structure version `version`; the drawing ones are
  // [partsBegin, partsEnd) of the builder's part list, in component order.
  struct DrawCache {
    uint64_t version = 0;
    const Component* rect = nullptr;   // UIRect
    const Component* shape = nullptr;  // ClipShape
    const Component* group = nullptr;  // CullGroup
    uint32_t partsBegin = 0;
    uint32_t partsEnd = 0;
  };
  mutable DrawCache drawCache_;
  // Cold.
  Engine* engine_;
  std::string name_;
  std::vector<std::unique_ptr<Component>> components_;
  bool animated_ = false;  // has had an Animation: the animation phase skips the rest

  friend class EntityRef;
};

template <class T, class... Args>
T* Entity::Add(Args&&... args) {
  return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
}

// The first component whose concrete type is T (the draw list asks this of
// every entity every frame, so it compares type keys instead of casting).
template <class T>
T* Entity::Get() const {
  const void* key = T::StaticTypeKey();
  for (const auto& c : components_)
    if (c->TypeKey() == key) return static_cast<T*>(c.get());
  return nullptr;
}

}  // namespace eng
