/*
 * Edits an SVG's root tag as plain text and passes the result to SDL_image, so that a picture
 * comes out at the size asked for. RasteriseSvg writes that size into the root through
 * ExactSizeSvg and WithRootAttributes, and LoadSvgAt then loads the text and trims any excess.
 * ReadSvgBox goes the other way, taking the picture's box from the root through AttributeValue. No
 * state is kept between calls, and a returned surface is the caller's to free.
 */
#include "backends/sdl/svg_raster.h"

#include <SDL_image.h>

#include <algorithm>
#include <sstream>

std::string_view AttributeValue(std::string_view tag, std::string_view name) {
  size_t pos = 0;
  while ((pos = tag.find(name, pos)) != std::string_view::npos) {
    const bool starts = pos > 0 && (tag[pos - 1] == ' ' || tag[pos - 1] == '\n' || tag[pos - 1] == '\t' ||
                                    tag[pos - 1] == '\r');
    size_t p = pos + name.size();
    // Moved on before the checks, so each `continue` searches past this match instead of finding
    // it again.
    pos = p;
    if (!starts) continue;
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) continue;
    const char quote = tag[p++];
    const size_t end = tag.find(quote, p);
    if (end == std::string_view::npos) return {};
    // A view into `tag`, valid only as long as the text behind it.
    return tag.substr(p, end - p);
  }
  return {};
}

bool ReadSvgBox(const std::string& svg, SvgBox& box) {
  const size_t start = svg.find("<svg");
  if (start == std::string::npos) return false;
  const size_t end = svg.find('>', start);
  const std::string_view tag = std::string_view(svg).substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (std::string text(AttributeValue(tag, "viewBox")); !text.empty()) {
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream in(text);
    SvgBox b;
    // Read into a scratch box, so a viewBox that is short or has no area leaves `box` alone and
    // falls through to width and height.
    if (in >> b.x >> b.y >> b.w >> b.h && b.w > 0 && b.h > 0) {
      box = b;
      return true;
    }
  }
  const std::string ws(AttributeValue(tag, "width")), hs(AttributeValue(tag, "height"));
  // strtof stops at the first character that is no number: "100px" gives 100, and a missing
  // attribute gives 0, which makes the result false.
  box = {0, 0, std::strtof(ws.c_str(), nullptr), std::strtof(hs.c_str(), nullptr)};
  return box.w > 0 && box.h > 0;
}

std::string WithRootAttributes(const std::string& svg, std::string_view attrs) {
  const size_t start = svg.find("<svg");
  if (start == std::string::npos) return {};
  size_t end = svg.find('>', start);
  if (end == std::string::npos) return {};
  // In a self-closed root the attributes must go before the slash.
  if (end > start && svg[end - 1] == '/') --end;
  std::string out;
  out.reserve(svg.size() + attrs.size());
  out.append(svg, 0, end).append(attrs).append(svg, end);
  return out;
}

std::string ExactSizeSvg(const std::string& svg, int w, int h) {
  return WithRootAttributes(svg, " width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
                                     "\" preserveAspectRatio=\"none\"");
}

// The loader rounds its size up, so float error can add a nearly empty
// column or row; cut it so the raster is the size asked for.
SDL_Surface* LoadSvgAt(const std::string& svg, int w, int h) {
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  SDL_Surface* surf = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (surf && (surf->w > w || surf->h > h)) {
    SDL_Surface* cut = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (cut) {
      // Copies alpha as it is; blending onto the zeroed surface would darken half-transparent
      // pixels.
      SDL_SetSurfaceBlendMode(surf, SDL_BLENDMODE_NONE);
      SDL_BlitSurface(surf, nullptr, cut, nullptr);
      SDL_FreeSurface(surf);
      surf = cut;
    }
  }
  return surf;
}

SDL_Surface* RasteriseSvg(const std::string& svg, int w, int h) {
  const std::string exact = ExactSizeSvg(svg, w, h);
  return LoadSvgAt(exact.empty() ? svg : exact, w, h);
}

std::string RasteriserVersion() {
  const SDL_version* v = IMG_Linked_Version();
  return "SDL_image " + std::to_string(v->major) + '.' + std::to_string(v->minor) + '.' + std::to_string(v->patch);
}
