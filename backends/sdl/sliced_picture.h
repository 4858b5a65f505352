// Nine-slice rasters. A sliced picture is kept as one small raster of nine
// pieces: the corners at their on-screen size, and each edge and the centre
// as a strip a few pixels thin, cut from the middle of the art at the same
// scale. Drawing copies the corners one to one and stretches the strips, so a
// plate of any size costs its corners' pixels, not its rectangle's. Each
// piece is rasterised on its own, with the SVG's viewBox cut to it: no pixel
// of the full-size picture is ever made.
#pragma once

#include <SDL.h>

#include <string>

#include "engine/ui.h"

namespace sliced {

// Pixels the stretched middles are rasterised with, across their stretch.
constexpr int kMiddlePixels = 4;
// No piece is rasterised longer than this (a runaway scale); it is stretched.
constexpr int kMaxPiecePixels = 2048;

// One axis of a sliced picture: the three pieces' raster sizes, the pixels
// each covers on screen, and the picture units each is cut from.
struct Axis {
  int raster[3] = {0, 0, 0};
  int shown[3] = {0, 0, 0};
  float from[3] = {0, 0, 0}, to[3] = {0, 0, 0};  // picture units
  int rasterTotal() const { return raster[0] + raster[1] + raster[2]; }
  bool operator==(const Axis&) const = default;
};

// An axis `units` long in the picture with borders `start` and `end` (picture
// units), each unit `pixelsPerUnit` on screen, across `shownPixels` pixels.
// Borders that are both zero leave the axis unsliced: one piece, the whole
// picture at its shown size. Borders too wide for the shown size shrink in
// proportion, and the middle then vanishes.
Axis PlanAxis(float units, float start, float end, float pixelsPerUnit, int shownPixels);

// The picture with its viewBox cut to x, y, w, h (picture units) and its root
// told to fill exactly pxW by pxH pixels; empty when it has no root tag.
std::string CroppedSvg(const std::string& svg, float x, float y, float w, float h, int pxW, int pxH);

// The nine pieces in one ARGB8888 raster of x.rasterTotal() by
// y.rasterTotal() pixels, each piece where its place in the picture puts it;
// null when a piece could not be rasterised.
SDL_Surface* Rasterise(const std::string& svg, const Axis& x, const Axis& y);

}  // namespace sliced
