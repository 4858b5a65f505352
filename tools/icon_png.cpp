// facet-icon-png: renders an SVG into a square PNG of a given size, the way
// the game renders its pictures (SDL2_image's rasteriser). The build makes
// the menu icon's PNG sizes with it.
//
//   facet-icon-png IN.svg SIZE OUT.png
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int kMaxSize = 4096;

int Fail(const std::string& what) {
  std::fprintf(stderr, "facet-icon-png: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: facet-icon-png IN.svg SIZE OUT.png\n");
    return 2;
  }
  char* end = nullptr;
  const long size = std::strtol(argv[2], &end, 10);
  if (*end != '\0' || size < 1 || size > kMaxSize) {
    std::fprintf(stderr, "facet-icon-png: bad size %s (1 to %d)\n", argv[2], kMaxSize);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return Fail(std::string("cannot read ") + argv[1]);
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  const int px = static_cast<int>(size);
  SDL_Surface* drawn = rw ? IMG_LoadSizedSVG_RW(rw, px, px) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!drawn) return Fail(std::string(argv[1]) + " could not be rendered: " + IMG_GetError());
  // A picture that is not square is centred on a clear square.
  SDL_Surface* square = SDL_CreateRGBSurfaceWithFormat(0, px, px, 32, SDL_PIXELFORMAT_RGBA32);
  int status = 0;
  if (!square) {
    status = Fail(std::string("no surface: ") + SDL_GetError());
  } else {
    SDL_FillRect(square, nullptr, SDL_MapRGBA(square->format, 0, 0, 0, 0));
    SDL_SetSurfaceBlendMode(drawn, SDL_BLENDMODE_NONE);
    SDL_Rect at{(px - drawn->w) / 2, (px - drawn->h) / 2, drawn->w, drawn->h};
    SDL_BlitSurface(drawn, nullptr, square, &at);
    if (IMG_SavePNG(square, argv[3]) != 0) status = Fail(std::string("cannot write ") + argv[3] + ": " + IMG_GetError());
    SDL_FreeSurface(square);
  }
  SDL_FreeSurface(drawn);
  return status;
}
