// Drawing a picture's pixels over a frame's, for the software renderer's
// one-to-one copies: SDL's own blend mixes one pixel at a time with two
// branches each, which made it most of a small redraw.
//
// Pixels are 32-bit ARGB (0xAARRGGBB in memory order B, G, R, A), the
// source with straight (not premultiplied) alpha. `Over` leaves
//   colour = (src * a + dst * (255 - a)) / 255, rounded to nearest,
//   alpha  = a + dst alpha * (255 - a) / 255,
// so a = 0 keeps the destination and a = 255 gives the source exactly. Rows
// are `w` pixels long, pitches in bytes; source and destination do not overlap.
#pragma once

#include <cstdint>

namespace blend {

void Over(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w, int h);
// The same with every source alpha 255: rows are copied.
void Copy(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w, int h);
// One pixel by the formula above; what `Over` must match.
uint32_t OverPixel(uint32_t src, uint32_t dst);

}  // namespace blend
