// The backend's own blend for one-to-one copies on the software renderer:
// exact at the ends of the alpha range, rounded in between, every row and
// only the rows' pixels, and a picture that looks as SDL's copy made it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "backends/sdl/blend.h"
#include "backends/sdl/sdl_backend.h"
#include "tests/sdl/sdl_test_support.h"

namespace {

constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

TEST(Blend, PixelFormula) {
  struct Case {
    const char* what;
    uint32_t src, dst, want;
  };
  const Case cases[] = {
      {"clear keeps the destination", Argb(0, 200, 100, 50), Argb(255, 1, 2, 3), Argb(255, 1, 2, 3)},
      {"solid replaces it", Argb(255, 200, 100, 50), Argb(255, 1, 2, 3), Argb(255, 200, 100, 50)},
      {"half mixes, rounded to nearest", Argb(128, 255, 0, 100), Argb(255, 0, 255, 100),
       Argb(255, 128, 127, 100)},
      {"over a clear destination the alpha is the source's", Argb(64, 255, 255, 255), Argb(0, 0, 0, 0),
       Argb(64, 64, 64, 64)},
      {"alphas combine", Argb(128, 0, 0, 0), Argb(128, 0, 0, 0), Argb(192, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blend::OverPixel(c.src, c.dst), c.want) << c.what;
    uint32_t d = c.dst;
    blend::Over(&c.src, 4, &d, 4, 1, 1);
    EXPECT_EQ(d, c.want) << c.what << ", through Over";
  }
}

// Rows of every width up to a few vector steps, with pitches wider than the
// rows: each pixel is the formula's, and what lies past a row is untouched.
TEST(Blend, RowsOfEveryWidthAndNothingPastThem) {
  std::mt19937 rng(7);
  for (int w = 1; w <= 13; ++w) {
    const int h = 3, stride = w + 5;
    std::vector<uint32_t> src(static_cast<size_t>(stride * h)), dst(src.size());
    for (auto& p : src) {
      const uint32_t pick = rng() % 4;  // clear, solid and in between all occur
      const uint32_t a = pick == 0 ? 0 : pick == 1 ? 255 : rng() & 0xff;
      p = a << 24 | (rng() & 0xffffff);
    }
    for (auto& p : dst) p = static_cast<uint32_t>(rng());
    std::vector<uint32_t> over = dst, copied = dst;
    blend::Over(src.data(), stride * 4, over.data(), stride * 4, w, h);
    blend::Copy(src.data(), stride * 4, copied.data(), stride * 4, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < stride; ++x) {
        const size_t i = static_cast<size_t>(y * stride + x);
        const bool inside = x < w;
        EXPECT_EQ(over[i], inside ? blend::OverPixel(src[i], dst[i]) : dst[i]) << "w " << w << " at " << x << "," << y;
        EXPECT_EQ(copied[i], inside ? src[i] : dst[i]) << "w " << w << " at " << x << "," << y;
      }
  }
}

// A translucent, soft-edged picture drawn by the backend's blend and the
// same one left to SDL (a tint a hair below white sends it there).
TEST(Blend, LooksAsSdlsCopyDid) {
  sdltest::TempAssets assets;
  {
    std::ofstream f(std::filesystem::path(assets.dir()) / "art/soft.svg");
    f << R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
  <defs><radialGradient id="g"><stop offset="0" stop-color="#ff8040"/>
  <stop offset="1" stop-color="#2060ff" stop-opacity="0"/></radialGradient></defs>
  <rect width="100" height="100" fill="#40c060" fill-opacity="0.4"/>
  <circle cx="50" cy="50" r="45" fill="url(#g)"/></svg>)svg";
  }
  auto draw = [&](eng::Color color) {
    SdlBackend::Options o;
    o.assetsDir = assets.dir();
    o.fontFile = sdltest::FontFile();
    o.offscreenSurface = true;
    auto backend = std::make_unique<SdlBackend>(o);
    eng::DrawList list = sdltest::EmptyList();
    list.world.push_back(sdltest::Sprite("halves", {0, 0}));
    list.world.push_back(sdltest::Sprite("soft", {0.3f, 0.2f}, color));
    backend->Render(list, true);
    return backend;
  };
  const auto ours = draw({1, 1, 1, 1});
  const auto sdls = draw({1, 1, 1, 254.0f / 255});
  const SDL_Surface* a = ours->targetSurface();
  const SDL_Surface* b = sdls->targetSurface();
  ASSERT_TRUE(a && b);
  int worst = 0, mixed = 0;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x) {
      const sdltest::Rgb p = sdltest::PixelAt(a, x, y), q = sdltest::PixelAt(b, x, y);
      worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
      if (!sdltest::Near(p, sdltest::kGreen, 2) && !sdltest::Near(p, sdltest::kBlue, 2) &&
          !sdltest::Near(p, sdltest::kBackgroundRgb, 2))
        ++mixed;
    }
  EXPECT_GT(mixed, 1000) << "the picture is drawn, and blended";
  EXPECT_LE(worst, 3) << "one alpha step and rounding apart";
}

}  // namespace
