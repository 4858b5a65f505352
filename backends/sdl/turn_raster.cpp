#include "backends/sdl/turn_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kFracBits = 16;  // sample positions in 16.16 fixed point
constexpr int64_t kOne = int64_t{1} << kFracBits;

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Narrows [i0, i1) to the i where lo <= start + i * step <= hi.
void Narrow(int64_t start, int64_t step, int64_t lo, int64_t hi, int64_t& i0, int64_t& i1) {
  if (step == 0) {
    if (start < lo || start > hi) i1 = i0;
    return;
  }
  int64_t a = 0, b = 0;
  if (step > 0) {
    a = CeilDiv(lo - start, step), b = FloorDiv(hi - start, step);
  } else {
    a = CeilDiv(hi - start, step), b = FloorDiv(lo - start, step);
  }
  i0 = std::max(i0, a);
  i1 = std::min(i1, b + 1);
}

uint32_t* Row(SDL_Surface* s, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch);
}
const uint32_t* Row(const SDL_Surface* s, int y) {
  return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch);
}

}  // namespace

SDL_Point TurnedBox(int w, int h, int degrees) {
  double c = 0, s = 0;
  if (degrees % 90 != 0) {
    const double r = degrees * kPi / 180;
    c = std::fabs(std::cos(r)), s = std::fabs(std::sin(r));
  } else if (degrees % 180 == 0) {
    c = 1;
  } else {
    s = 1;
  }
  return {std::max(1, static_cast<int>(std::ceil(w * c + h * s - 1e-3))),
          std::max(1, static_cast<int>(std::ceil(w * s + h * c - 1e-3)))};
}

SDL_Surface* TurnRaster(const SDL_Surface* upright, int degrees, bool flipX, bool flipY) {
  if (!upright || !upright->format || upright->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_SetError("TurnRaster: not an ARGB8888 surface");
    return nullptr;
  }
  const int w = upright->w, h = upright->h;
  const int turn = ((degrees % 360) + 360) % 360;
  const SDL_Point box = TurnedBox(w, h, turn);
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, box.x, box.y, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out) return nullptr;  // a new surface is all zeros: transparent
  if (w <= 0 || h <= 0) return out;

  // Each result pixel's centre (i + 0.5, j + 0.5) taken back to the upright
  // raster: undo the turn about the box's centre, then the mirror about the
  // picture's, in pixel-index coordinates (a source pixel's centre is whole).
  double c = 0, s = 0;
  switch (turn) {
    case 0: c = 1; break;
    case 90: s = 1; break;
    case 180: c = -1; break;
    case 270: s = -1; break;
    default: c = std::cos(turn * kPi / 180), s = std::sin(turn * kPi / 180);
  }
  const double fx = flipX ? -1 : 1, fy = flipY ? -1 : 1;
  const double duI = fx * c, dvI = -fy * s;  // one pixel right in the result
  const double duJ = fx * s, dvJ = fy * c;   // one pixel down
  auto sampleAt = [&](double i, double j, double& u, double& v) {
    const double qx = i + 0.5 - box.x / 2.0, qy = j + 0.5 - box.y / 2.0;
    u = fx * (c * qx + s * qy) + w / 2.0 - 0.5;
    v = fy * (-s * qx + c * qy) + h / 2.0 - 0.5;
  };

  if (SDL_MUSTLOCK(out)) SDL_LockSurface(out);
  if (SDL_MUSTLOCK(upright)) SDL_LockSurface(const_cast<SDL_Surface*>(upright));

  if (turn % 90 == 0) {
    // Pixel centres land on pixel centres: a plain copy, every step whole.
    const int di = static_cast<int>(duI), dv = static_cast<int>(dvI);
    const int dj = static_cast<int>(duJ), dvj = static_cast<int>(dvJ);
    double u0 = 0, v0 = 0;
    sampleAt(0, 0, u0, v0);
    const int su = static_cast<int>(std::lround(u0)), sv = static_cast<int>(std::lround(v0));
    for (int j = 0; j < box.y; ++j) {
      uint32_t* dst = Row(out, j);
      int u = su + j * dj, v = sv + j * dvj;
      for (int i = 0; i < box.x; ++i, u += di, v += dv) dst[i] = Row(upright, v)[u];
    }
  } else {
    // Premultiplied once, scaled to 0..65025 in every channel (alpha times
    // 255, colour times alpha: exact in 16 bits), in a raster with a
    // transparent border so that a sample never needs a bounds check.
    const int pw = w + 2;
    std::vector<uint16_t> pre(static_cast<size_t>(pw) * (h + 2) * 4, 0);
    for (int y = 0; y < h; ++y) {
      const uint32_t* src = Row(upright, y);
      uint16_t* p = &pre[(static_cast<size_t>(y + 1) * pw + 1) * 4];
      for (int x = 0; x < w; ++x, p += 4) {
        const uint32_t px = src[x];
        const uint32_t a = px >> 24;
        p[0] = static_cast<uint16_t>(a * 255);
        p[1] = static_cast<uint16_t>(a * ((px >> 16) & 0xFF));
        p[2] = static_cast<uint16_t>(a * ((px >> 8) & 0xFF));
        p[3] = static_cast<uint16_t>(a * (px & 0xFF));
      }
    }
    const auto stepU = static_cast<int64_t>(std::llround(duI * kOne));
    const auto stepV = static_cast<int64_t>(std::llround(dvI * kOne));
    // A sample reaches the upright raster while its top left neighbour is
    // within the border: u in [-1, w), v in [-1, h).
    const int64_t uLo = -kOne, uHi = int64_t{w} * kOne - 1, vLo = -kOne, vHi = int64_t{h} * kOne - 1;
    const size_t down = static_cast<size_t>(pw) * 4;
    constexpr uint32_t kFullAlpha = 255u * 65536u;
    for (int j = 0; j < box.y; ++j) {
      double u0 = 0, v0 = 0;
      sampleAt(0, j, u0, v0);
      const auto startU = static_cast<int64_t>(std::llround(u0 * kOne));
      const auto startV = static_cast<int64_t>(std::llround(v0 * kOne));
      int64_t i0 = 0, i1 = box.x;
      Narrow(startU, stepU, uLo, uHi, i0, i1);
      Narrow(startV, stepV, vLo, vHi, i0, i1);
      if (i0 >= i1) continue;
      uint32_t* dst = Row(out, j);
      auto u = static_cast<int32_t>(startU + i0 * stepU), v = static_cast<int32_t>(startV + i0 * stepV);
      const auto su = static_cast<int32_t>(stepU), sv = static_cast<int32_t>(stepV);
      for (int64_t i = i0; i < i1; ++i, u += su, v += sv) {
        const int x = (u >> kFracBits) + 1, y = (v >> kFracBits) + 1;
        const uint32_t wx = (static_cast<uint32_t>(u) >> 8) & 0xFF, wy = (static_cast<uint32_t>(v) >> 8) & 0xFF;
        const uint16_t* p = &pre[(static_cast<size_t>(y) * pw + x) * 4];
        const uint16_t* q = p + down;
        uint32_t sum[4];
        for (int k = 0; k < 4; ++k) {
          const uint32_t top = p[k] * (256 - wx) + p[k + 4] * wx;
          const uint32_t bottom = q[k] * (256 - wx) + q[k + 4] * wx;
          sum[k] = top * (256 - wy) + bottom * wy;  // at most 65025 * 65536: fits
        }
        const uint32_t a = (sum[0] + kFullAlpha / 2) / kFullAlpha;
        if (a == 0) continue;
        if (sum[0] == kFullAlpha) {  // inside the picture: no division by a varying alpha
          dst[i] = 0xFF000000u | (sum[1] + kFullAlpha / 2) / kFullAlpha << 16 |
                   (sum[2] + kFullAlpha / 2) / kFullAlpha << 8 | (sum[3] + kFullAlpha / 2) / kFullAlpha;
          continue;
        }
        const float toStraight = 255.0f / static_cast<float>(sum[0]);
        auto channel = [&](uint32_t premultiplied) {
          return std::min<uint32_t>(255, static_cast<uint32_t>(static_cast<float>(premultiplied) * toStraight + 0.5f));
        };
        dst[i] = a << 24 | channel(sum[1]) << 16 | channel(sum[2]) << 8 | channel(sum[3]);
      }
    }
  }

  if (SDL_MUSTLOCK(upright)) SDL_UnlockSurface(const_cast<SDL_Surface*>(upright));
  if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
  return out;
}
