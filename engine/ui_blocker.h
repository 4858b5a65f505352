// A canvas overlay whose input blocking can be switched (a dimming "fade"
// behind a popup). While `blocking` is on (and the component enabled, its
// entity active), a press inside its rectangle reaches nothing under it: no
// canvas button created before it, no scroll view created before it, no world
// collider (the canvas lies above the whole world). With no UIRect on its
// entity it covers the whole screen. Canvas buttons created after it are drawn
// over it and still take presses: that is how a popup's own buttons work
// above its fade. While `blocking` is off the overlay is transparent to input.
// It draws nothing itself; give the entity a UIImage for a visible dim.
#pragma once

#include "engine/component.h"

namespace eng {

class UIInputBlocker : public ComponentOf<UIInputBlocker> {
 public:
  UIInputBlocker() = default;
  explicit UIInputBlocker(bool blocks) : blocking(blocks) {}
  bool blocking = true;
};

}  // namespace eng
