// Rasters kept on disk between runs, so that a start at a screen size seen
// before reads its first pictures instead of rasterising them again.
//
// One file per raster, <dir>/<key>.argb, the key a hash of the SVG's bytes,
// the pixel size, the build's name and the file format: new art, another
// size or another build never meets an old file. The file is a header (magic,
// format, size, key, the raster's opaque flag and inked box, a checksum of
// all of it and the pixels) followed by the ARGB8888 words row by row. A
// missing, cut, lengthened or altered file, or one whose header names
// another key or size, is not read: the caller rasterises and stores again.
//
// Files are written whole under a temporary name and renamed over the old
// one, so a reader sees an old file, a new one or none. A folder that cannot
// be made or written simply holds nothing; Store says why, never throws.
// Trim keeps the folder under a byte limit, the files written longest ago
// going first.
//
// Load, Store and Trim share nothing but a counter: worker threads may call
// them side by side (two stores of the same key are two whole files, the
// last rename wins).
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "backends/sdl/dirty_regions.h"
#include "backends/sdl/texture_image.h"

// A raster and what the painter needs to know of its pixels.
struct CachedRaster {
  SurfacePtr surface;  // ARGB8888
  bool opaque = false;
  PixelBox inked;
};

class RasterDiskCache {
 public:
  static constexpr uint32_t kFormat = 1;
  static constexpr size_t kDefaultByteLimit = size_t{48} << 20;

  // `dir` empty: no cache. `build` names the build (its version): rasters of
  // another build are never read.
  RasterDiskCache(std::string dir, std::string build, size_t byteLimit = kDefaultByteLimit);

  bool enabled() const { return !dir_.empty(); }
  const std::string& dir() const { return dir_; }

  // The key of `svg` rasterised at w by h pixels by this build.
  uint64_t Key(std::string_view svg, int w, int h) const;
  std::string PathOf(uint64_t key) const;

  // The raster stored for `key` at w by h pixels; false when there is none
  // that checks out whole.
  bool Load(uint64_t key, int w, int h, CachedRaster& out) const;
  // Writes the raster under `key`; false with `error` set when it could not.
  bool Store(uint64_t key, const CachedRaster& raster, std::string& error) const;
  // Removes the oldest raster files until the folder's hold at most the limit.
  void Trim() const;

 private:
  std::string dir_;
  uint64_t buildHash_ = 0;
  size_t byteLimit_ = 0;
  mutable std::atomic<uint64_t> serial_{0};  // names temporary files
};

// $XDG_CACHE_HOME/facet/rasters, else $HOME/.cache/facet/rasters (each only
// when absolute); empty when neither names one.
std::string DefaultRasterCacheDir();

// A 64-bit hash of bytes, four lanes at a time (fast over megabytes of
// pixels); no protection against a chosen collision, only against damage.
uint64_t HashBytes(const void* data, size_t size, uint64_t seed = 0);
