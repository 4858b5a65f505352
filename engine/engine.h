// The engine: owns the entities of the running scene and the survivors, the
// clock, the random source, the task scheduler, input and services, and runs
// one frame at a time in a fixed order of phases:
//
//   1. input        the backend's input; canvas buttons are clicked, then
//                   world colliders get pointer down / up
//   2. start        Start of behaviours created since the last frame
//   3. update       Update of every enabled, started, active behaviour
//   4. tasks        tasks whose timed or next-frame wait has ended
//   5. animation    clips advance by scaled time
//   6. flush        destroyed entities are removed (OnDestroy, tasks stopped)
//   7. render       the draw list goes to the backend (built only when the
//                   backend wants one)
//   8. end of frame tasks waiting for the end of the frame
//   9. scene load   a requested scene replaces the running one
//
// The clock is sampled once per frame, at phase 1. A quit request (Quit, or
// the backend's window closing) lets the frame finish, drops a scene load
// asked for in it, and the backend's loop stops after it.
#pragma once

#include <algorithm>
#include <cassert>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/backend.h"
#include "engine/draw_list.h"
#include "engine/draw_list_builder.h"
#include "engine/entity.h"
#include "engine/input.h"
#include "engine/instance.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/registry.h"
#include "engine/resources.h"
#include "engine/scene_registry.h"
#include "engine/task.h"
#include "engine/time.h"

namespace eng {

class Animation;
class BoxCollider2D;
class Camera;

class Engine {
 public:
  explicit Engine(const SceneRegistry* scenes = nullptr, uint64_t seed = 1);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Entities.
  Entity* Create(std::string name, Entity* parent = nullptr);
  // A template root: it and everything under it never awake, update, draw
  // or collide; Clone makes live copies.
  Entity* CreateTemplate(std::string name);
  // Deep copy: children, components and their field values. The copy keeps
  // the template's local placement under `parent` and is active as the
  // template is.
  Entity* Clone(const Entity& original, Entity* parent = nullptr);
  // Marks the entity and everything under it; removed at the flush point.
  void Destroy(Entity* entity);
  void Destroy(EntityRef entity) { Destroy(entity.get()); }
  // The first active, live, non-template entity with this name.
  Entity* Find(std::string_view name) const;
  const std::vector<std::unique_ptr<Entity>>& entities() const { return entities_; }
  std::vector<Entity*> Roots() const;

  // Scenes.
  void LoadScene(std::string name);  // takes effect after the current frame
  // Builds the first scene now, after the registry's boot prelude (what the
  // scenes before it would have left behind).
  bool Boot(std::string_view name);
  const std::string& sceneName() const { return sceneName_; }
  bool HasScene(std::string_view name) const { return scenes_ && scenes_->Find(name); }

  // One frame (see the phases above).
  void Frame(Backend& backend);
  // The same without a backend: the headless runner and tests.
  void Step(double delta, const InputState& input);

  // Ends the game after the current frame; it cannot be taken back.
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // A behaviour whose Update changes the game or the picture on its own, as
  // a countdown does, says within how many game seconds it next needs a
  // frame; a backend that sleeps through a still screen wakes by then (see
  // DrawList::untilChange). Counts for the frame it is called in.
  void WakeWithin(double gameSeconds) { untilBehaviourWake_ = std::min(untilBehaviourWake_, gameSeconds); }
  // False in a frame whose backend draws nothing (a headless run): a wake
  // that costs work to work out need not be.
  bool drawing() const { return drawing_; }
  // Something changed what is drawn where the engine does not look (a
  // message delivered by a backend, a harness between frames): the next
  // render phase, this frame's or the next one's, walks the whole scene
  // instead of patching (engine/draw_list_builder.h states the rule).
  void NoteShownChange() { shownChangeNoted_ = true; }

  // Services the engine offers to behaviours.
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  const InputState& input() const { return input_; }
  Scheduler& scheduler() { return scheduler_; }
  Resources& resources() { return resources_; }
  const Resources& resources() const { return resources_; }
  Log& log() { return log_; }
  const Log& log() const { return log_; }

  // Class-wide values (engine/registry.h, engine/instance.h): those of the
  // running scene, emptied when a scene replaces it before the new scene's
  // entities awake, and those that last as long as the engine.
  Registry& sceneRegistry() { return sceneRegistry_; }
  const Registry& sceneRegistry() const { return sceneRegistry_; }
  Registry& runRegistry() { return runRegistry_; }
  const Registry& runRegistry() const { return runRegistry_; }

  // The main camera and the screen.
  Camera* mainCamera() const;
  Vec2 ScreenToWorld(Vec2 screen) const;
  Vec2 WorldToScreen(Vec2 world) const;
  int screenWidth() const { return input_.screenWidth; }
  int screenHeight() const { return input_.screenHeight; }
  // The height the world is drawn over: the screen's, or more on a taller window.
  int worldHeight() const { return std::max(input_.worldHeight, input_.screenHeight); }
  float canvasWidth() const;
  Vec2 ScreenToCanvas(Vec2 screen) const;

  // The collider containing a world point: never a disabled collider or one
  // on an inactive entity; with overlaps, the front-most (smallest z), at one
  // depth the one whose centre is nearest the point, then the one created last.
  BoxCollider2D* OverlapPoint(Vec2 world) const;
  Rect CanvasRect(const Entity& uiEntity) const;
  // Screen pixels along a filled image's fill direction: its fill is shown
  // rounded to steps of 1/this (0 when it has no size on screen).
  float FillExtentPixels(const UIImage& image) const;
  // The canvas element that takes a press at this canvas point: the last
  // created interactable button or blocking UIInputBlocker containing it, or
  // null. With `above`, only elements created after it and outside its own
  // subtree count (what lies over a scroll view).
  Entity* CanvasInputAt(Vec2 canvasPoint, const Entity* above = nullptr) const;
  // The button the held pointer went down on, while the pointer is over it.
  Entity* pressedButton() const;

  // A whole walk, now.
  void BuildDrawList(DrawList& out) const { drawLists_.Build(out); }
  // Moves on whenever an entity is made, reparented or removed, or gets a component.
  uint64_t structureVersion() const { return structureVersion_; }
  // In a frame in which only clips can have changed the picture (no input,
  // no task resumed, no Start, no clip event, no structure change, no
  // behaviour's announced wake due, Engine::WakeWithin, and no
  // NoteShownChange), the next draw list is last frame's with the animated
  // subtrees walked again, not the whole scene. Code that changes entities
  // between frames says so with NoteShownChange, or leaves it off.
  void SetPatchClipFrames(bool on) { drawLists_.SetPatchClipFrames(on); }
  uint64_t patchedFrames() const { return drawLists_.patchedFrames(); }
  // Each patched list compared with a whole walk; a difference stops the
  // program naming the item. On by default in builds without NDEBUG.
  void SetCheckPatchedFrames(bool on) { drawLists_.SetCheckPatched(on); }
  // What the next frame would show now on a screen of this size, without a
  // step: a backend can start on its pictures before its window is up.
  void PreviewDrawList(DrawList& out, int screenWidth, int screenHeight);

  // Typed service registry for the layers above (settings, audio, ads...).
  template <class T>
  void Provide(T* service) {
    services_[std::type_index(typeid(T))] = service;
  }
  template <class T>
  T* FindService() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }
  template <class T>
  T& Service() const {
    T* s = FindService<T>();
    assert(s && "Engine::Service: no such service was provided");
    return *s;
  }

 private:
  void AwakeNew(Entity* root);
  void RegisterComponent(Component* c);
  void RunStarts();
  void RunUpdates();
  void AdvanceAnimations();
  friend class Animation;
  void NoteAnimationPlaying(const Animation& a);
  void Flush();
  void ApplySceneLoad(bool boot = false);
  void ClickButtons();
  void DispatchWorldPointer();
  const std::vector<Entity*>& CachedRoots() const;
  Entity* CloneTree(const Entity& original, Entity* parent);
  // Only clips can have changed the picture since the last list was built,
  // as far as the frame's phases tell (the draw-list builder adds its own
  // conditions).
  bool OnlyClipsMayHaveChanged() const;
  friend class Entity;
  friend class DrawListBuilder;
  friend class Behaviour;

  const SceneRegistry* scenes_;
  // Before the entities, so that they outlast whatever the entities do as
  // they go.
  Log log_;
  Registry runRegistry_;
  Registry sceneRegistry_;
  std::vector<std::unique_ptr<Entity>> entities_;
  // Behaviours whose class defines Update, in creation order: most define
  // none, and a frame need not touch them.
  std::vector<Ref<Behaviour>> behaviours_;
  std::vector<Ref<Behaviour>> pendingAwake_;
  std::vector<Ref<Behaviour>> pendingStart_;
  std::vector<Ref<Behaviour>> startScratch_;
  bool building_ = false;
  bool anyDestroyed_ = false;
  std::string sceneName_;
  std::string requestedScene_;
  bool quitRequested_ = false;
  Time time_;
  Random random_;
  InputState input_;
  Scheduler scheduler_;
  bool animating_ = false;  // a clip moved on in this frame's animation phase
  float untilClipChange_ = 0;  // clip seconds until one of them changes (Animation::UntilChange)
  // Game seconds, the least WakeWithin of this frame.
  double untilBehaviourWake_ = std::numeric_limits<double>::infinity();
  // This frame's backend wants a draw list (Backend::WantsDrawList).
  bool drawing_ = true;
  Resources resources_;
  EntityRef pressedButton_;
  EntityRef pressedCollider_;
  // Bumped whenever an entity is made, reparented or removed, or gets a
  // component: the caches below are rebuilt only then.
  uint64_t structureVersion_ = 1;
  mutable uint64_t rootsVersion_ = 0;
  mutable std::vector<Entity*> roots_;
  uint64_t animationsVersion_ = 0;
  std::vector<std::pair<Entity*, Animation*>> animations_;
  // Per animation: it may be playing (it was when the list was made, or has
  // been played since). Most stand, and a flag here spares reading each.
  std::vector<uint8_t> mayBePlaying_;
  std::unordered_map<std::type_index, void*> services_;
  // The lists handed to the backend; its caches are mutable state of a
  // const walk (BuildDrawList).
  mutable DrawListBuilder drawLists_{*this};
  // What the frame that built the last list knew (OnlyClipsMayHaveChanged).
  uint64_t lastBuildFrame_ = 0;  // frame count
  uint64_t shownResumesAtBuild_ = 0;
  InputState inputAtBuild_;
  double behaviourQuietUntil_ = 0;  // game time of the next wake a behaviour asked for
  bool shownChangeNoted_ = false;   // NoteShownChange since the last render phase
  bool startedThisFrame_ = false;
  bool clipEventThisFrame_ = false;
  std::vector<const Entity*> animatedThisFrame_;  // entities whose clip was sampled
};

}  // namespace eng
