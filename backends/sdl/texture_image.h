// A texture made for drawing (a picture raster or a text image) and what is
// known of its pixels; shared by the caches that make them and the painter
// that draws them. The image owns its texture (and raster, when it keeps one).
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "backends/sdl/dirty_regions.h"

struct TextureDeleter {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct TextureImage {
  TexturePtr texture;
  // Upright pictures that are also drawn turned keep the ARGB raster the
  // turned ones are made from; null elsewhere.
  SurfacePtr raster;
  int w = 0, h = 0;
  bool opaque = false;  // every pixel at full alpha
  // On the software renderer a streaming texture, whose pixels the painter
  // blends itself (blend.h) where a copy is one to one.
  bool direct = false;
  PixelBox inked;  // pictures: the pixels not fully transparent, from the raster's corner
};

// A colour channel in [0, 1] as a byte.
inline Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
