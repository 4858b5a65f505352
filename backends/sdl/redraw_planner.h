// The redraw planner: which parts of the picture a frame must draw again,
// for targets that keep their picture between frames (the software
// renderer). No SDL: it works on the boxes and looks its ItemMeasure gives.
//
// Measure fills a box for every item of the list (the pixels it may touch)
// and a look for every world item. Items equal to last frame's under the same
// view keep last frame's box unmeasured; a patched list (DrawList::patched,
// one serial after the list remembered) has only its patched items measured.
// Decide then says whether the frame is drawn whole, in parts (dirty()),
// scrolled (the picture moved by scroll() pixels, then the dirty boxes
// drawn: the rows it uncovered, the items that changed in the world, the
// canvas, which stays put while the world moves under it), or not at all (it
// changed only where nothing shows). Remember makes the list and its boxes
// last frame's, once it is drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "backends/sdl/dirty_regions.h"
#include "backends/sdl/picture_key.h"
#include "backends/sdl/stage_area.h"
#include "engine/draw_list.h"

// What a world item drawn as a one-to-one copy puts on the screen: which
// raster, where, in what colour, under which clip. Two items with the same
// look draw the same pixels, however their turns and sizes differ below a
// step (a clip moving slowly changes its items without changing them).
struct Look {
  PictureKey raster;  // no source: not a copy, no look
  int clip = -1;
  int x = 0, y = 0, w = 0, h = 0;
  uint32_t rgba = 0;
  bool operator==(const Look&) const = default;
  bool known() const { return raster.source != nullptr; }
};

// Draw-area pixels per world unit.
double PixelsPerUnit(const eng::DrawList& list, const stage::DrawArea& area);
// The camera's place in whole draw-area pixels (y down the screen). The
// world is placed relative to it, so a camera that moves shifts every item
// that did not change by the same whole pixels: a scroll can move what is
// drawn and redraw only what it uncovers.
struct CameraPixels {
  double x = 0, y = 0;
  bool operator==(const CameraPixels&) const = default;
};
CameraPixels CameraAt(const eng::DrawList& list, const stage::DrawArea& area);

// How the items of a list cover the draw area: the painter, or a test's table.
class ItemMeasure {
 public:
  virtual ~ItemMeasure() = default;
  // Called once per measure before any item: the list's clip shapes.
  virtual void PlaceClips(const eng::DrawList& list, const stage::DrawArea& area) = 0;
  // The pixel box the item covers (empty when it shows nothing) and its look.
  virtual PixelBox World(const eng::WorldItem& item, const eng::DrawList& list, const stage::DrawArea& area,
                         Look& look) = 0;
  virtual PixelBox UI(const eng::UIItem& item, const stage::DrawArea& area, float canvasHeight) = 0;
};

class RedrawPlanner {
 public:
  enum class Redraw : uint8_t { Whole, Parts, Scroll, Nothing };

  // `inPart`: the list may be measured in part (a frame's own measure, not a
  // look ahead's); returns whether it was.
  bool Measure(const eng::DrawList& list, const stage::DrawArea& area, ItemMeasure& measure, bool inPart);
  // `keepsPicture`: the target still holds the last frame; `mustRedraw`: it
  // was lost or exposed. `inPart`: as Measure returned.
  Redraw Decide(const eng::DrawList& list, const stage::DrawArea& area, bool keepsPicture, bool mustRedraw,
                bool inPart);
  // The list, as measured, is now on screen.
  void Remember(const eng::DrawList& list, const stage::DrawArea& area, bool inPart);
  // The list was not drawn: it shows the same picture as the one remembered.
  void RememberSame(const eng::DrawList& list) { lastSerial_ = list.serial; }

  // Of the list measured last, parallel to its items.
  const std::vector<PixelBox>& worldBoxes() const { return worldBoxes_; }
  const std::vector<PixelBox>& uiBoxes() const { return uiBoxes_; }
  // The boxes to redraw, once Decide said Parts or Scroll.
  const std::vector<PixelBox>& dirty() const { return dirty_; }
  // Once Decide said Scroll: how far the picture moves down, in pixels
  // (negative: up) before the dirty boxes are drawn.
  int scroll() const { return scroll_; }
  bool hasFrame() const { return hasFrame_; }
  // The list on screen.
  const eng::DrawList& lastList() const { return lastList_; }

  int fullRedraws() const { return fullRedraws_; }
  int partialRedraws() const { return partialRedraws_; }
  int scrolledRedraws() const { return scrolledRedraws_; }
  // Frames whose patched list was measured and compared in part.
  int measuredInPart() const { return measuredInPart_; }
  // Changed items of those frames that were not redrawn: they drew the same pixels.
  int changedButSame() const { return changedButSame_; }

 private:
  bool hasFrame_ = false;
  eng::DrawList lastList_;
  uint64_t lastSerial_ = 0;  // the serial of the list lastList_ equals
  stage::DrawArea lastArea_;
  std::vector<PixelBox> worldBoxes_, uiBoxes_, lastWorldBoxes_, lastUIBoxes_, dirty_, allBoxes_, shifted_;
  int scroll_ = 0;
  std::vector<Look> worldLooks_, lastWorldLooks_;
  int fullRedraws_ = 0, partialRedraws_ = 0, scrolledRedraws_ = 0, measuredInPart_ = 0, changedButSame_ = 0;
};
