// What names a picture raster: its SVG source, the pixel size it is drawn
// at, its turn and its look. No SDL, so that the redraw planner can compare
// rasters without a renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct PictureSource {
  bool ok = false;
  std::string svg;
  float x = 0, y = 0;           // the viewBox's origin
  float width = 0, height = 0;  // SVG user units
};

inline constexpr uint8_t kGreyedLook = 1, kFlipXLook = 2, kFlipYLook = 4;

// Sources never move once made, so a raster is keyed by its source's address.
struct PictureKey {
  const PictureSource* source = nullptr;
  int w = 0, h = 0;
  int turn = 0;      // whole degrees clockwise; upright rasters 0
  uint8_t look = 0;  // kGreyedLook, kFlipXLook, kFlipYLook
  bool operator==(const PictureKey&) const = default;
};

struct PictureKeyHash {
  size_t operator()(const PictureKey& k) const {
    size_t h = std::hash<const void*>{}(k.source);
    for (const int v : {k.w, k.h, k.turn, static_cast<int>(k.look)})
      h ^= std::hash<int>{}(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
  }
};
