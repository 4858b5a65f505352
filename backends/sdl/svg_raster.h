// SVG pictures turned into pixels with SDL_image's loader, at exactly the
// size asked for, and what the backend reads of an SVG's root tag.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

// The value of `name="..."` inside one tag, or empty. The name must start
// the attribute so "stroke-width" never reads as "width".
std::string_view AttributeValue(std::string_view tag, std::string_view name);

// The root's viewBox (or 0, 0, width, height) in user units; false when the
// picture has no size.
struct SvgBox {
  float x = 0, y = 0, w = 0, h = 0;
};
bool ReadSvgBox(const std::string& svg, SvgBox& box);

// The picture with `attrs` written last in its root tag, so they override
// the root's own (the loader keeps the last value it reads); empty when it
// has no root tag.
std::string WithRootAttributes(const std::string& svg, std::string_view attrs);

// The picture with its root told to fill exactly w by h pixels, its user
// units stretched to fit (the loader then scales by one); empty when it has
// no root tag.
std::string ExactSizeSvg(const std::string& svg, int w, int h);

// A w by h surface of the picture (its box stretched to fill it), or null
// with SDL's error set.
SDL_Surface* RasteriseSvg(const std::string& svg, int w, int h);
// The same for a picture whose root already says its size in pixels.
SDL_Surface* LoadSvgAt(const std::string& svg, int w, int h);

// The loader's name and version, as it runs (not as it was built against).
std::string RasteriserVersion();
