// The screen-space canvas. Its reference shape is 480 by 800: its height is
// always 800 canvas pixels and its width follows the screen's shape.
//
// A UI element is an entity with a UIRect. Its rectangle is placed by an
// anchor within the parent's rectangle (0..1, origin top left; the canvas for
// a root element) plus an offset, in canvas pixels, and scaled about its
// centre by the entity's local scale (inherited). UI is drawn after the
// world, parents before children, in creation order.
#pragma once

#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/sprite_renderer.h"

namespace eng {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;  // top-left corner and size
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  bool operator==(const Rect&) const = default;
};

class UIRect : public ComponentOf<UIRect> {
 public:
  UIRect() = default;
  UIRect(Vec2 anchor_, Vec2 offset_, Vec2 size_) : anchor(anchor_), offset(offset_), size(size_) {}
  Vec2 anchor{0.5f, 0.5f};
  Vec2 offset;  // of the rectangle's centre from the anchor point
  Vec2 size{100, 100};
};

enum class FillMethod : uint8_t { Horizontal, Vertical };

// A nine-slice border, in the picture's own units (its SVG viewBox). A sliced
// image draws each unit as one canvas pixel (times the entity's scale), so
// its corners keep their size and shape whatever the rectangle; the edges
// between them are stretched along their length and the centre both ways.
// What lies in those middles must therefore look the same along the stretch
// (a flat plate, a band across it). A rectangle smaller than two borders
// shrinks them to fit. A side pair left at zero is not sliced: that axis
// stretches the whole picture as usual (a pill with round ends slices only
// left and right).
struct SliceBorder {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return left <= 0 && top <= 0 && right <= 0 && bottom <= 0; }
  bool operator==(const SliceBorder&) const = default;
};

class UIImage : public ComponentOf<UIImage> {
 public:
  UIImage() = default;
  explicit UIImage(Picture p) : picture(std::move(p)) {}
  Picture picture;
  Picture overridePicture;  // shown instead of picture when set
  Color color;
  float fillAmount = 1;  // 0..1, clipped from the left (or bottom)
  FillMethod fillMethod = FillMethod::Horizontal;
  // Empty: the picture is stretched to the rectangle. Slicing is for whole
  // plates; an image filled less than whole is drawn unsliced.
  SliceBorder slice;
  const Picture& shown() const { return overridePicture.empty() ? picture : overridePicture; }
};

// A flat colour over the whole rectangle (a dimming layer): drawn as a filled
// rectangle, so it costs no picture however large it is.
class UIFill : public ComponentOf<UIFill> {
 public:
  UIFill() = default;
  explicit UIFill(Color c) : color(c) {}
  Color color;
};

enum class TextAlign : uint8_t { Left, Center, Right };

class UIText : public ComponentOf<UIText> {
 public:
  UIText() = default;
  UIText(std::string t, float size) : text(std::move(t)), fontSize(size) {}
  std::string text;
  float fontSize = 28;  // canvas pixels
  Color color;
  TextAlign align = TextAlign::Center;
  bool bold = true;
  bool outline = true;
};

// Clicked when the pointer goes down and comes up again inside it. While the
// pointer that went down on it is held over it, the button and everything
// under it are drawn a little smaller and darker; while it is not
// interactable, greyed. A button without a handler (a layer that only
// swallows clicks) shows neither.
class UIButton : public ComponentOf<UIButton> {
 public:
  std::function<void()> onClick;
  bool interactable = true;
};

}  // namespace eng
