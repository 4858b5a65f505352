/*
 * Answers which children of a group have a local y within a given interval, without looking
 * through all of them each time. Visible compares the group with its last snapshot, re-sorts when
 * something differs, then takes the interval by binary search. The index is mutable state kept
 * between calls. The list returned is the caller's scratch, or taken_ for a still group, so the
 * next call overwrites it.
 */
#include "engine/cull_group.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "engine/entity.h"

namespace eng {
namespace {
// A NaN would break the ordering that the sort and the searches need, and as NaN differs from
// itself the snapshot would never match.
float Key(float y) { return std::isnan(y) ? std::numeric_limits<float>::infinity() : y; }
}  // namespace

const std::vector<uint32_t>& CullGroup::Visible(const Entity& self, float lo, float hi,
                                                std::vector<uint32_t>& scratch) const {
  const std::vector<Entity*>& children = self.children();
  const auto unchanged = [&] {
    bool same = snapshot_.size() == children.size();
    for (size_t i = 0; same && i < children.size(); ++i) {
      const Snap& s = snapshot_[i];
      same = s.child == children[i] && s.y == Key(children[i]->localPosition.y);
    }
    return same;
  };
  // A still group's children keep their places: after a change of structure
  // only the child list itself is compared, which reads no child.
  const auto sameChildren = [&] {
    if (snapshot_.size() != children.size()) return false;
    for (size_t i = 0; i < children.size(); ++i)
      if (snapshot_[i].child != children[i]) return false;
    return true;
  };
  const uint64_t version = self.engine().structureVersion();
  const bool same = still ? version == indexedVersion_ || sameChildren() : unchanged();
  assert((!still || !same || unchanged()) && "CullGroup: a child of a still group moved; the group must not be still");
  const bool reindexed = indexedVersion_ != version || !same;
  indexedVersion_ = version;
  // Nothing moved and the view is where it was: the children taken are.
  if (still && !reindexed && lo == takenLo_ && hi == takenHi_) return taken_;
  if (!same) {
    snapshot_.resize(children.size());
    byY_.resize(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
      snapshot_[i] = {children[i], Key(children[i]->localPosition.y)};
      byY_[i] = static_cast<uint32_t>(i);
    }
    std::stable_sort(byY_.begin(), byY_.end(),
                     [this](uint32_t a, uint32_t b) { return snapshot_[a].y < snapshot_[b].y; });
    sortedY_.resize(byY_.size());
    for (size_t i = 0; i < byY_.size(); ++i) sortedY_[i] = snapshot_[byY_[i]].y;
  }
  std::vector<uint32_t>& out = still ? taken_ : scratch;
  out.clear();
  // With local y of 3, -1 and 7, sortedY_ is -1, 3, 7 and byY_ is 1, 0, 2. The interval 0 to 10
  // picks children 0 and 2. The final sort brings them back to child order, which is the order the
  // caller visits them in.
  const auto first = std::lower_bound(sortedY_.begin(), sortedY_.end(), lo);
  const auto last = std::upper_bound(first, sortedY_.end(), hi);
  for (auto it = first; it != last; ++it) out.push_back(byY_[static_cast<size_t>(it - sortedY_.begin())]);
  std::sort(out.begin(), out.end());
  if (still) {
    takenLo_ = lo;
    takenHi_ = hi;
  }
  return out;
}

}  // namespace eng
