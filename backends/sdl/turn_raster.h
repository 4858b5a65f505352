// A raster turned in software, for pictures drawn turned on the software
// renderer: turning the upright raster once is a fraction of the cost of
// rasterising the art again turned, and looks the same to a player.
//
// Contract:
// - `upright` is an ARGB8888 surface, straight (not premultiplied) alpha as
//   SDL blends it; it is only read.
// - The result is a new ARGB8888 surface of exactly TurnedBox(w, h, degrees)
//   pixels: the upright picture mirrored as asked (about its own centre),
//   then turned `degrees` clockwise on screen, its centre at the box's centre.
//   Outside the turned picture it is fully transparent.
// - Quarter turns (0, 90, 180, 270, with or without mirrors) are exact
//   copies of the upright pixels. Other turns sample each result pixel's
//   centre bilinearly from the upright raster, on premultiplied colour, so
//   transparent neighbours do not darken edges; pixels whose alpha rounds to
//   zero are transparent black.
// - Null (with SDL's error set) when the surface is missing, not ARGB8888,
//   or the result cannot be allocated. Any degree is taken modulo 360.
#pragma once

#include <SDL.h>

// The whole pixels that hold a w by h rectangle turned `degrees` about its
// centre (at least one by one); what is less than a thousandth of a pixel
// over is float error.
SDL_Point TurnedBox(int w, int h, int degrees);

SDL_Surface* TurnRaster(const SDL_Surface* upright, int degrees, bool flipX, bool flipY);
