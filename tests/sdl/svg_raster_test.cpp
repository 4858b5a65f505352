// What the backend reads of an SVG's root tag, and a picture made at the
// size asked for.
#include "backends/sdl/svg_raster.h"

#include <gtest/gtest.h>

#include <string>

TEST(SvgRaster, ReadsTheBoxAndRefusesAPictureWithoutOne) {
  SvgBox box;
  ASSERT_TRUE(ReadSvgBox("<svg viewBox=\"10, -5 200 100\"><rect/></svg>", box));
  EXPECT_FLOAT_EQ(box.x, 10);
  EXPECT_FLOAT_EQ(box.y, -5);
  EXPECT_FLOAT_EQ(box.w, 200);
  EXPECT_FLOAT_EQ(box.h, 100);
  ASSERT_TRUE(ReadSvgBox("<svg stroke-width=\"3\" width=\"40\" height=\"30\"/>", box));
  EXPECT_FLOAT_EQ(box.w, 40);
  EXPECT_FLOAT_EQ(box.x, 0);
  EXPECT_FALSE(ReadSvgBox("<svg><rect/></svg>", box));
  EXPECT_FALSE(ReadSvgBox("<svg viewBox=\"0 0 0 10\">", box));
  EXPECT_FALSE(ReadSvgBox("no picture", box));
  // Without a box the loader's own reading stands, in one piece.
  SDL_Surface* s = RasteriseSvg("<svg width=\"64\" height=\"64\"><rect width=\"64\" height=\"64\" fill=\"red\"/></svg>", 64, 64);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 64);
  SDL_FreeSurface(s);
}
