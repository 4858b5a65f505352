// The text cache: the game's font, its faces at the pixel sizes asked for,
// and text images (a line or wrapped lines, in a colour, maybe outlined).
//
// Open reads the font file it is given (the program finds it:
// platform/data_folder.h); without one, text is not drawn and that is
// logged once. Images are textures of the renderer given by Attach; a text that
// cannot be drawn is logged once and yields null.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backends/sdl/lru_cache.h"
#include "backends/sdl/texture_image.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/ui.h"

class TextCache {
 public:
  using Image = TextureImage;

  // `maxFaces`: faces kept at once (about 190 kB each), a fill and an
  // outline face for each outlined size.
  TextCache(size_t limit, eng::Log& log, size_t maxFaces = kMaxFaces);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // Starts the font library and reads the font file; once.
  void Open(const std::string& fontFile);
  void Attach(SDL_Renderer* renderer) { renderer_ = renderer; }
  // Every image goes (the device was reset); faces stay.
  void Forget() { texts_.Clear(); }

  // The text at this pixel size in the colour's red, green and blue (the
  // alpha is the drawer's), centred or aligned line by line.
  Image* Text(const std::string& text, int pixelSize, const eng::Color& color, bool outline, eng::TextAlign align);
  // The size in pixels of a text drawn at this pixel size, outline included
  // (0 x 0 without a font).
  SDL_Point Size(const std::string& text, int pixelSize, bool outline);
  size_t count() const { return texts_.size(); }
  // Until WarmDigits, a face's first number loads only its own digits: the
  // first frame is not held up by the other glyphs. WarmDigits loads them
  // for every face that drew a number by then, and from then on at once.
  void DeferDigits() { deferDigits_ = true; }
  void WarmDigits();

 private:
  struct FontDeleter {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
  };
  using FontPtr = std::unique_ptr<TTF_Font, FontDeleter>;
  struct FontFace {
    FontPtr font;
    int size = 0, outline = 0;
    uint64_t used = 0;    // faceClock_ at the last use
    bool digits = false;  // every digit's glyph is loaded
    bool drewDigits = false;
  };
  TTF_Font* Font(int pixelSize, int outline, bool forDigits);
  void WarmDigits(FontFace& face, bool forDigits);

  eng::Log& log_;
  SDL_Renderer* renderer_ = nullptr;
  bool ttfInit_ = false;
  std::string fontFile_;
  std::string fontData_;
  bool fontReported_ = false;
  std::set<std::string> reported_;  // texts already logged as not drawn
  LruCache<Image> texts_;
  // A face per size and outline while they are few: setting a face to
  // another size drops every glyph it has loaded, and counters of different
  // sizes (score, seconds) change in turns.
  static constexpr size_t kMaxFaces = 8;
  size_t maxFaces_;
  std::vector<FontFace> faces_;
  uint64_t faceClock_ = 0;
  bool deferDigits_ = false;
};
