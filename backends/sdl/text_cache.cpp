/*
 * Renders text with SDL_ttf and keeps each result as a texture under a key made of everything that
 * changes its pixels. Open must have read a font and Attach given a renderer before Text can make
 * an image. On a miss Text asks Font for a fill face, and for a second face when outlined, lays
 * one over the other and uploads the result. Size goes through the same path, so measuring a text
 * also caches an image of it.
 */
#include "backends/sdl/text_cache.h"

#include <algorithm>
#include <cmath>

#include "backends/sdl/file_bytes.h"

namespace {

constexpr SDL_Color kOutlineColor{16, 12, 28, 255};

int WrappedAlign(eng::TextAlign a) {
  switch (a) {
    case eng::TextAlign::Left:
      return TTF_WRAPPED_ALIGN_LEFT;
    case eng::TextAlign::Right:
      return TTF_WRAPPED_ALIGN_RIGHT;
    case eng::TextAlign::Center:
      break;
  }
  return TTF_WRAPPED_ALIGN_CENTER;
}

}  // namespace

// At least one face, because Font picks one to reuse from `faces_` when the limit is reached and
// an empty list has none.
TextCache::TextCache(size_t limit, eng::Log& log, size_t maxFaces)
    : log_(log), texts_(std::max<size_t>(1, limit)), maxFaces_(std::max<size_t>(1, maxFaces)) {}

TextCache::~TextCache() {
  // Cleared by hand because members are destroyed only after this body, and the fonts must be
  // closed before TTF_Quit.
  texts_.Clear();
  faces_.clear();
  if (ttfInit_) TTF_Quit();
}

void TextCache::Open(const std::string& fontFile) {
  if (!ttfInit_ && TTF_Init() == 0) {
    ttfInit_ = true;
    fontFile_ = fontFile;
    bool found = false;
    if (!fontFile.empty()) fontData_ = ReadFileBytes(fontFile, found);
  }
}

TTF_Font* TextCache::Font(int pixelSize, int outline, bool forDigits) {
  if (fontData_.empty()) {
    if (!fontReported_) {
      fontReported_ = true;
      log_.Line(fontFile_.empty() ? std::string("text: no font given; text is not drawn")
                                  : "text: no font at " + fontFile_ + "; text is not drawn");
    }
    return nullptr;
  }
  FontFace* face = nullptr;
  for (FontFace& f : faces_)
    if (f.size == pixelSize && f.outline == outline) face = &f;
  if (face) {
    face->used = ++faceClock_;
    WarmDigits(*face, forDigits);
    return face->font.get();
  }
  if (faces_.size() < maxFaces_) {
    // The bytes are not copied: open faces go on reading glyphs from `fontData_`, so it must stay
    // unchanged while any face lives.
    SDL_RWops* rw = SDL_RWFromConstMem(fontData_.data(), static_cast<int>(fontData_.size()));
    TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!font) {
      if (!fontReported_) {
        fontReported_ = true;
        log_.Line(std::string("text: font could not be opened: ") + TTF_GetError());
      }
      return nullptr;
    }
    face = &faces_.emplace_back(FontFace{FontPtr(font), pixelSize, 0, 0});
  } else {
    // Beyond a few faces (about 190 kB each) the one unused longest is set
    // to the new size.
    face = &*std::min_element(faces_.begin(), faces_.end(),
                              [](const FontFace& a, const FontFace& b) { return a.used < b.used; });
    if (TTF_SetFontSize(face->font.get(), pixelSize) != 0) {
      if (!fontReported_) {
        fontReported_ = true;
        log_.Line("text: font could not be set to " + std::to_string(pixelSize) + " px: " + TTF_GetError());
      }
      // `used` stays old as well, so this face is the first to be tried again.
      face->size = -1;  // matches no request
      return nullptr;
    }
    face->size = pixelSize;
    face->digits = face->drewDigits = false;
  }
  if (face->outline != outline) {
    TTF_SetFontOutline(face->font.get(), outline);
    face->outline = outline;
    face->digits = face->drewDigits = false;
  }
  face->used = ++faceClock_;
  WarmDigits(*face, forDigits);
  return face->font.get();
}

void TextCache::WarmDigits(FontFace& face, bool forDigits) {
  // A counter brings its digits one new one at a time, each loaded (hinted,
  // and stroked for an outline) in some later frame: the first number a
  // face draws loads them all.
  if (!forDigits || face.digits) return;
  // Noted even while deferred, since this is how the public WarmDigits finds the faces to load.
  face.drewDigits = true;
  if (deferDigits_) return;
  face.digits = true;
  constexpr SDL_Color kAny{255, 255, 255, 255};
  // The surface is thrown away; what counts is the glyphs the font keeps from drawing it.
  if (SDL_Surface* digits = TTF_RenderUTF8_Blended(face.font.get(), "0123456789", kAny)) SDL_FreeSurface(digits);
}

void TextCache::WarmDigits() {
  if (!deferDigits_) return;
  // Cleared first, or the call below would return before loading anything.
  deferDigits_ = false;
  for (FontFace& face : faces_)
    if (face.drewDigits) WarmDigits(face, true);
}

SDL_Point TextCache::Size(const std::string& text, int pixelSize, bool outline) {
  const Image* img = Text(text, pixelSize, eng::Color{}, outline, eng::TextAlign::Center);
  return img ? SDL_Point{img->w, img->h} : SDL_Point{0, 0};
}

TextCache::Image* TextCache::Text(const std::string& text, int pixelSize, const eng::Color& color, bool outline,
                                  eng::TextAlign align) {
  // Alpha is fixed and left out of the key, so a fading text reuses one image.
  const SDL_Color fillColor{Channel(color.r), Channel(color.g), Channel(color.b), 255};
  std::string key = text;
  // Parts the text from the numbers: "12" in white at 28 px, outlined, gives "12", this byte, then
  // "28|255,255,255|o" and the alignment's number.
  key += '\x1f';
  key += std::to_string(pixelSize) + '|' + std::to_string(fillColor.r) + ',' + std::to_string(fillColor.g) + ',' +
         std::to_string(fillColor.b) + '|' + (outline ? 'o' : '-') + std::to_string(static_cast<int>(align));
  if (Image* hit = texts_.Find(key)) return hit;

  const bool digits = text.find_first_of("0123456789") != std::string::npos;
  TTF_Font* fill = Font(pixelSize, 0, digits);
  if (!fill) return nullptr;
  TTF_SetFontWrappedAlign(fill, WrappedAlign(align));
  // A wrap width of 0 breaks lines only at newlines.
  SDL_Surface* surf = TTF_RenderUTF8_Blended_Wrapped(fill, text.c_str(), fillColor, 0);
  if (surf && outline) {
    // A fourteenth of the size: 28 px gives 2, and 10 px gives 0.71, rounded to 1.
    const int thickness = std::max(1, static_cast<int>(std::lround(pixelSize / 14.0)));
    // With a limit of one face this re-sets the fill's own face, which is harmless as the fill is
    // already in `surf`.
    TTF_Font* outer = Font(pixelSize, thickness, digits);
    if (outer) {
      TTF_SetFontWrappedAlign(outer, WrappedAlign(align));
      if (SDL_Surface* back = TTF_RenderUTF8_Blended_Wrapped(outer, text.c_str(), kOutlineColor, 0)) {
        // The outline reaches `thickness` pixels beyond the letters, so the fill is moved in by as
        // much to sit centred on it.
        SDL_Rect at{thickness, thickness, surf->w, surf->h};
        SDL_SetSurfaceBlendMode(surf, SDL_BLENDMODE_BLEND);
        SDL_BlitSurface(surf, nullptr, back, &at);
        SDL_FreeSurface(surf);
        surf = back;
      }
    }
  }
  if (!surf) {
    if (reported_.insert(text).second) log_.Line("text \"" + text + "\" could not be drawn: " + TTF_GetError());
    return nullptr;
  }
  SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surf);
  Image img;
  img.w = surf->w;
  img.h = surf->h;
  SDL_FreeSurface(surf);
  // Nothing is cached, so the next call tries again.
  if (!tex) return nullptr;
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  img.texture.reset(tex);
  return &texts_.Insert(key, std::move(img));
}
