// The text cache alone, on SDL's software renderer: no window.
#include "backends/sdl/text_cache.h"

#include <gtest/gtest.h>

#include "sdl_test_support.h"

namespace {

TEST(TextCache, ImagesAreKeptPerTextSizeColourAndOutline) {
  sdltest::SoftwareTarget target;
  ASSERT_NE(target.renderer, nullptr) << SDL_GetError();
  eng::Log log;
  log.SetEcho(false);
  TextCache texts(16, log);
  texts.Open(sdltest::FontFile());
  texts.Attach(target.renderer);
  const eng::Color white{1, 1, 1, 1}, gold{1, 0.8f, 0.2f, 1};
  TextCache::Image* plain = texts.Text("SCORE 120", 20, white, false, eng::TextAlign::Center);
  ASSERT_NE(plain, nullptr) << (log.lines().empty() ? "" : log.lines().back());
  EXPECT_EQ(texts.Text("SCORE 120", 20, white, false, eng::TextAlign::Center), plain);
  EXPECT_EQ(texts.Text("SCORE 120", 20, {1, 1, 1, 0.3f}, false, eng::TextAlign::Center), plain)
      << "the alpha is the drawer's";
  EXPECT_NE(texts.Text("SCORE 120", 20, gold, false, eng::TextAlign::Center), plain);
  const TextCache::Image* outlined = texts.Text("SCORE 120", 20, white, true, eng::TextAlign::Center);
  ASSERT_NE(outlined, nullptr);
  EXPECT_GT(outlined->w, plain->w);
  EXPECT_GT(outlined->h, plain->h);
  EXPECT_EQ(texts.count(), 3u);

  const SDL_Point small = texts.Size("SCORE 120", 20, false), large = texts.Size("SCORE 120", 40, false);
  EXPECT_EQ(small.x, plain->w);
  EXPECT_GT(large.x, small.x * 3 / 2);
  EXPECT_GT(large.y, small.y * 3 / 2);
  // More sizes than faces kept: the oldest face is set to the new size, and
  // a size drawn before still measures the same.
  for (int px = 10; px < 30; ++px) texts.Size("7", px, px % 2 == 0);
  EXPECT_EQ(texts.Size("SCORE 120", 20, false).x, small.x);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();

  texts.Forget();
  EXPECT_EQ(texts.count(), 0u);
}

}  // namespace
