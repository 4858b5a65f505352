// Small helpers for assembling canvas elements in scene builders.
#pragma once

#include <functional>
#include <string>

#include "engine/engine.h"
#include "engine/ui.h"

namespace ui {

// Nine-slice borders of the plates drawn at many sizes, in their pictures'
// units: the corners (the round ends) keep their shape and only flat middles
// stretch, so a big plate costs no more raster than a small one.
constexpr eng::SliceBorder kPanelSlice{40, 72, 40, 48};  // "ui_panel"
constexpr eng::SliceBorder kButtonSlice{30, 0, 30, 0};   // "ui_button"

eng::Entity* Rect(eng::Engine& e, eng::Entity* parent, std::string name, eng::Vec2 anchor, eng::Vec2 offset,
                  eng::Vec2 size);
eng::UIImage* Image(eng::Engine& e, eng::Entity* parent, std::string name, eng::Picture picture, eng::Vec2 anchor,
                    eng::Vec2 offset, eng::Vec2 size);
eng::UIText* Text(eng::Engine& e, eng::Entity* parent, std::string name, std::string text, float fontSize,
                  eng::Vec2 anchor, eng::Vec2 offset, eng::Vec2 size);
// A dialog plate on the sliced "ui_panel".
eng::UIImage* Panel(eng::Engine& e, eng::Entity* parent, std::string name, eng::Vec2 anchor, eng::Vec2 offset,
                    eng::Vec2 size);
// A labelled button on the sliced "ui_button" plate.
eng::Entity* Button(eng::Engine& e, eng::Entity* parent, std::string name, std::string label, eng::Vec2 anchor,
                    eng::Vec2 offset, eng::Vec2 size, std::function<void()> onClick);
// A round button carrying an icon; returns the icon image (toggles change it).
eng::UIImage* IconButton(eng::Engine& e, eng::Entity* parent, std::string name, eng::Picture icon, eng::Vec2 anchor,
                         eng::Vec2 offset, float size, std::function<void()> onClick);
// A full-screen dim layer: the root of a modal screen.
eng::Entity* Screen(eng::Engine& e, std::string name);

}  // namespace ui
