/*
 * Assembles canvas elements in layers: Rect makes an entity with a placed rectangle, Image and
 * Text add one drawable to it, and the remaining helpers combine those. Each helper returns the
 * part its callers go on to use, as a plain pointer to something the engine created. No state is
 * kept between calls.
 */
#include "scenes/ui_builder.h"

namespace ui {

eng::Entity* Rect(eng::Engine& e, eng::Entity* parent, std::string name, eng::Vec2 anchor, eng::Vec2 offset,
                  eng::Vec2 size) {
  eng::Entity* r = e.Create(std::move(name), parent);
  r->Add<eng::UIRect>(anchor, offset, size);
  return r;
}

eng::UIImage* Image(eng::Engine& e, eng::Entity* parent, std::string name, eng::Picture picture, eng::Vec2 anchor,
                    eng::Vec2 offset, eng::Vec2 size) {
  eng::Entity* r = Rect(e, parent, std::move(name), anchor, offset, size);
  return r->Add<eng::UIImage>(std::move(picture));
}

eng::UIText* Text(eng::Engine& e, eng::Entity* parent, std::string name, std::string text, float fontSize,
                  eng::Vec2 anchor, eng::Vec2 offset, eng::Vec2 size) {
  eng::Entity* r = Rect(e, parent, std::move(name), anchor, offset, size);
  return r->Add<eng::UIText>(std::move(text), fontSize);
}

eng::UIImage* Panel(eng::Engine& e, eng::Entity* parent, std::string name, eng::Vec2 anchor, eng::Vec2 offset,
                    eng::Vec2 size) {
  eng::UIImage* plate = Image(e, parent, std::move(name), "ui_panel", anchor, offset, size);
  plate->slice = kPanelSlice;
  return plate;
}

// The label fills the plate and takes its font size from the height: a button 72 high gets 0.42 *
// 72, about 30. Its offset of -1 lifts the text slightly.
eng::Entity* Button(eng::Engine& e, eng::Entity* parent, std::string name, std::string label, eng::Vec2 anchor,
                    eng::Vec2 offset, eng::Vec2 size, std::function<void()> onClick) {
  eng::UIImage* plate = Image(e, parent, std::move(name), "ui_button", anchor, offset, size);
  plate->slice = kButtonSlice;
  eng::Entity* b = &plate->entity();
  b->Add<eng::UIButton>()->onClick = std::move(onClick);
  Text(e, b, "Label", std::move(label), size.y * 0.42f, {0.5f, 0.5f}, {0, -1}, size);
  return b;
}

eng::UIImage* IconButton(eng::Engine& e, eng::Entity* parent, std::string name, eng::Picture icon, eng::Vec2 anchor,
                         eng::Vec2 offset, float size, std::function<void()> onClick) {
  // The click handler sits on the plate, so the whole circle's area responds and not just the
  // icon, which is 62% as wide: about 40 on a 64 plate.
  eng::UIImage* plate = Image(e, parent, std::move(name), "ui_button_round", anchor, offset, {size, size});
  plate->entity().Add<eng::UIButton>()->onClick = std::move(onClick);
  return Image(e, &plate->entity(), "Icon", std::move(icon), {0.5f, 0.5f}, {0, 0}, {size * 0.62f, size * 0.62f});
}

// The dim under the pause, win and lose screens: a flat colour, not a picture.
constexpr eng::Color kDimColor{5 / 255.0f, 6 / 255.0f, 12 / 255.0f, 0.62f};

eng::Entity* Screen(eng::Engine& e, std::string name) {
  // Larger than the 480 by 800 menu roots, so the dim reaches 80 past them on either side and 200
  // above and below.
  eng::Entity* s = Rect(e, nullptr, std::move(name), {0.5f, 0.5f}, {0, 0}, {640, 1200});
  s->Add<eng::UIFill>(kDimColor);
  // The dim layer swallows clicks meant for the play screen's own buttons.
  s->Add<eng::UIButton>();
  return s;
}

}  // namespace ui
