// The painter: draws the world and canvas items of an eng::DrawList with an
// SDL_Renderer, taking pictures and texts from the caches, and measures the
// box each item covers for the redraw planner (as its ItemMeasure).
//
// World items are placed by the list's camera in the draw area, canvas items
// by the canvas height over the play viewport. Upright pictures land on
// whole pixels at their raster's size; where the renderer draws in software
// a one-to-one copy of a streaming raster is blended by the painter itself
// (blend.h), and turned pictures are drawn from turned rasters (preRotate).
// A clipped item is drawn once per box of its clip shape. DrawParts redraws
// only the given boxes: each under its own clip, background first.
// Knows nothing of the window: it draws into whatever the renderer targets.
#pragma once

#include <SDL.h>

#include <optional>
#include <vector>

#include "backends/sdl/dirty_regions.h"
#include "backends/sdl/picture_cache.h"
#include "backends/sdl/redraw_planner.h"
#include "backends/sdl/stage_area.h"
#include "backends/sdl/text_cache.h"
#include "backends/sdl/texture_image.h"
#include "engine/draw_list.h"

class Painter final : public ItemMeasure {
 public:
  using DrawArea = stage::DrawArea;

  Painter(PictureCache& pictures, TextCache& texts) : pictures_(pictures), texts_(texts) {}

  // `offscreen`: the memory surface a software renderer draws into, if it
  // was made for one (else a software renderer's window surface is used).
  // `preRotate`: turned pictures are drawn from turned rasters.
  void Attach(SDL_Renderer* renderer, SDL_Surface* offscreen, bool preRotate);
  // The painter's own textures go (the device was reset).
  void Forget() { glow_.reset(); }

  // The whole output: black bars, the list's background, every item.
  void DrawWhole(const eng::DrawList& list, const DrawArea& area);
  // Only the boxes (draw-area pixels), with the items' boxes as measured.
  void DrawParts(const eng::DrawList& list, const DrawArea& area, const std::vector<PixelBox>& dirty,
                 const std::vector<PixelBox>& worldBoxes, const std::vector<PixelBox>& uiBoxes);
  // Moves the picture in the draw area `dy` pixels down (up when negative),
  // as a scroll moves the world; the rows it uncovers keep stale pixels for
  // DrawParts to cover. False, moving nothing, when the target's pixels are
  // out of reach (not a software target) or the move spans the whole area.
  bool Scroll(const DrawArea& area, int dy);

  void PlaceClips(const eng::DrawList& list, const DrawArea& area) override;
  PixelBox World(const eng::WorldItem& item, const eng::DrawList& list, const DrawArea& area, Look& look) override;
  PixelBox UI(const eng::UIItem& item, const DrawArea& area, float canvasHeight) override;

 private:
  using Image = TextureImage;
  // Each returns the pixel box the item covers in the draw area (empty when
  // it shows nothing) and draws it only when `draw` is set.
  PixelBox DrawWorldItem(const eng::WorldItem& item, const eng::DrawList& list, const DrawArea& vp, bool draw);
  PixelBox DrawUnclipped(const eng::WorldItem& item, const eng::DrawList& list, const DrawArea& vp, bool draw);
  PixelBox DrawUIItem(const eng::UIItem& item, const DrawArea& vp, float canvasHeight, bool draw);
  // A whole sliced image over dst (draw-area pixels); k is pixels per canvas pixel.
  PixelBox DrawSliced(const eng::UIItem& item, const SDL_FRect& dst, float k, const DrawArea& vp, bool draw);
  // Copies the image one to one at `at` (draw-area pixels, under the
  // renderer's clip) in the item's colour; false leaves it to SDL's copy:
  // not the software renderer, a tint, or a target format other than ours.
  // The last UI item that is an opaque fill over the whole area, if any.
  static std::optional<size_t> CoveringFill(const eng::DrawList& list, const DrawArea& vp);
  bool CopyDirect(const Image& img, const SDL_Rect& at, const eng::Color& color);
  void NoteLook(const PictureKey& raster, const SDL_Rect& at, const eng::Color& color);
  SDL_Texture* Glow();
  // Pixels a unit and the camera's whole pixels for a list's camera.
  struct Placing {
    eng::Vec2 from;
    float ortho = 0;
    int playH = -1;
    double ppu = 0;
    CameraPixels camera;
  };
  const Placing& PlacingFor(const eng::DrawList& list, const DrawArea& vp);

  PictureCache& pictures_;
  TextCache& texts_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* offscreen_ = nullptr;
  bool preRotate_ = false;
  TexturePtr glow_;
  // Clip shapes of the list being drawn, and the part of the draw area being
  // redrawn (the whole of it outside DrawParts).
  std::vector<std::vector<SDL_Rect>> clipRects_;
  std::vector<PixelBox> clipBounds_;
  PixelBox region_;
  // What the last DrawUnclipped covers with opaque pixels (empty: nothing
  // for sure).
  PixelBox cover_;
  Look look_;  // of the world item measured or drawn last
  Placing placing_;
};
