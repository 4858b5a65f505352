/*
 * Mixes rows of ARGB pixels in integer arithmetic and keeps nothing between calls. With SSE2 a row
 * is taken four pixels at a time, its last one to three going through the same code in a padded
 * buffer; otherwise each pixel takes the scalar route. The vector steps repeat the scalar rounding
 * lane by lane, so both routes must change together to keep giving equal results.
 */
#include "backends/sdl/blend.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace blend {
namespace {

// round(x / 255) for x in [0, 255 * 255], without a division.
inline uint32_t Div255(uint32_t x) {
  // Adding 128 first makes the result round to nearest: 127 becomes 255 and yields 0, 128 becomes
  // 256 and yields (256 + 1) >> 8 = 1.
  x += 128;
  return (x + (x >> 8)) >> 8;
}

#if defined(__SSE2__)
// Four pixels at once, two per register in 16-bit lanes.
inline __m128i OverHalf(__m128i s, __m128i d, __m128i zero) {
  const __m128i s16 = _mm_unpacklo_epi8(s, zero), d16 = _mm_unpacklo_epi8(d, zero);
  __m128i a = _mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3));
  a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
  // The alpha lane mixes 255 with the destination's alpha.
  const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  const __m128i src = _mm_or_si128(s16, alphaLane);
  const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), a);
  // The two products sum to at most 255 * 255 = 65025. With 128 and the shifted term added that
  // reaches 65407, so an unsigned 16-bit lane never overflows.
  __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(src, a), _mm_mullo_epi16(d16, inv)), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

inline void Over4(const uint32_t* s, uint32_t* d) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  // Pictures are mostly clear around their ink and solid within it.
  const int alphas = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_srli_epi32(sv, 24), _mm_setzero_si128()));
  if (alphas == 0xffff) return;  // all four clear
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(sv, 24), _mm_set1_epi32(255))) == 0xffff) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), sv);
    return;
  }
  const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  const __m128i lo = OverHalf(sv, dv, zero);
  // OverHalf unpacks only the low eight bytes, so the upper two pixels are shifted down first.
  const __m128i hi = OverHalf(_mm_srli_si128(sv, 8), _mm_srli_si128(dv, 8), zero);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
}
#endif

}  // namespace

uint32_t OverPixel(uint32_t src, uint32_t dst) {
  const uint32_t a = src >> 24;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t s = (src >> shift) & 0xff, d = (dst >> shift) & 0xff;
    out |= Div255(s * a + d * (255 - a)) << shift;
  }
  // An opaque destination stays opaque: 255 * a + 255 * (255 - a) is 65025 for every a, which
  // gives 255.
  return out | (Div255(255 * a + (dst >> 24) * (255 - a)) << 24);
}

void Over(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w, int h) {
  for (int y = 0; y < h; ++y) {
    const auto* s = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src) + y * srcPitch);
    auto* d = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + y * dstPitch);
    int x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= w; x += 4) Over4(s + x, d + x);
    if (x < w) {  // the row's last pixels, through a four-pixel buffer
      // Loading four pixels straight from the row could run past its end. The zero padding counts
      // as clear, and only n bytes go back.
      uint32_t sTail[4] = {}, dTail[4] = {};
      const auto n = static_cast<size_t>(w - x) * 4;
      std::memcpy(sTail, s + x, n);
      std::memcpy(dTail, d + x, n);
      Over4(sTail, dTail);
      std::memcpy(d + x, dTail, n);
    }
#else
    for (; x < w; ++x) d[x] = OverPixel(s[x], d[x]);
#endif
  }
}

void Copy(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w, int h) {
  for (int y = 0; y < h; ++y)
    std::memcpy(reinterpret_cast<uint8_t*>(dst) + y * dstPitch, reinterpret_cast<const uint8_t*>(src) + y * srcPitch,
                static_cast<size_t>(w) * 4);
}

}  // namespace blend
