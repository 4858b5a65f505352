/*
 * Builds the small raster of a nine-slice picture from its SVG text. PlanAxis settles one axis:
 * how many pixels its three pieces get and which picture units they come from. Rasterise pairs two
 * such plans into a 3 by 3 grid, has CroppedSvg narrow the viewBox to a piece, loads that with
 * LoadSvgAt and copies it into the shared surface. No state is kept between calls, and the
 * finished surface is the caller's to free.
 */
#include "backends/sdl/sliced_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "backends/sdl/svg_raster.h"

namespace sliced {

Axis PlanAxis(float units, float start, float end, float pixelsPerUnit, int shownPixels) {
  Axis a;
  const int shown = std::max(0, shownPixels);
  // The floor keeps the range of both clamps valid for a zero or negative length. The start border
  // is served first; the end gets at most what is left.
  units = std::max(units, 1e-3f);
  start = std::clamp(start, 0.0f, units);
  end = std::clamp(end, 0.0f, units - start);
  if (start <= 0 && end <= 0) {
    a.shown[1] = shown;
    a.raster[1] = std::min(shown, kMaxPiecePixels);
    a.to[1] = units;
    return a;
  }
  int s = static_cast<int>(std::lround(start * pixelsPerUnit));
  int e = static_cast<int>(std::lround(end * pixelsPerUnit));
  if (s + e >= shown) {
    const int total = s + e;
    // Borders of 10 and 10 pixels across 15 become 8 (7.5 rounded) and 7: the end takes the
    // remainder, so the sum stays exact.
    s = total > 0 ? static_cast<int>(std::lround(static_cast<double>(s) * shown / total)) : 0;
    e = shown - s;
  }
  a.shown[0] = s;
  a.shown[2] = e;
  a.raster[0] = std::min(s, kMaxPiecePixels);
  a.raster[2] = std::min(e, kMaxPiecePixels);
  a.shown[1] = shown - s - e;
  a.raster[1] = std::min(kMiddlePixels, a.shown[1]);
  // The scale the corners were rasterised at, so that the raster sizes alone
  // decide every piece.
  pixelsPerUnit = static_cast<float>(a.raster[0] + a.raster[2]) / (start + end);
  a.from[0] = 0;
  a.to[0] = start;
  a.from[2] = units - end;
  a.to[2] = units;
  // The strip is cut from the middle of the art at the corners' scale, so it
  // meets them without a step.
  const float centre = (start + units - end) / 2;
  // With 100 units, borders of 20, 2 pixels per unit and 300 pixels shown, the strip has 4 pixels,
  // half is 1 and the cut runs from 49 to 51. The floors keep the division finite when the corners
  // have no pixels.
  const float half = static_cast<float>(std::max(1, a.raster[1])) / std::max(1e-3f, pixelsPerUnit) / 2;
  a.from[1] = centre - half;
  a.to[1] = centre + half;
  return a;
}

std::string CroppedSvg(const std::string& svg, float x, float y, float w, float h, int pxW, int pxH) {
  char attrs[256];
  std::snprintf(attrs, sizeof attrs,
                " viewBox=\"%.4f %.4f %.4f %.4f\" width=\"%d\" height=\"%d\" preserveAspectRatio=\"none\"", x, y, w,
                h, pxW, pxH);
  return WithRootAttributes(svg, attrs);
}

SDL_Surface* Rasterise(const std::string& svg, const Axis& x, const Axis& y) {
  const int w = x.rasterTotal(), h = y.rasterTotal();
  if (w <= 0 || h <= 0) return nullptr;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out) return nullptr;
  int top = 0;
  for (int row = 0; row < 3; ++row) {
    int left = 0;
    for (int col = 0; col < 3; ++col) {
      const int pw = x.raster[col], ph = y.raster[row];
      if (pw > 0 && ph > 0) {
        const std::string piece =
            CroppedSvg(svg, x.from[col], y.from[row], x.to[col] - x.from[col], y.to[row] - y.from[row], pw, ph);
        // Cut to the size asked for, so float error stays out of the
        // neighbouring piece.
        SDL_Surface* surf = piece.empty() ? nullptr : LoadSvgAt(piece, pw, ph);
        if (!surf) {
          SDL_FreeSurface(out);
          return nullptr;
        }
        // Copies alpha as it is; blending onto the transparent surface would darken
        // half-transparent edges.
        SDL_SetSurfaceBlendMode(surf, SDL_BLENDMODE_NONE);
        SDL_Rect from{0, 0, std::min(pw, surf->w), std::min(ph, surf->h)};
        SDL_Rect at{left, top, from.w, from.h};
        SDL_BlitSurface(surf, &from, out, &at);
        SDL_FreeSurface(surf);
      }
      left += pw;
    }
    top += y.raster[row];
  }
  return out;
}

}  // namespace sliced
