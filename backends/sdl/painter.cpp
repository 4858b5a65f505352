#include "backends/sdl/painter.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "backends/sdl/blend.h"
#include "backends/sdl/sliced_picture.h"

namespace {

constexpr int kMaxPictureSide = 4096;
// DejaVu Sans: capital height as a fraction of the em.
constexpr float kCapHeight = 0.729f;
constexpr int kMaxFontPixels = 512;
constexpr int kGlowSide = 128;
constexpr double kPi = 3.14159265358979323846;

using DrawArea = stage::DrawArea;

// Tint and alpha for the next copy; the blend mode stays as it is.
void ApplyColor(SDL_Texture* t, const eng::Color& c) {
  SDL_SetTextureColorMod(t, Channel(c.r), Channel(c.g), Channel(c.b));
  SDL_SetTextureAlphaMod(t, Channel(c.a));
}

// The same for a picture. An opaque picture drawn at full alpha is
// copied, not blended: the software renderer then moves whole rows instead
// of mixing every pixel (the background is a screenful of them).
void ApplyColor(const TextureImage& img, const eng::Color& c, bool rgb = true) {
  SDL_Texture* t = img.texture.get();
  if (rgb) SDL_SetTextureColorMod(t, Channel(c.r), Channel(c.g), Channel(c.b));
  const Uint8 alpha = Channel(c.a);
  SDL_SetTextureAlphaMod(t, alpha);
  SDL_SetTextureBlendMode(t, img.opaque && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

eng::Color Greyed(const eng::Color& c) {
  const float l = (0.299f * c.r + 0.587f * c.g + 0.114f * c.b) * 0.85f;
  return {l, l, l, c.a};
}

SDL_RendererFlip Flip(bool x, bool y) {
  return static_cast<SDL_RendererFlip>((x ? SDL_FLIP_HORIZONTAL : 0) | (y ? SDL_FLIP_VERTICAL : 0));
}

// Pixels around a drawn rectangle that linear filtering may still touch.
constexpr float kBoxMargin = 2;

PixelBox BoxAround(float x0, float y0, float x1, float y1, const DrawArea& vp, bool cuttable = false) {
  PixelBox b{static_cast<int>(std::floor(x0 - kBoxMargin)), static_cast<int>(std::floor(y0 - kBoxMargin)),
             static_cast<int>(std::ceil(x1 + kBoxMargin)), static_cast<int>(std::ceil(y1 + kBoxMargin)), cuttable};
  b.x0 = std::max(b.x0, 0), b.y0 = std::max(b.y0, 0);
  b.x1 = std::min(b.x1, vp.w), b.y1 = std::min(b.y1, vp.h);
  return b.empty() ? PixelBox{} : b;
}

PixelBox BoxAround(const SDL_FRect& r, const DrawArea& vp, bool cuttable = false) {
  return BoxAround(r.x, r.y, r.x + r.w, r.y + r.h, vp, cuttable);
}
// Cuts the span [at, at + len) to [lo, hi).
void Narrow(int& at, int& len, int lo, int hi) {
  const int a = std::max(at, lo), b = std::min(at + len, hi);
  at = a;
  len = b - a;
}

// What a one-to-one copy of a raster to `at` can change: its inked pixels,
// no filter reaching past them; it can be redrawn in parts.
PixelBox CopyBox(const SDL_Rect& at, const PixelBox& inked, const DrawArea& vp) {
  PixelBox b{std::max(0, at.x + inked.x0), std::max(0, at.y + inked.y0), std::min(vp.w, at.x + inked.x1),
             std::min(vp.h, at.y + inked.y1), true};
  return inked.empty() || b.empty() ? PixelBox{} : b;
}

// A copy of the whole raster to whole pixels of the same size.
bool OneToOne(const SDL_FRect& r, int w, int h) {
  return r.x == std::floor(r.x) && r.y == std::floor(r.y) && r.w == static_cast<float>(w) &&
         r.h == static_cast<float>(h);
}

}  // namespace

void Painter::Attach(SDL_Renderer* renderer, SDL_Surface* offscreen, bool preRotate) {
  renderer_ = renderer;
  offscreen_ = offscreen;
  preRotate_ = preRotate;
}

PixelBox Painter::World(const eng::WorldItem& item, const eng::DrawList& list, const DrawArea& area, Look& look) {
  const PixelBox box = DrawWorldItem(item, list, area, false);
  look = look_;
  return box;
}

PixelBox Painter::UI(const eng::UIItem& item, const DrawArea& area, float canvasHeight) {
  return DrawUIItem(item, area, canvasHeight, false);
}

const Painter::Placing& Painter::PlacingFor(const eng::DrawList& list, const DrawArea& vp) {
  // Asked for every item: worked out once per camera and area.
  if (list.cameraPosition != placing_.from || list.orthographicSize != placing_.ortho || vp.playH != placing_.playH) {
    placing_ = {list.cameraPosition, list.orthographicSize, vp.playH, PixelsPerUnit(list, vp), CameraAt(list, vp)};
  }
  return placing_;
}

void Painter::PlaceClips(const eng::DrawList& list, const DrawArea& vp) {
  const double ppu = PixelsPerUnit(list, vp);
  const CameraPixels cam = CameraAt(list, vp);
  const double cx = vp.w / 2.0, cy = vp.playY + vp.playH / 2.0;
  auto px = [&](float x) { return static_cast<int>(std::lround(x * ppu - cam.x + cx)); };
  auto py = [&](float y) { return static_cast<int>(std::lround(cy - (y * ppu - cam.y))); };
  clipRects_.resize(list.clips.size());
  clipBounds_.assign(list.clips.size(), PixelBox{});
  for (size_t i = 0; i < list.clips.size(); ++i) {
    clipRects_[i].clear();
    for (const eng::WorldBox& b : list.clips[i]) {
      // Both edges rounded alike: boxes that meet in the world meet on screen,
      // with neither a gap nor a doubly drawn line between them.
      const PixelBox p{std::max(0, px(b.x0)), std::max(0, py(b.y1)), std::min(vp.w, px(b.x1)), std::min(vp.h, py(b.y0))};
      if (p.empty()) continue;
      clipRects_[i].push_back({p.x0, p.y0, p.x1 - p.x0, p.y1 - p.y0});
      clipBounds_[i] = Union(clipBounds_[i], p);
    }
  }
}

PixelBox Painter::DrawWorldItem(const eng::WorldItem& item, const eng::DrawList& list, const DrawArea& vp,
                                   bool draw) {
  look_ = {};
  if (item.clip < 0) return DrawUnclipped(item, list, vp, draw);
  if (static_cast<size_t>(item.clip) >= clipRects_.size()) return {};
  const PixelBox bounds = clipBounds_[static_cast<size_t>(item.clip)];
  PixelBox box = DrawUnclipped(item, list, vp, false);
  look_.clip = item.clip;
  box = {std::max(box.x0, bounds.x0), std::max(box.y0, bounds.y0), std::min(box.x1, bounds.x1),
         std::min(box.y1, bounds.y1), box.cuttable};
  if (box.empty()) return {};
  if (!draw) return box;
  // One pass per box of the shape, each under the box cut to the region
  // being redrawn; the boxes do not overlap, so no pixel is drawn twice.
  for (const SDL_Rect& r : clipRects_[static_cast<size_t>(item.clip)]) {
    const PixelBox cut{std::max(r.x, region_.x0), std::max(r.y, region_.y0), std::min(r.x + r.w, region_.x1),
                       std::min(r.y + r.h, region_.y1)};
    if (cut.empty() || !cut.Intersects(box)) continue;
    const SDL_Rect clip{cut.x0, cut.y0, cut.x1 - cut.x0, cut.y1 - cut.y0};
    SDL_RenderSetClipRect(renderer_, &clip);
    DrawUnclipped(item, list, vp, true);
  }
  const SDL_Rect whole{region_.x0, region_.y0, region_.x1 - region_.x0, region_.y1 - region_.y0};
  SDL_RenderSetClipRect(renderer_, &whole);
  return box;
}

void Painter::NoteLook(const PictureKey& raster, const SDL_Rect& at, const eng::Color& color) {
  look_ = {raster, -1, at.x, at.y, at.w, at.h,
           uint32_t{Channel(color.r)} << 24 | uint32_t{Channel(color.g)} << 16 | uint32_t{Channel(color.b)} << 8 |
               Channel(color.a)};
}

PixelBox Painter::DrawUnclipped(const eng::WorldItem& item, const eng::DrawList& list, const DrawArea& vp,
                                   bool draw) {
  const Placing& placing = PlacingFor(list, vp);
  const double ppuExact = placing.ppu;
  const auto ppu = static_cast<float>(ppuExact);
  const CameraPixels cam = placing.camera;
  cover_ = {};
  // World y is up, screen y is down; the camera looks at the play viewport's
  // centre, from whole pixels, so that a camera move shifts every unchanged
  // item by the same whole pixels.
  const auto sx = static_cast<float>(item.position.x * ppuExact - cam.x + vp.w / 2.0);
  const auto sy = static_cast<float>(vp.playY + vp.playH / 2.0 - (item.position.y * ppuExact - cam.y));
  const bool flipX = item.scale.x < 0, flipY = item.scale.y < 0;
  // SDL turns clockwise on screen; world angles turn counter-clockwise.
  const double angle = -static_cast<double>(item.rotation);

  switch (item.kind) {
    case eng::WorldItem::Kind::Sprite: {
      const PictureSource* src = pictures_.Source(item.picture);
      if (!src) return {};
      const float w = src->width / 100.0f * std::fabs(item.scale.x) * ppu;
      const float h = src->height / 100.0f * std::fabs(item.scale.y) * ppu;
      if (w < 0.5f || h < 0.5f) return {};
      const float reach = std::hypot(w, h) * (1 + std::fabs(item.pivot.x - 0.5f) + std::fabs(item.pivot.y - 0.5f));
      if (sx + reach < 0 || sx - reach > static_cast<float>(vp.w) || sy + reach < 0 || sy - reach > static_cast<float>(vp.h))
        return {};
      // Upright pictures land on whole pixels, rasterised at exactly that size.
      const bool upright = angle == 0 && !flipX && !flipY;
      // Both edges are rounded, not the left edge and the width: pieces that
      // meet in the world then meet on screen, whatever the scale.
      const int left = static_cast<int>(std::lround(sx - item.pivot.x * w));
      const int top = static_cast<int>(std::lround(sy - (1 - item.pivot.y) * h));
      const int wholeW = std::max(1, static_cast<int>(std::lround(sx + (1 - item.pivot.x) * w)) - left);
      const int wholeH = std::max(1, static_cast<int>(std::lround(sy + item.pivot.y * h)) - top);
      const int turn = PictureCache::TurnStep(angle);
      if (preRotate_ && !upright && w + h < kMaxPictureSide) {
        // Turned about its centre, which turns about the pivot.
        const float ox = (flipX ? item.pivot.x - 0.5f : 0.5f - item.pivot.x) * w;
        const float oy = (flipY ? 0.5f - item.pivot.y : item.pivot.y - 0.5f) * h;
        const double r = turn * kPi / 180;
        const auto c = static_cast<float>(std::cos(r)), sn = static_cast<float>(std::sin(r));
        const float cx = sx + c * ox - sn * oy, cy = sy + sn * ox + c * oy;
        const int rw = std::max(1, static_cast<int>(std::lround(w))), rh = std::max(1, static_cast<int>(std::lround(h)));
        if (turn == 0 && !flipX && !flipY) {
          // Less than half a step off upright: drawn upright, on whole pixels.
          const int l = static_cast<int>(std::lround(cx - w / 2)), t = static_cast<int>(std::lround(cy - h / 2));
          Image* img = pictures_.Picture(item.picture, static_cast<float>(rw), static_cast<float>(rh));
          if (!img) return {};
          const SDL_Rect at{l, t, rw, rh};
          NoteLook({src, rw, rh, 0, 0}, at, item.color);
          if (draw && !CopyDirect(*img, at, item.color)) {
            ApplyColor(*img, item.color);
            SDL_RenderCopy(renderer_, img->texture.get(), nullptr, &at);
          }
          return CopyBox(at, img->inked, vp);
        }
        Image* img = pictures_.Turned(*src, item.picture, rw, rh, turn, flipX, flipY);
        if (!img) return {};
        // A one-to-one copy: safe to redraw in parts.
        const SDL_Rect at{static_cast<int>(std::lround(cx - static_cast<float>(img->w) / 2)),
                          static_cast<int>(std::lround(cy - static_cast<float>(img->h) / 2)), img->w, img->h};
        NoteLook({src, rw, rh, turn, static_cast<uint8_t>((flipX ? kFlipXLook : 0) | (flipY ? kFlipYLook : 0))}, at,
                 item.color);
        if (draw && !CopyDirect(*img, at, item.color)) {
          ApplyColor(*img, item.color);
          SDL_RenderCopy(renderer_, img->texture.get(), nullptr, &at);
        }
        return CopyBox(at, img->inked, vp);
      }
      Image* img = upright ? pictures_.Picture(item.picture, static_cast<float>(wholeW), static_cast<float>(wholeH))
                           : pictures_.Picture(item.picture, w, h);
      if (!img) return {};
      // The pivot is measured from the picture's bottom left; a flip mirrors
      // the picture about it.
      SDL_FPoint pivot{(flipX ? 1 - item.pivot.x : item.pivot.x) * w, (flipY ? item.pivot.y : 1 - item.pivot.y) * h};
      if (angle == 0 && !flipX && !flipY) {
        // Upright: a whole-pixel copy, which the software renderer does as a
        // plain blit when the raster already has the size.
        const SDL_Rect at{left, top, wholeW, wholeH};
        NoteLook({src, wholeW, wholeH, 0, 0}, at, item.color);
        const bool oneToOne = at.w == img->w && at.h == img->h;
        if (oneToOne && img->opaque && Channel(item.color.a) == 255) cover_ = {at.x, at.y, at.x + at.w, at.y + at.h};
        if (draw && !(oneToOne && CopyDirect(*img, at, item.color))) {
          ApplyColor(*img, item.color);
          SDL_RenderCopy(renderer_, img->texture.get(), nullptr, &at);
        }
        if (oneToOne) return CopyBox(at, img->inked, vp);
        return BoxAround(static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.x + at.w),
                         static_cast<float>(at.y + at.h), vp);
      }
      const SDL_FRect dst{sx - pivot.x, sy - pivot.y, w, h};
      if (draw) ApplyColor(*img, item.color);
      if (draw) SDL_RenderCopyExF(renderer_, img->texture.get(), nullptr, &dst, angle, &pivot, Flip(flipX, flipY));
      // Turned about the pivot: every corner stays within the pivot's reach.
      const float r = std::hypot(std::max(pivot.x, w - pivot.x), std::max(pivot.y, h - pivot.y));
      return BoxAround(sx - r, sy - r, sx + r, sy + r, vp);
    }
    case eng::WorldItem::Kind::Text: {
      const float em = item.size * std::fabs(item.scale.y) * ppu / kCapHeight;
      int px = std::min(kMaxFontPixels, static_cast<int>(std::lround(em)));
      if (px < 2) return {};
      // A scaled text is a popup growing or shrinking: where the renderer
      // scales for nothing it shares a few sizes, not a face and an image
      // for each pixel size it passes.
      if (pictures_.scalesNearSizes() && std::fabs(item.scale.y) != 1.0f)
        px = std::min(kMaxFontPixels, PictureCache::LadderUp(px));
      // No text during a look ahead's notes: it may come before the renderer.
      Image* img = pictures_.collecting()
                       ? nullptr
                       : texts_.Text(item.text, px, item.color, item.outline, eng::TextAlign::Center);
      if (!img) return {};
      const float k = em / static_cast<float>(px);
      const float w = static_cast<float>(img->w) * k * std::fabs(item.scale.x / item.scale.y);
      const float h = static_cast<float>(img->h) * k;
      SDL_FPoint centre{w / 2, h / 2};
      const SDL_FRect dst{sx - centre.x, sy - centre.y, w, h};
      if (draw) {
        ApplyColor(*img, item.color, false);
        SDL_RenderCopyExF(renderer_, img->texture.get(), nullptr, &dst, angle, &centre, Flip(flipX, flipY));
      }
      const float r = std::hypot(w, h) / 2;
      return BoxAround(sx - r, sy - r, sx + r, sy + r, vp);
    }
    case eng::WorldItem::Kind::Light: {
      const float d = 2 * item.size * ppu;
      if (d < 1) return {};
      SDL_Texture* glow = Glow();
      if (!glow) return {};
      const SDL_FRect dst{sx - d / 2, sy - d / 2, d, d};
      if (draw) {
        ApplyColor(glow, item.color);
        SDL_RenderCopyF(renderer_, glow, nullptr, &dst);
      }
      return BoxAround(dst, vp);
    }
  }
  return {};
}

PixelBox Painter::DrawUIItem(const eng::UIItem& item, const DrawArea& vp, float canvasHeight, bool draw) {
  const float k = static_cast<float>(vp.playH) / std::max(1.0f, canvasHeight);
  SDL_FRect dst{item.rect.x * k, item.rect.y * k + static_cast<float>(vp.playY), item.rect.w * k, item.rect.h * k};
  if (item.kind == eng::UIItem::Kind::Fill) {
    // Whole pixels, so that a part redrawn under a clip matches the whole.
    const float x0 = std::round(dst.x), y0 = std::round(dst.y);
    const SDL_Rect at{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(std::round(dst.x + dst.w) - x0),
                      static_cast<int>(std::round(dst.y + dst.h) - y0)};
    if (at.w <= 0 || at.h <= 0) return {};
    if (draw) {
      SDL_SetRenderDrawBlendMode(renderer_, item.color.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer_, Channel(item.color.r), Channel(item.color.g), Channel(item.color.b),
                             Channel(item.color.a));
      SDL_RenderFillRect(renderer_, &at);
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    return BoxAround(static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.x + at.w),
                     static_cast<float>(at.y + at.h), vp, true);
  }
  if (item.kind == eng::UIItem::Kind::Image) {
    if (dst.w < 0.5f || dst.h < 0.5f) return {};
    if (item.fillAmount <= 0) {
      // An empty bar fills later: its picture is made now, with the frame's
      // others (on the look ahead's threads when the scene is new), not in
      // the frame it first shows.
      if (!draw) pictures_.Picture(item.picture, dst.w, dst.h, item.greyed);
      return {};
    }
    if (!item.slice.empty() && item.fillAmount >= 1) return DrawSliced(item, dst, k, vp, draw);
    Image* img = pictures_.Picture(item.picture, dst.w, dst.h, item.greyed);
    if (!img) return {};
    if (draw) ApplyColor(*img, item.color);
    if (item.fillAmount >= 1) {
      if (draw) SDL_RenderCopyF(renderer_, img->texture.get(), nullptr, &dst);
      return BoxAround(dst, vp, OneToOne(dst, img->w, img->h));
    }
    // The fill clips the picture itself: the shown part keeps its place.
    const float fill = item.fillAmount;
    SDL_Rect src{0, 0, img->w, img->h};
    if (OneToOne(dst, img->w, img->h)) {
      if (item.fillMethod == eng::FillMethod::Horizontal) {
        src.w = static_cast<int>(std::lround(static_cast<float>(img->w) * fill));
      } else {
        src.h = static_cast<int>(std::lround(static_cast<float>(img->h) * fill));
        src.y = img->h - src.h;
      }
      if (src.w <= 0 || src.h <= 0) return {};
      const SDL_Rect at{static_cast<int>(dst.x) + src.x, static_cast<int>(dst.y) + src.y, src.w, src.h};
      if (draw) SDL_RenderCopy(renderer_, img->texture.get(), &src, &at);
      return BoxAround(static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.x + at.w),
                       static_cast<float>(at.y + at.h), vp, true);
    }
    if (item.fillMethod == eng::FillMethod::Horizontal) {
      src.w = static_cast<int>(std::lround(static_cast<float>(img->w) * fill));
      dst.w *= fill;
    } else {
      src.h = static_cast<int>(std::lround(static_cast<float>(img->h) * fill));
      src.y = img->h - src.h;
      dst.y += dst.h * (1 - fill);
      dst.h *= fill;
    }
    if (src.w <= 0 || src.h <= 0) return {};
    if (draw) SDL_RenderCopyF(renderer_, img->texture.get(), &src, &dst);
    return BoxAround(dst, vp);
  }
  const int px = std::min(kMaxFontPixels, static_cast<int>(std::lround(item.fontSize * k)));
  if (px < 2) return {};
  Image* img = pictures_.collecting() ? nullptr
                                      : texts_.Text(item.text, px, item.greyed ? Greyed(item.color) : item.color,
                                                    item.outline, item.align);
  if (!img) return {};
  const float w = static_cast<float>(img->w), h = static_cast<float>(img->h);
  float x = dst.x + (dst.w - w) / 2;
  if (item.align == eng::TextAlign::Left) x = dst.x;
  if (item.align == eng::TextAlign::Right) x = dst.x + dst.w - w;
  const SDL_FRect at{std::round(x), std::round(dst.y + (dst.h - h) / 2), w, h};
  if (draw) {
    ApplyColor(*img, item.color, false);
    SDL_RenderCopyF(renderer_, img->texture.get(), nullptr, &at);
  }
  return BoxAround(at, vp, true);
}

PixelBox Painter::DrawSliced(const eng::UIItem& item, const SDL_FRect& dst, float k, const DrawArea& vp,
                                bool draw) {
  const PictureSource* src = pictures_.Source(item.picture);
  if (!src) return {};
  // Both edges rounded, so the pieces land on whole pixels and meet exactly.
  const int x0 = static_cast<int>(std::lround(dst.x)), y0 = static_cast<int>(std::lround(dst.y));
  const int x1 = static_cast<int>(std::lround(dst.x + dst.w)), y1 = static_cast<int>(std::lround(dst.y + dst.h));
  if (x1 <= x0 || y1 <= y0) return {};
  const sliced::Axis ax =
      sliced::PlanAxis(src->width, item.slice.left, item.slice.right, item.sliceScale.x * k, x1 - x0);
  const sliced::Axis ay =
      sliced::PlanAxis(src->height, item.slice.top, item.slice.bottom, item.sliceScale.y * k, y1 - y0);
  Image* img = pictures_.Sliced(item.picture, item.slice, ax, ay, item.greyed);
  if (!img) return {};
  if (draw) {
    ApplyColor(*img, item.color);
    int srcY = 0, atY = y0;
    for (int row = 0; row < 3; ++row) {
      int srcX = 0, atX = x0;
      for (int col = 0; col < 3; ++col) {
        const SDL_Rect from{srcX, srcY, ax.raster[col], ay.raster[row]};
        SDL_Rect at{atX, atY, ax.shown[col], ay.shown[row]};
        // A strip is the same all along its stretch, so only the part inside
        // the region being redrawn is drawn: a clip would cut the few source
        // pixels of a long stretch down to none.
        if (col == 1 && ax.shown[0] + ax.shown[2] > 0) Narrow(at.x, at.w, region_.x0, region_.x1);
        if (row == 1 && ay.shown[0] + ay.shown[2] > 0) Narrow(at.y, at.h, region_.y0, region_.y1);
        if (from.w > 0 && from.h > 0 && at.w > 0 && at.h > 0) SDL_RenderCopy(renderer_, img->texture.get(), &from, &at);
        srcX += ax.raster[col];
        atX += ax.shown[col];
      }
      srcY += ay.raster[row];
      atY += ay.shown[row];
    }
  }
  return BoxAround(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1), vp,
                   true);
}

void Painter::DrawWhole(const eng::DrawList& list, const DrawArea& vp) {
  SDL_RenderSetViewport(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect area{vp.x, vp.y, vp.w, vp.h};
  SDL_RenderSetViewport(renderer_, &area);
  SDL_SetRenderDrawColor(renderer_, Channel(list.background.r), Channel(list.background.g),
                         Channel(list.background.b), 255);
  SDL_RenderFillRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  PlaceClips(list, vp);
  region_ = {0, 0, vp.w, vp.h};
  // Under an opaque fill over the whole area (a loading display) nothing
  // shows: a renderer that fills every pixel it is given (WebGL in software)
  // would still pay for all of it.
  const std::optional<size_t> cover = CoveringFill(list, vp);
  if (!cover)
    for (const eng::WorldItem& item : list.world) DrawWorldItem(item, list, vp, true);
  SDL_RenderSetClipRect(renderer_, nullptr);
  for (size_t i = cover.value_or(0); i < list.ui.size(); ++i) DrawUIItem(list.ui[i], vp, list.canvasHeight, true);
}

std::optional<size_t> Painter::CoveringFill(const eng::DrawList& list, const DrawArea& vp) {
  const float k = static_cast<float>(vp.playH) / std::max(1.0f, list.canvasHeight);
  for (size_t i = list.ui.size(); i-- > 0;) {
    const eng::UIItem& item = list.ui[i];
    if (item.kind != eng::UIItem::Kind::Fill || item.color.a < 1) continue;
    // Rounded as DrawUIItem rounds a fill.
    const float x0 = std::round(item.rect.x * k), y0 = std::round(item.rect.y * k + static_cast<float>(vp.playY));
    const float x1 = std::round((item.rect.x + item.rect.w) * k), y1 = std::round((item.rect.y + item.rect.h) * k + static_cast<float>(vp.playY));
    if (x0 <= 0 && y0 <= 0 && x1 >= static_cast<float>(vp.w) && y1 >= static_cast<float>(vp.h)) return i;
  }
  return std::nullopt;
}

bool Painter::Scroll(const DrawArea& vp, int dy) {
  SDL_Window* window = offscreen_ ? nullptr : SDL_RenderGetWindow(renderer_);
  SDL_Surface* target = offscreen_ ? offscreen_ : (window ? SDL_GetWindowSurface(window) : nullptr);
  if (!target || target->format->BytesPerPixel != 4) return false;
  const SDL_Rect whole{0, 0, target->w, target->h}, area{vp.x, vp.y, vp.w, vp.h};
  SDL_Rect cut;
  if (!SDL_IntersectRect(&area, &whole, &cut) || std::abs(dy) >= cut.h) return false;
  if (dy == 0) return true;
  SDL_RenderFlush(renderer_);  // queued draws belong to the old picture
  auto* base = static_cast<uint8_t*>(target->pixels) + static_cast<ptrdiff_t>(cut.x) * 4;
  const auto row = [&](int y) { return base + static_cast<ptrdiff_t>(y) * target->pitch; };
  const size_t bytes = static_cast<size_t>(cut.w) * 4;
  // Rows are copied away from the side they move to, so none is read after
  // it was written.
  if (dy > 0) {
    for (int y = cut.y + cut.h - 1; y >= cut.y + dy; --y) std::memcpy(row(y), row(y - dy), bytes);
  } else {
    for (int y = cut.y; y < cut.y + cut.h + dy; ++y) std::memcpy(row(y), row(y - dy), bytes);
  }
  return true;
}

bool Painter::CopyDirect(const Image& img, const SDL_Rect& at, const eng::Color& color) {
  if (!img.direct || at.w != img.w || at.h != img.h) return false;
  if (Channel(color.r) != 255 || Channel(color.g) != 255 || Channel(color.b) != 255 || Channel(color.a) != 255)
    return false;
  SDL_Window* window = offscreen_ ? nullptr : SDL_RenderGetWindow(renderer_);
  SDL_Surface* target = offscreen_ ? offscreen_ : (window ? SDL_GetWindowSurface(window) : nullptr);
  if (!target || (target->format->format != SDL_PIXELFORMAT_ARGB8888 &&
                  target->format->format != SDL_PIXELFORMAT_RGB888))
    return false;
  float scaleX = 1, scaleY = 1;
  SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
  if (scaleX != 1 || scaleY != 1) return false;
  SDL_Rect view;
  SDL_RenderGetViewport(renderer_, &view);
  // Target pixels: the copy, cut to the viewport, the clip and the target.
  SDL_Rect to{view.x + at.x, view.y + at.y, at.w, at.h};
  SDL_Rect bound{view.x, view.y, view.w, view.h};
  if (SDL_RenderIsClipEnabled(renderer_)) {
    SDL_Rect clip;
    SDL_RenderGetClipRect(renderer_, &clip);
    clip.x += view.x;
    clip.y += view.y;
    SDL_Rect both;
    if (!SDL_IntersectRect(&bound, &clip, &both)) return true;  // nothing of it shows
    bound = both;
  }
  const SDL_Rect whole{0, 0, target->w, target->h};
  SDL_Rect cut;
  if (!SDL_IntersectRect(&to, &bound, &cut) || !SDL_IntersectRect(&cut, &whole, &cut)) return true;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(img.texture.get(), nullptr, &pixels, &pitch) != 0) return false;
  // What SDL has queued so far lies under this copy.
  SDL_RenderFlush(renderer_);
  const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pixels) +
                                                      (cut.y - to.y) * pitch + (cut.x - to.x) * 4);
  auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) + cut.y * target->pitch + cut.x * 4);
  if (img.opaque)
    blend::Copy(src, pitch, dst, target->pitch, cut.w, cut.h);
  else
    blend::Over(src, pitch, dst, target->pitch, cut.w, cut.h);
  SDL_UnlockTexture(img.texture.get());
  return true;
}

SDL_Texture* Painter::Glow() {
  if (glow_) return glow_.get();
  std::vector<Uint32> pixels(static_cast<size_t>(kGlowSide) * kGlowSide);
  const float c = (kGlowSide - 1) / 2.0f;
  for (int y = 0; y < kGlowSide; ++y)
    for (int x = 0; x < kGlowSide; ++x) {
      const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c) / (kGlowSide / 2.0f);
      const float t = std::clamp(1.0f - d, 0.0f, 1.0f);
      const auto a = static_cast<Uint32>(std::lround(t * t * 255.0f));
      pixels[static_cast<size_t>(y) * kGlowSide + static_cast<size_t>(x)] = (a << 24) | 0xFFFFFFu;
    }
  SDL_Texture* tex =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kGlowSide, kGlowSide);
  if (!tex) return nullptr;
  SDL_UpdateTexture(tex, nullptr, pixels.data(), kGlowSide * 4);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_ADD);
  glow_.reset(tex);
  return tex;
}

void Painter::DrawParts(const eng::DrawList& list, const DrawArea& vp, const std::vector<PixelBox>& dirty,
                        const std::vector<PixelBox>& worldBoxes, const std::vector<PixelBox>& uiBoxes) {
  const SDL_Rect area{vp.x, vp.y, vp.w, vp.h};
  SDL_RenderSetViewport(renderer_, &area);
  for (const PixelBox& box : dirty) {
    const SDL_Rect clip{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
    SDL_RenderSetClipRect(renderer_, &clip);
    region_ = box;
    // The background colour only shows where the first picture leaves
    // gaps; the play backgrounds are opaque and cover every region.
    bool covered = false;
    for (size_t i = 0; i < list.world.size(); ++i)
      if (worldBoxes[i].Intersects(box)) {
        if (list.world[i].clip < 0) {
          DrawUnclipped(list.world[i], list, vp, false);
          covered = cover_.Contains(box);
        }
        break;
      }
    if (!covered) {
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer_, Channel(list.background.r), Channel(list.background.g),
                             Channel(list.background.b), 255);
      SDL_RenderFillRect(renderer_, &clip);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    for (size_t i = 0; i < list.world.size(); ++i)
      if (worldBoxes[i].Intersects(box)) DrawWorldItem(list.world[i], list, vp, true);
    for (size_t i = 0; i < list.ui.size(); ++i)
      if (uiBoxes[i].Intersects(box)) DrawUIItem(list.ui[i], vp, list.canvasHeight, true);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

