// The desktop and phone window: an SDL2 window and its renderer (or, for
// tests, a memory surface with SDL's software renderer, which needs no
// display), events into eng::InputState, and the frame's pace.
//
// Input positions and the screen size are in real pixels of the 480:800
// viewport (stage_area.h). The one pointer is the mouse, or the first finger
// down until it lifts. Window events fill the focus loss and the minimised
// state; the audio out is paused while minimised. Events that lose the
// picture ask for a whole redraw (redrawNeeded); a reset device also loses
// every texture (TakeTexturesLost).
//
// Pacing: Poll sleeps before the frame while the screen stands still (after
// two still frames a step a second, never past the next change the engine
// knows of), and holds a renderer without vsync to about 60 frames; on X11
// the sleep polls the display connection (window_wait.h). FrameDelta then
// reports the time that passed. The frame tells what it drew through
// FrameStill / FrameChanging / FrameDone and Present.
//
// Another platform's window (backends/web/web_window.h) derives from this
// one: it opens its own way and paces its own way, and keeps the events.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "backends/sdl/dirty_regions.h"
#include "backends/sdl/stage_area.h"
#include "backends/sdl/window_wait.h"
#include "engine/draw_list.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/math.h"
#include "platform/audio_out.h"

struct SdlWindowOptions {
  int width = 480;  // window size in points, or the surface size in pixels
  int height = 800;
  bool hidden = false;
  bool softwareRenderer = false;
  bool offscreenSurface = false;
  // Seconds each frame reports instead of the measured time; 0 measures.
  double fixedStep = 0;
};

class SdlWindow {
 public:
  using Options = SdlWindowOptions;
  using Viewport = stage::Viewport;
  using DrawArea = stage::DrawArea;

  // Frames at the full rate after the last change: a change often brings
  // another a frame later (a task that answers it).
  static constexpr int kStillFrames = 2;
  // Then a step a second, or sooner for a change the engine knows of (a
  // clip's next key, a timed task, a countdown's Engine::WakeWithin; with
  // the game clock stopped, none): the step is the net for a behaviour that
  // did not say.
  static constexpr int kRestStepMs = 1000;
  static constexpr int kFrameMs = 1000 / 60;

  // Sets SDL's hints; opens nothing.
  SdlWindow(Options options, eng::Log& log);
  virtual ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Makes the window and renderer, or the memory surface; false with
  // error() set. Once made, later calls return whether all went well.
  bool Open();
  bool opened() const { return renderer_ != nullptr; }
  const std::string& error() const { return error_; }
  SDL_Renderer* renderer() const { return renderer_; }
  // The memory surface drawn into, for an offscreen window (else null).
  SDL_Surface* surface() const { return surface_; }
  // The target holds its picture between frames (the software renderer),
  // so a frame may be drawn in parts.
  bool keepsPicture() const { return keepsPicture_; }

  Viewport viewport() const;
  DrawArea drawArea() const;

  // Applies one SDL event to the input state.
  virtual void HandleEvent(const SDL_Event& event, eng::InputState& input);
  // Sleeps as the pace asks (`hasFrame`: a picture is up), then applies
  // every pending event, then sets the screen size.
  virtual void Poll(eng::InputState& input, bool hasFrame);
  double FrameDelta();
  void SetAudioOut(plat::AudioOut* audio) { audio_ = audio; }

  bool redrawNeeded() const { return redrawNeeded_; }
  // Whether the device lost its textures since the last call.
  bool TakeTexturesLost() { return std::exchange(texturesLost_, false); }

  // What this frame's list says of the changes to come.
  void FrameBegun(bool inMotion, double untilChange);
  // The frame showed nothing new.
  void FrameStill();
  // The frame shows something new; it is drawn next.
  void FrameChanging();
  // Puts the drawn frame on screen: whole, or only `parts` (draw-area pixels)
  // where the window can take them; null parts: whole. `nothing`: the frame
  // changed only where nothing shows, and is still paced as a frame.
  void Present(const DrawArea& area, const std::vector<PixelBox>* parts, bool nothing = false);
  // The frame is on screen.
  void FrameDone(const eng::DrawList& list);

 protected:
  // Makes the window and its renderer (not the memory surface).
  virtual bool OpenWindow();
  void DrainEvents(eng::InputState& input);
  // Reads the renderer's kind: keepsPicture, vsync.
  void LearnRenderer();
  // Window points (mouse) or normalised window coordinates (fingers) to
  // viewport pixels.
  eng::Vec2 MouseToViewport(int x, int y) const;
  eng::Vec2 FingerToViewport(float x, float y) const;
  void SetScreenSize(eng::InputState& input) const;
  // After a still frame: how long the screen may stay as it is before the
  // next step, and whether that ends at a change the engine knows of.
  struct StillWait {
    int ms;
    bool forChange;
  };
  StillWait NextStillWait() const;

  Options options_;
  eng::Log& log_;
  std::string error_;
  bool videoInit_ = false, eventsInit_ = false;
  SDL_Window* window_ = nullptr;
  WindowWait wait_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool vsync_ = false;
  bool keepsPicture_ = false;
  bool redrawNeeded_ = true;
  bool texturesLost_ = false;
  std::vector<SDL_Rect> windowRects_;

  // Frame pacing.
  uint64_t lastCounter_ = 0;
  uint64_t lastPresent_ = 0;
  uint64_t lastPump_ = 0;  // the last SDL_PumpEvents
  bool lastUnchanged_ = false;
  int unchangedFrames_ = 0;  // how still the screen is: frames that showed nothing new, lone changes aside
  int stillRun_ = 0;         // frames in a row that showed nothing new
  bool lastInMotion_ = false;
  double lastUntilChange_ = 0;  // real seconds, from the last list
  double plannedWait_ = 0;      // seconds this frame's Poll chose to sleep
  bool wokeForChange_ = false;  // that sleep ended at the change the engine knew of

  enum class PointerOwner : uint8_t { None, Mouse, Finger };
  PointerOwner owner_ = PointerOwner::None;
  SDL_FingerID finger_ = 0;

  plat::AudioOut* audio_ = nullptr;
  bool audioPaused_ = false;
};
