#include "backends/sdl/sdl_backend.h"

#include <SDL_image.h>

#include <cassert>
#include <cstdint>
#include <utility>

namespace {

SdlWindowOptions WindowOptions(const SdlBackendOptions& o) {
  SdlWindowOptions w;
  w.width = o.width;
  w.height = o.height;
  w.hidden = o.hidden;
  w.softwareRenderer = o.softwareRenderer;
  w.offscreenSurface = o.offscreenSurface;
  w.fixedStep = o.fixedStep;
  return w;
}

PictureCacheOptions PictureOptions(const SdlBackendOptions& o) {
  PictureCacheOptions p;
  p.assetsDir = o.assetsDir;
  p.textureCacheLimit = o.textureCacheLimit;
  p.turnedCacheLimit = o.turnedCacheLimit;
  p.uprightCachePixels = o.uprightCachePixels;
  p.turnedCachePixels = o.turnedCachePixels;
  p.lookAheadThreads = o.lookAheadThreads;
  p.rasterCacheDir = o.rasterCacheDir;
  p.rasterCacheBuild = o.rasterCacheBuild;
  p.scaleNearSizes = o.scaleNearSizes;
  return p;
}

}  // namespace

SdlBackend::SdlBackend(Options options)
    : options_(std::move(options)),
      window_(options_.makeWindow ? options_.makeWindow(WindowOptions(options_), log_)
                                  : std::make_unique<SdlWindow>(WindowOptions(options_), log_)),
      pictures_(PictureOptions(options_), log_),
      texts_(options_.textCacheLimit, log_, options_.textFaces),
      painter_(pictures_, texts_),
      stats_(options_.frameStats, log_) {
  assert(window_ && "SdlBackendOptions::makeWindow made no window");
  texts_.DeferDigits();  // warmed once the first frame is shown
  if (options_.offscreenSurface) {
    if (!window_->Open()) return;
    texts_.Open(options_.fontFile);
    Attach();
  } else if (!options_.deferWindow) {
    OpenWindow();
  }
}

bool SdlBackend::OpenWindow() {
  // The font too waits for the window: a look ahead before it needs none.
  texts_.Open(options_.fontFile);
  if (!window_->Open()) return false;
  Attach();
  return true;
}

void SdlBackend::Attach() {
  SDL_Renderer* renderer = window_->renderer();
  pictures_.Attach(renderer, window_->keepsPicture());
  texts_.Attach(renderer);
  // A GPU turns a texture as it copies it, for nothing; the software
  // renderer builds a turned copy each time.
  painter_.Attach(renderer, window_->surface(), options_.preRotate && window_->keepsPicture());
}

void SdlBackend::ForgetTextures() {
  pictures_.Forget();
  texts_.Forget();
  painter_.Forget();
}

void SdlBackend::LookAhead(const eng::DrawList& list) {
  if (!pictures_.lookingAhead()) LookAheadAt(list, window_->drawArea());
}

void SdlBackend::LookAheadAt(const eng::DrawList& list, const DrawArea& area) {
  pictures_.BeginLookAhead();
  planner_.Measure(list, area, painter_, false);
  pictures_.StartLookAhead();
}

void SdlBackend::HandleEvent(const SDL_Event& event, eng::InputState& input) {
  window_->HandleEvent(event, input);
  if (window_->TakeTexturesLost()) ForgetTextures();
}

void SdlBackend::PollInput(eng::InputState& input) {
  stats_.PollBegun();
  window_->Poll(input, planner_.hasFrame());
  if (window_->TakeTexturesLost()) ForgetTextures();
  stats_.PollDone();
}

void SdlBackend::Render(const eng::DrawList& list, bool changed) {
  if (!window_->renderer()) return;
  stats_.RenderBegun();
  pictures_.FrameBegun();
  window_->FrameBegun(list.inMotion, list.untilChange);
  if (!changed && !window_->redrawNeeded() && planner_.hasFrame()) {
    planner_.RememberSame(list);
    if (madeSinceStill_ > 0) heapSettled_ = true;
    madeSinceStill_ = 0;
    stats_.Count(0, 0, 0);
    window_->FrameStill();
    return;
  }
  window_->FrameChanging();
  const DrawArea area = window_->drawArea();
  if (area.w != fittedW_ || area.h != fittedH_) {
    fittedW_ = area.w;
    fittedH_ = area.h;
    pictures_.FitScreen(area.w, area.h);
  }
  // A frame that brings many new pictures (the first one, a new scene) has
  // them rasterised side by side before it is measured.
  const int rasterised = pictures_.TakeRasterised();
  if ((!planner_.hasFrame() || rasterised >= 2) && !pictures_.lookingAhead()) LookAheadAt(list, area);
  const bool inPart = planner_.Measure(list, area, painter_, list.patched);
  pictures_.FinishLookAhead();
  switch (planner_.Decide(list, area, window_->keepsPicture(), window_->redrawNeeded(), inPart)) {
    case RedrawPlanner::Redraw::Whole:
      painter_.DrawWhole(list, area);
      stats_.Count(1, 0, int64_t{area.w} * area.h);
      window_->Present(area, nullptr);
      break;
    case RedrawPlanner::Redraw::Parts: {
      const std::vector<PixelBox>& dirty = planner_.dirty();
      painter_.DrawParts(list, area, dirty, planner_.worldBoxes(), planner_.uiBoxes());
      int64_t pixels = 0;
      for (const PixelBox& b : dirty) pixels += int64_t{b.x1 - b.x0} * (b.y1 - b.y0);
      stats_.Count(0, 1, pixels);
      window_->Present(area, &dirty);
      break;
    }
    case RedrawPlanner::Redraw::Scroll: {
      const std::vector<PixelBox>& dirty = planner_.dirty();
      if (!painter_.Scroll(area, planner_.scroll())) {
        painter_.DrawWhole(list, area);
        stats_.Count(1, 0, int64_t{area.w} * area.h);
        window_->Present(area, nullptr);
        break;
      }
      painter_.DrawParts(list, area, dirty, planner_.worldBoxes(), planner_.uiBoxes());
      int64_t pixels = 0;
      for (const PixelBox& b : dirty) pixels += int64_t{b.x1 - b.x0} * (b.y1 - b.y0);
      stats_.Count(0, 1, pixels);
      window_->Present(area, planner_.scroll() == 0 ? &dirty : nullptr);  // every row moved
      break;
    }
    case RedrawPlanner::Redraw::Nothing:  // the list changed only where nothing shows
      window_->Present(area, nullptr, true);
      break;
  }
  planner_.Remember(list, area, inPart);
  window_->FrameDone(list);
  // What waits for the first picture to be up.
  pictures_.StoreRasters();
  texts_.WarmDigits();
  madeSinceStill_ += pictures_.rasterisedSinceTaken();
}

bool SdlBackend::SaveScreenshot(const std::string& path) {
  SDL_Renderer* renderer = window_->renderer();
  if (!renderer || !planner_.hasFrame()) {
    log_.Line("screenshot: no frame has been shown yet");
    return false;
  }
  // A window's back buffer is undefined after presenting: draw the frame that
  // was shown once more and read that. A surface still holds it.
  if (!window_->surface()) painter_.DrawWhole(planner_.lastList(), window_->drawArea());
  SDL_RenderSetViewport(renderer, nullptr);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  bool saved = shot && SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0;
  if (saved) {
    // The file's close is checked too: a full disk shows only when the last
    // buffered bytes are flushed, after the encoder has said all is well.
    SDL_RWops* out = SDL_RWFromFile(path.c_str(), "wb");
    saved = out && IMG_SavePNG_RW(shot, out, 0) == 0;
    if (out && SDL_RWclose(out) != 0) saved = false;
  }
  if (!saved) log_.Line("screenshot: could not save " + path + ": " + SDL_GetError());
  if (shot) SDL_FreeSurface(shot);
  return saved;
}
