// shot-check: compares the installed game's screenshot with the in-tree one
// and with the same screen drawn without text.
//
//   shot-check INSTALLED.png IN_TREE.png TEXTLESS.png
//
// Passes (exit 0) when the installed shot is the in-tree one, is no blank
// frame, and differs from the text-less one where the texts are; otherwise
// one line says which and exits 1.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

// Same renderer, same frame: the pictures may differ only by rounding.
constexpr int kChannelSlack = 2;
constexpr double kMostDifferentAlike = 0.001;
// A home screen of art has thousands of colours; a blank frame a few.
constexpr size_t kFewestColours = 200;
// The texts (title, buttons' labels) cover far more than this of the screen.
constexpr double kLeastTextShare = 0.01;

struct Picture {
  SDL_Surface* s = nullptr;
  explicit Picture(const char* path) {
    if (SDL_Surface* loaded = IMG_Load(path)) {
      s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(loaded);
    }
  }
  ~Picture() {
    if (s) SDL_FreeSurface(s);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  const uint8_t* At(int x, int y) const { return static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4; }
};

bool Differ(const uint8_t* a, const uint8_t* b) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(a[c] - b[c]) > kChannelSlack) return true;
  return false;
}

// The share of pixels that differ; -1 when the sizes differ.
double DifferentShare(const Picture& a, const Picture& b) {
  if (a.s->w != b.s->w || a.s->h != b.s->h) return -1;
  long differ = 0;
  for (int y = 0; y < a.s->h; ++y)
    for (int x = 0; x < a.s->w; ++x) differ += Differ(a.At(x, y), b.At(x, y));
  return static_cast<double>(differ) / (static_cast<double>(a.s->w) * a.s->h);
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "shot-check: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: shot-check INSTALLED.png IN_TREE.png TEXTLESS.png\n");
    return 2;
  }
  const Picture installed(argv[1]), tree(argv[2]), textless(argv[3]);
  for (int i = 1; i < 4; ++i)
    if (!(i == 1 ? installed : i == 2 ? tree : textless).s)
      return Fail(std::string("cannot read ") + argv[i] + ": " + IMG_GetError());
  std::set<uint32_t> colours;
  for (int y = 0; y < installed.s->h; ++y)
    for (int x = 0; x < installed.s->w; ++x) {
      const uint8_t* p = installed.At(x, y);
      colours.insert(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    }
  if (colours.size() < kFewestColours)
    return Fail("the installed game's frame is blank: " + std::to_string(colours.size()) + " colours");
  const double fromTree = DifferentShare(installed, tree);
  if (fromTree < 0 || fromTree > kMostDifferentAlike)
    return Fail("the installed game's frame is not the in-tree one: " +
                (fromTree < 0 ? std::string("another size") : std::to_string(fromTree * 100) + "% of pixels differ"));
  const double fromTextless = DifferentShare(installed, textless);
  if (fromTextless < kLeastTextShare)
    return Fail("the installed game's frame shows no text: " + std::to_string(fromTextless * 100) +
                "% of pixels differ from the frame drawn without a font");
  std::printf("installed = in-tree (%.4f%% differ), text on %.2f%% of the screen, %zu colours\n", fromTree * 100,
              fromTextless * 100, colours.size());
  return 0;
}
