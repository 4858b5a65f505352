// Helpers for the SDL backend tests: a private assets folder with a few
// plain pictures, pixel reads and draw-list builders.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "backends/sdl/texture_image.h"
#include "engine/draw_list.h"

namespace sdltest {

// The font the build cut for the game.
inline std::string FontFile() { return FACET_TEST_FONT; }

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// A fresh folder with art/ holding:
//   "square"  100x100 white
//   "halves"  100x100, left half green, right half blue
//   "bands"   100x100, top half green, bottom half blue
//   "wide"    200x100 white
//   "sizeless" an <svg> without viewBox or size
// Removed again by the destructor.
class TempAssets {
 public:
  TempAssets();
  ~TempAssets();
  TempAssets(const TempAssets&) = delete;
  TempAssets& operator=(const TempAssets&) = delete;
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

// Sets an environment variable for a scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

Rgb PixelAt(const SDL_Surface* s, int x, int y);
bool Near(Rgb a, Rgb b, int tolerance = 4);
std::string ToString(Rgb c);
// Pixels within the rectangle (clipped to the surface) near the colour.
int CountNear(const SDL_Surface* s, Rgb colour, int x, int y, int w, int h, int tolerance = 4);

constexpr Rgb kWhite{255, 255, 255}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};
// The background every draw list here uses: 0.2 grey.
constexpr eng::Color kBackground{0.2f, 0.2f, 0.2f, 1};
constexpr Rgb kBackgroundRgb{51, 51, 51};

// An empty frame: camera at the origin seeing 5 units up and down, so a
// 480x800 viewport has 80 pixels per world unit.
eng::DrawList EmptyList();
eng::WorldItem Sprite(const std::string& picture, eng::Vec2 position, eng::Color color = {});

// An ARGB memory surface and SDL's software renderer drawing into it: what
// the backend's parts draw with when they are tested without a window.
struct SoftwareTarget {
  explicit SoftwareTarget(int w = 480, int h = 800);
  ~SoftwareTarget();
  SoftwareTarget(const SoftwareTarget&) = delete;
  SoftwareTarget& operator=(const SoftwareTarget&) = delete;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
};
eng::UIItem Image(const std::string& picture, eng::Rect rect, eng::Color color = {});

// The pixels of a streaming texture, row by row; empty for any other.
std::vector<uint32_t> TexturePixels(const TextureImage& img);

}  // namespace sdltest
