// The draw list of each frame, made from the engine's entities: world items
// back to front, then the canvas. The engine owns one and asks it in the
// render phase (Next) or for a list made on the spot (Build).
//
// Two walks that must give the same list:
// - The whole walk goes down from the cached roots, carrying each entity's
//   world placement from its parent's, skipping hidden and template
//   branches, and under a CullGroup visiting only the children near the
//   camera's view. World items are sorted by depth, then sorting order, then
//   creation; canvas roots follow in creation order.
// - The patched walk (SetPatchClipFrames) keeps last frame's list and walks
//   again only the subtrees of the entities whose clips were sampled this
//   frame, writing their items over their old places. It gives up, and the
//   whole walk runs, when the camera or canvas moved, or a subtree holds a
//   canvas rect, clip shape or cull group, lies under a canvas rect or cull
//   group, holds a clip shape's tile or the tiles' parent, has more than
//   kPatchSubtreeMost entities, or an item came, went, or moved in the order
//   (depth, sorting order, part). After kPatchedInARow patched frames the
//   next is walked whole.
//
// The rule a patched frame rests on: a screen change announces itself.
// The engine offers a patched frame only when clips alone can have changed
// the picture. It sees for itself input, a task resumed (a quiet NextFrame
// wait aside), a Start, a clip event, a structure change (an entity made,
// reparented or removed, a component added) and a scene load. Any other
// change to what is drawn -- a transform, an active switch, a sprite's,
// text's, light's or canvas element's fields, the camera -- made outside a
// clip's own curves, in a frame none of those mark, must be announced:
// - by a behaviour whose Update makes it in a later frame (a countdown, a
//   follower of something that moves): in the frame before,
//   Engine::WakeWithin(game seconds until the change), WakeWithin(0) each
//   frame while it changes something every frame. The frame whose clock
//   reaches that time is walked whole;
// - by anything that makes it at once where the engine does not look -- a
//   backend delivering a message, a harness or tool between frames, a
//   handler called by another behaviour: Engine::NoteShownChange(). The
//   render phase that follows (this frame's, or the next one's between
//   frames) walks whole.
// A change not announced shows only at the next whole walk, at most
// kPatchedInARow frames later. With the cross-check on (SetCheckPatched,
// Engine::SetCheckPatchedFrames: on by default in builds without NDEBUG, and
// in the headless runs of those builds) every patched list is compared with a
// whole walk and a difference stops the program with a message naming the
// first item that differs, its entity and part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/draw_list.h"
#include "engine/math.h"
#include "engine/ui.h"

namespace eng {

class Camera;
class Component;
class Engine;
class Entity;

// Screen pixels of a canvas rectangle along a fill direction.
float FillExtent(const Rect& rect, FillMethod method, int screenHeight);

class DrawListBuilder {
 public:
  // Frames patched one after the other before a whole walk again: whatever
  // changed the picture without saying so is seen within half a second.
  static constexpr int kPatchedInARow = 30;
  // Larger animated subtrees are walked with the rest.
  static constexpr size_t kPatchSubtreeMost = 64;
  // How far up and down a cull group's view reaches at most, in the
  // camera's heights: a window taller than the game's 480:800 shows the
  // world on to its edges (Engine::worldHeight), up to a 21:9 shape, which
  // is 1.4 of them.
  static constexpr float kTallestView = 1.4f;

  explicit DrawListBuilder(const Engine& engine);
  DrawListBuilder(const DrawListBuilder&) = delete;
  DrawListBuilder& operator=(const DrawListBuilder&) = delete;

  // A whole walk into `out`, whatever it held.
  void Build(DrawList& out);

  // What the render phase hands the backend, besides the items.
  struct FrameFacts {
    // Nothing but clips can have changed the picture since the last list
    // (the engine's own judgement; see the rule above).
    bool onlyClips = false;
    // The entities whose clips were sampled this frame.
    const std::vector<const Entity*>* animated = nullptr;
    bool inMotion = false;
    bool clockStopped = false;
    double untilChange = 0;
  };
  // This frame's list, numbered one past the last: patched when the facts
  // and the scene allow, else a whole walk. `changed`: it differs from the
  // last one handed out.
  const DrawList& Next(const FrameFacts& facts, bool& changed);
  // The last list Next handed out.
  const DrawList& last() const { return last_; }

  void SetPatchClipFrames(bool on) { patchClipFrames_ = on; }
  bool patchClipFrames() const { return patchClipFrames_; }
  void SetCheckPatched(bool on) { checkPatched_ = on; }
  bool checkPatched() const { return checkPatched_; }
  uint64_t patchedFrames() const { return patchedFrames_; }

 private:
  // Where a world item came from: the entity and which of its drawing parts,
  // and what it was sorted by.
  struct ItemFrom {
    const Entity* entity;
    uint32_t part;
    int order;
  };
  struct Sortable {
    WorldItem item;
    int order;
    uint64_t serial;
    const Entity* origin;
    uint32_t part;
  };
  // An entity's world placement, carried down the walk from its parent's.
  struct Placement {
    Vec3 position;
    Vec3 scale;
    float rotation;
  };
  enum class PartKind : uint8_t { Sprite, Text, Light };
  struct Part {
    const Component* component;
    PartKind kind;
  };
  struct ButtonLook {
    const Rect* pressed = nullptr;  // the pressed button's rectangle, shrunk about its centre
    bool greyed = false;
  };

  // The whole walk, noting each world item's origin in `from` when given.
  void WalkWhole(DrawList& out, std::vector<ItemFrom>* from);
  // The camera and canvas of this moment, and the camera's view for cull
  // groups; the parts cache is emptied when the structure moved on.
  DrawList ViewNow();
  // The walk proper, shared by both: an entity, its items, then its children.
  // Its steps are apart for reading; those taken for every entity are folded
  // back into Visit (always_inline): as calls they cost a whole walk 8%.
  void Visit(const Entity& e, const Placement& parent, bool root, bool parentUI, size_t depth, int clip);
  [[gnu::always_inline]] inline void VisitChildren(const Entity& e, const Placement& here, bool ui, size_t depth, int clip);
  void VisitCulled(const Entity& e, const Component& group, const Placement& here, bool ui, size_t depth, int clip);
  [[gnu::always_inline]] inline void CollectItems(const Entity& e, const Placement& here, int clip);
  // Fills the entity's cache of the components the walk needs.
  void CacheParts(const Entity& e);
  [[gnu::always_inline]] inline static bool MakeItem(const Part& part, WorldItem& w, int& order);
  // Back to front, into out.world (and their origins into `from`).
  void SortWorld(DrawList& out, std::vector<ItemFrom>* from);
  void CollectUI(const Entity& e, DrawList& out, ButtonLook look) const;

  // The patched walk: last_ with the animated subtrees walked again; false,
  // leaving last_ as it was, when a patch cannot redo them alone.
  bool Patch(const std::vector<const Entity*>& animated, bool& changed);
  bool MayPatch(const FrameFacts& facts) const;
  // The placement the ancestors give `a`; false when one of them is not a
  // plain world entity the last walk saw as it is now.
  bool PlaceFromAncestors(const Entity& a, Placement& out);
  // Walks one subtree again and pairs its items with last_'s.
  bool PatchSubtree(const Entity& a);
  // Stops the program when a patched list differs from a whole walk.
  void CrossCheck();
  std::string Describe(const std::vector<ItemFrom>& from, size_t at, const WorldItem& item) const;

  [[gnu::always_inline]] inline static Placement PlaceRoot(const Entity& e);
  [[gnu::always_inline]] inline static Placement PlaceChild(const Placement& parent, const Entity& e);
  [[gnu::always_inline]] inline static void PrefetchHot(const Entity* e);
  [[gnu::always_inline]] inline void PrefetchDrawn(const Entity& e) const;

  const Engine& engine_;
  bool patchClipFrames_ = false;
#ifdef NDEBUG
  bool checkPatched_ = false;
#else
  bool checkPatched_ = true;
#endif
  uint64_t patchedFrames_ = 0;
  int patchedInARow_ = 0;

  // The lists handed out: the last, and the one the next whole walk fills
  // (reused so that a settled scene allocates nothing).
  DrawList last_, frame_;
  uint64_t serial_ = 0;
  // The origins of last_'s world items, and the structure version they were
  // taken at (a patch needs them current).
  std::vector<ItemFrom> lastFrom_, frameFrom_;
  uint64_t lastFromVersion_ = 0;

  // The walk in progress.
  DrawList* out_ = nullptr;
  bool patching_ = false;
  bool patchFails_ = false;  // the subtree holds what a patch cannot redo alone
  const Camera* viewCam_ = nullptr;
  Vec2 viewCentre_, viewHalf_;
  std::vector<Sortable> items_;
  std::vector<uint32_t> order_;
  std::vector<const Entity*> uiRoots_;
  std::vector<std::vector<uint32_t>> cullScratch_;  // one per nesting depth
  // The tile parents of the clip shapes the last whole walk met (a patch
  // cannot move their boxes).
  std::vector<const Entity*> clipTiles_;

  // The drawing components (sprites, texts, lights) of the entities the walk
  // visits, each entity's in component order (its Entity::DrawCache says
  // where): asking each component its type every frame costs more than the
  // rest of the walk, and touching every component of every entity is most
  // of a drawn frame when the caches are cold. Emptied when the structure
  // version moves on and refilled as the walk visits each entity again.
  std::vector<Part> parts_;
  uint64_t partsVersion_ = 0;

  // Patch scratch.
  std::vector<const Entity*> patchRoots_;
  std::vector<std::pair<uint32_t, WorldItem>> patches_;
  std::vector<const Entity*> near_, up_;
  std::vector<uint32_t> old_;
  DrawList whole_;  // the cross-check's walk
  std::vector<ItemFrom> wholeFrom_;
};

}  // namespace eng
