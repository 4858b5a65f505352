// The reference a turned raster is measured against, in tests and the
// benchmark: the art itself rasterised turned, the SVG wrapped in one
// transform (how the backend made turned pictures before it turned rasters).
#pragma once

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "backends/sdl/svg_raster.h"
#include "backends/sdl/turn_raster.h"

namespace sdltest {

// The picture drawn w by h pixels, mirrored as asked, turned `degrees`
// clockwise about its centre, in a raster of TurnedBox(w, h, degrees); null
// when the art has no root or no size.
inline SDL_Surface* RasteriseTurnedSvg(const std::string& svg, int w, int h, int degrees, bool flipX = false,
                                       bool flipY = false) {
  SvgBox ub;
  const size_t start = svg.find("<svg");
  const size_t end = start == std::string::npos ? start : svg.find('>', start);
  const size_t close = svg.rfind("</svg");
  if (!ReadSvgBox(svg, ub) || end == std::string::npos || svg[end - 1] == '/' || close == std::string::npos ||
      close < end)
    return nullptr;
  const SDL_Point box = TurnedBox(w, h, degrees);
  const double r = degrees * 3.14159265358979323846 / 180, c = std::cos(r), s = std::sin(r);
  const double kx = w / static_cast<double>(ub.w) * (flipX ? -1 : 1), ky = h / static_cast<double>(ub.h) * (flipY ? -1 : 1);
  // SVG's matrix(a b c d e f): x' = a x + c y + e, y' = b x + d y + f.
  const double a = c * kx, b = s * kx, cc = -s * ky, d = c * ky;
  const double ux = ub.x + ub.w / 2.0, uy = ub.y + ub.h / 2.0;
  const double e = box.x / 2.0 - (a * ux + cc * uy), f = box.y / 2.0 - (b * ux + d * uy);
  char group[256];
  std::snprintf(group, sizeof group, "<g transform=\"matrix(%.9g %.9g %.9g %.9g %.9g %.9g)\">", a, b, cc, d, e, f);
  const std::string root = " width=\"" + std::to_string(box.x) + "\" height=\"" + std::to_string(box.y) +
                           "\" viewBox=\"0 0 " + std::to_string(box.x) + ' ' + std::to_string(box.y) +
                           "\" preserveAspectRatio=\"none\"";
  const std::string turned =
      svg.substr(0, end) + root + '>' + group + svg.substr(end + 1, close - end - 1) + "</g>" + svg.substr(close);
  SDL_Surface* surf = LoadSvgAt(turned, box.x, box.y);
  if (!surf || surf->format->format == SDL_PIXELFORMAT_ARGB8888) return surf;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(surf);
  return argb;
}

}  // namespace sdltest
