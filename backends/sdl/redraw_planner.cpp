#include "backends/sdl/redraw_planner.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

double PixelsPerUnit(const eng::DrawList& list, const stage::DrawArea& area) {
  return static_cast<double>(static_cast<float>(area.playH) / (2.0f * std::max(1e-4f, list.orthographicSize)));
}

CameraPixels CameraAt(const eng::DrawList& list, const stage::DrawArea& area) {
  const double ppu = PixelsPerUnit(list, area);
  return {std::round(list.cameraPosition.x * ppu), std::round(list.cameraPosition.y * ppu)};
}

namespace {
// The boxes moved `dy` pixels down and cut to the draw area.
void Shifted(const std::vector<PixelBox>& boxes, int dy, const stage::DrawArea& vp, std::vector<PixelBox>& out) {
  out.clear();
  for (PixelBox b : boxes) {
    b.y0 = std::max(0, b.y0 + dy);
    b.y1 = std::min(vp.h, b.y1 + dy);
    out.push_back(b.empty() ? PixelBox{} : b);
  }
}
}  // namespace

bool RedrawPlanner::Measure(const eng::DrawList& list, const stage::DrawArea& vp, ItemMeasure& measure,
                            bool inPart) {
  worldBoxes_.clear();
  uiBoxes_.clear();
  measure.PlaceClips(list, vp);
  // Under the same view an item that has not changed covers what it covered
  // last frame; most of a still board is such items.
  const bool sameView = hasFrame_ && vp == lastArea_ && list.cameraPosition == lastList_.cameraPosition &&
                        list.orthographicSize == lastList_.orthographicSize &&
                        list.canvasHeight == lastList_.canvasHeight && list.clips == lastList_.clips;
  // A patched list: the rest of it is last frame's, item for item, and need
  // not even be compared (a hint's wobble changes two items of hundreds).
  if (inPart && sameView && list.serial == lastSerial_ + 1 && lastSerial_ != 0 &&
      lastWorldBoxes_.size() == list.world.size() && lastWorldLooks_.size() == list.world.size() &&
      lastUIBoxes_.size() == list.ui.size()) {
    worldBoxes_.assign(lastWorldBoxes_.begin(), lastWorldBoxes_.end());
    worldLooks_.assign(lastWorldLooks_.begin(), lastWorldLooks_.end());
    uiBoxes_.assign(lastUIBoxes_.begin(), lastUIBoxes_.end());
    for (const uint32_t i : list.patchedWorld) {
      Look look;
      worldBoxes_[i] = measure.World(list.world[i], list, vp, look);
      worldLooks_[i] = look;
    }
    ++measuredInPart_;
    return true;
  }
  const size_t keptWorld =
      sameView ? std::min({lastList_.world.size(), lastWorldBoxes_.size(), lastWorldLooks_.size()}) : 0;
  const size_t keptUI = sameView ? std::min(lastList_.ui.size(), lastUIBoxes_.size()) : 0;
  // The canvas first: its texts are made here while a background that the
  // look ahead is still rasterising comes later.
  for (size_t i = 0; i < list.ui.size(); ++i)
    uiBoxes_.push_back(i < keptUI && list.ui[i] == lastList_.ui[i] ? lastUIBoxes_[i]
                                                                   : measure.UI(list.ui[i], vp, list.canvasHeight));
  worldLooks_.clear();
  for (size_t i = 0; i < list.world.size(); ++i) {
    if (i < keptWorld && list.world[i] == lastList_.world[i]) {
      worldBoxes_.push_back(lastWorldBoxes_[i]);
      worldLooks_.push_back(lastWorldLooks_[i]);
      continue;
    }
    Look look;
    worldBoxes_.push_back(measure.World(list.world[i], list, vp, look));
    worldLooks_.push_back(look);
  }
  return false;
}

RedrawPlanner::Redraw RedrawPlanner::Decide(const eng::DrawList& list, const stage::DrawArea& vp, bool keepsPicture,
                                            bool mustRedraw, bool inPart) {
  dirty_.clear();
  scroll_ = 0;
  auto whole = [this] {
    ++fullRedraws_;
    return Redraw::Whole;
  };
  // Anything that moves every item at once needs the whole picture, but for
  // the camera going up or down: the picture moves with it.
  if (!keepsPicture || !hasFrame_ || mustRedraw || vp != lastArea_ ||
      list.orthographicSize != lastList_.orthographicSize || list.background != lastList_.background ||
      list.canvasWidth != lastList_.canvasWidth || list.canvasHeight != lastList_.canvasHeight)
    return whole();
  const long screen = static_cast<long>(vp.w) * vp.h;
  if (list.cameraPosition != lastList_.cameraPosition) {
    const CameraPixels from = CameraAt(lastList_, vp), to = CameraAt(list, vp);
    const double dy = to.y - from.y;  // the camera going up moves the picture down
    // Clip shapes are world boxes: their pixels would have to move too.
    if (from.x != to.x || std::fabs(dy) >= vp.h || !list.clips.empty() || !lastList_.clips.empty()) return whole();
    scroll_ = static_cast<int>(dy);
    if (scroll_ > 0) dirty_.push_back({0, 0, vp.w, scroll_});
    if (scroll_ < 0) dirty_.push_back({0, vp.h + scroll_, vp.w, vp.h});
    // An item that did not change moved with the picture; one that changed
    // is redrawn where its old pixels went and where it is now. The canvas
    // stays where it was, so every canvas item is.
    Shifted(lastWorldBoxes_, scroll_, vp, shifted_);
    CollectChanges(lastList_.world, shifted_, list.world, worldBoxes_, dirty_, true);
    Shifted(lastUIBoxes_, scroll_, vp, shifted_);
    CollectChanges(lastList_.ui, shifted_, list.ui, uiBoxes_, dirty_);
    if (!MergeBoxes(dirty_, screen)) return whole();
    allBoxes_.assign(worldBoxes_.begin(), worldBoxes_.end());
    allBoxes_.insert(allBoxes_.end(), uiBoxes_.begin(), uiBoxes_.end());
    if (!CoverUncuttable(dirty_, allBoxes_, screen)) return whole();
    if (scroll_ == 0 && dirty_.empty()) return Redraw::Nothing;
    ++scrolledRedraws_;
    return Redraw::Scroll;
  }
  if (list.clips != lastList_.clips) return whole();
  if (inPart) {
    for (const uint32_t i : list.patchedWorld) {
      if (lastWorldBoxes_[i] == worldBoxes_[i] && lastList_.world[i] == list.world[i]) continue;
      // Changed, but to the same pixels: nothing to redraw.
      if (lastWorldBoxes_[i] == worldBoxes_[i] && worldLooks_[i].known() && worldLooks_[i] == lastWorldLooks_[i]) {
        ++changedButSame_;
        continue;
      }
      if (!lastWorldBoxes_[i].empty()) dirty_.push_back(lastWorldBoxes_[i]);
      if (!worldBoxes_[i].empty()) dirty_.push_back(worldBoxes_[i]);
    }
  } else {
    CollectChanges(lastList_.world, lastWorldBoxes_, list.world, worldBoxes_, dirty_);
    CollectChanges(lastList_.ui, lastUIBoxes_, list.ui, uiBoxes_, dirty_);
  }
  if (!MergeBoxes(dirty_, screen)) return whole();
  allBoxes_.assign(worldBoxes_.begin(), worldBoxes_.end());
  allBoxes_.insert(allBoxes_.end(), uiBoxes_.begin(), uiBoxes_.end());
  if (!CoverUncuttable(dirty_, allBoxes_, screen)) return whole();
  if (dirty_.empty()) return Redraw::Nothing;
  ++partialRedraws_;
  return Redraw::Parts;
}

void RedrawPlanner::Remember(const eng::DrawList& list, const stage::DrawArea& vp, bool inPart) {
  lastSerial_ = list.serial;
  if (!inPart || list.background != lastList_.background || list.canvasWidth != lastList_.canvasWidth) {
    lastList_ = list;
  } else {
    for (const uint32_t i : list.patchedWorld) lastList_.world[i] = list.world[i];
    lastList_.inMotion = list.inMotion;
    lastList_.clockStopped = list.clockStopped;
    lastList_.untilChange = list.untilChange;
    lastList_.serial = list.serial;
    assert(lastList_ == list && "a patched list changed more than its patched items");
  }
  lastArea_ = vp;
  lastWorldBoxes_.swap(worldBoxes_);
  lastWorldLooks_.swap(worldLooks_);
  lastUIBoxes_.swap(uiBoxes_);
  hasFrame_ = true;
}
