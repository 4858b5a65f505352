// Marks a parent of many static children (a map's level buttons, its
// background tiles) whose children the draw list takes only near the camera.
//
// Contract:
// - A child's subtree is drawn when the child's own world anchor lies within
//   `margin` world units of the main camera's view (reaching up and down as
//   far as the window shows the world, Engine::worldHeight, up to
//   DrawListBuilder::kTallestView of the camera's height); `margin` must cover the
//   farthest any picture or text of that subtree reaches from the child's
//   anchor. Whatever is drawn, is drawn exactly as without the group.
// - Children may move, come and go: the engine notices by comparing each
//   child's place with what it last indexed (a pass over the child list, no
//   deeper), and re-sorts only then. The group's own entity may move freely.
// - A group marked `still` promises that its children stay where they were
//   placed: it looks at its child list again only after a change of
//   structure (an entity made, reparented or removed), and then compares the
//   list alone, reading no child, which spares that pass in every frame
//   (with thousands of children, most of a still map's frame). While the
//   view stays where it was too, it gives its last answer without a search.
//   Builds without NDEBUG still make the pass and stop on a child that moved.
// - A group turned about z, mirrored or flattened (scale y <= 0) is not
//   culled, nor anything while there is no camera.
// - Canvas elements do not belong under a group: they would be culled too.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/component.h"

namespace eng {

class Entity;

class CullGroup : public ComponentOf<CullGroup> {
 public:
  CullGroup() = default;
  explicit CullGroup(float margin_) : margin(margin_) {}
  CullGroup(const CullGroup& o) : ComponentOf<CullGroup>(o), margin(o.margin), still(o.still) {}  // the index is not copied
  CullGroup& operator=(const CullGroup&) = delete;

  float margin = 2;
  bool still = false;

  // Children indices whose local y lies in [lo, hi], in child order: a
  // still group's own list (kept for the next look), else `scratch` filled.
  // The engine's draw-list building calls it.
  const std::vector<uint32_t>& Visible(const Entity& self, float lo, float hi, std::vector<uint32_t>& scratch) const;

 private:
  struct Snap {
    const Entity* child;
    float y;  // NaN is kept as +infinity, which no view reaches
  };
  mutable std::vector<Snap> snapshot_;    // children in child order, as indexed
  mutable std::vector<uint32_t> byY_;     // child indices sorted by local y
  mutable std::vector<float> sortedY_;    // their local y, same order
  mutable uint64_t indexedVersion_ = 0;   // the engine's structure version at the last look
  // A still group's last answer and the view it was for: a view that did
  // not move takes the same children without a search.
  mutable std::vector<uint32_t> taken_;
  mutable float takenLo_ = 0, takenHi_ = -1;
};

}  // namespace eng
