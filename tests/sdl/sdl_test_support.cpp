/*
 * Builds what the SDL tests draw and reads back the result. TempAssets writes small SVG pictures
 * to a folder, Sprite and Image make items that refer to a picture by name, and EmptyList gives
 * the frame to push them into. On the way back, CountNear tests pixels through PixelAt and Near,
 * while TexturePixels copies out a locked texture. TempAssets, ScopedEnv and SoftwareTarget undo
 * their setup in their destructors, so each must outlive whatever relies on it.
 */
#include "sdl_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

namespace sdltest {
namespace {

void Write(const std::filesystem::path& path, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is flushed before Write
  // returns.
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TempAssets::TempAssets() {
  namespace fs = std::filesystem;
  static std::atomic<int> counter{0};
  // The process id keeps test programs running side by side apart, the counter keeps instances
  // within one apart. It is raised before use, so the first folder ends in "-1".
  const fs::path dir =
      fs::temp_directory_path() / ("facet-sdl-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  fs::create_directories(dir / "art");
  dir_ = dir.string();
  Write(dir / "art/square.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><rect width="100" height="100" fill="#ffffff"/></svg>)");
  Write(dir / "art/halves.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
  <rect x="0" y="0" width="50" height="100" fill="#00ff00"/>
  <rect x="50" y="0" width="50" height="100" fill="#0000ff"/>
</svg>)");
  Write(dir / "art/bands.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
  <rect x="0" y="0" width="100" height="50" fill="#00ff00"/>
  <rect x="0" y="50" width="100" height="50" fill="#0000ff"/>
</svg>)");
  Write(dir / "art/wide.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg"
     viewBox="0 0 200 100" stroke-width="3"><rect width="200" height="100" fill="#ffffff"/></svg>)");
  Write(dir / "art/sizeless.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="10" height="10" fill="#ffffff"/></svg>)");
}

TempAssets::~TempAssets() {
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing a filesystem error out of
  // the destructor.
  std::filesystem::remove_all(dir_, ec);
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
  // The old value is copied before the change below, which may invalidate getenv's pointer. had_
  // tells a variable that was unset from one that was set but empty.
  if (const char* old = std::getenv(name_.c_str())) {
    had_ = true;
    old_ = old;
  }
  if (value)
    setenv(name_.c_str(), value, 1);
  else
    unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

Rgb PixelAt(const SDL_Surface* s, int x, int y) {
  if (x < 0 || y < 0 || x >= s->w || y >= s->h) return {-1, -1, -1};
  // pitch counts bytes and may exceed four times the width, so rows are stepped in bytes.
  const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
  Uint32 p = 0;
  // Assumes four bytes per pixel. The surface's own format then decodes them, so the channel order
  // does not matter.
  SDL_memcpy(&p, row + static_cast<ptrdiff_t>(x) * 4, 4);
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(p, s->format, &r, &g, &b);
  return {r, g, b};
}

bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string ToString(Rgb c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

int CountNear(const SDL_Surface* s, Rgb colour, int x, int y, int w, int h, int tolerance) {
  int n = 0;
  // Clipping keeps the part inside the surface: x = -5 with w = 10 visits columns 0 to 4.
  for (int yy = std::max(0, y); yy < std::min(s->h, y + h); ++yy)
    for (int xx = std::max(0, x); xx < std::min(s->w, x + w); ++xx)
      if (Near(PixelAt(s, xx, yy), colour, tolerance)) ++n;
  return n;
}

eng::DrawList EmptyList() {
  eng::DrawList list;
  list.orthographicSize = 5;
  list.background = kBackground;
  return list;
}

SoftwareTarget::SoftwareTarget(int w, int h) {
  surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface) renderer = SDL_CreateSoftwareRenderer(surface);
}

SoftwareTarget::~SoftwareTarget() {
  // The renderer goes first because it draws into the surface.
  if (renderer) SDL_DestroyRenderer(renderer);
  if (surface) SDL_FreeSurface(surface);
}

eng::WorldItem Sprite(const std::string& picture, eng::Vec2 position, eng::Color color) {
  eng::WorldItem w;
  w.kind = eng::WorldItem::Kind::Sprite;
  w.picture = picture;
  w.position = eng::Vec3(position);
  w.color = color;
  return w;
}

eng::UIItem Image(const std::string& picture, eng::Rect rect, eng::Color color) {
  eng::UIItem u;
  u.kind = eng::UIItem::Kind::Image;
  u.picture = picture;
  u.rect = rect;
  u.color = color;
  return u;
}

std::vector<uint32_t> TexturePixels(const TextureImage& img) {
  std::vector<uint32_t> out;
  void* pixels = nullptr;
  int pitch = 0;
  if (!img.direct || SDL_LockTexture(img.texture.get(), nullptr, &pixels, &pitch) != 0) return out;
  for (int y = 0; y < img.h; ++y) {
    // Copying w pixels per row leaves out any padding the pitch adds, so the result holds w * h
    // values.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pixels) + y * pitch);
    out.insert(out.end(), row, row + img.w);
  }
  SDL_UnlockTexture(img.texture.get());
  return out;
}

}  // namespace sdltest
