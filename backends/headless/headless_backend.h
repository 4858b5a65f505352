// The backend of the headless runner: a fixed 1/60 s step, a 480 by 800
// screen, input from a queue of timed events, and a render that only counts
// frames and, when asked to, keeps the last draw list (building one costs
// more than the rest of a headless frame).
//
// Frame k (counting from 0) starts at k/60 s. An event is applied to the
// first frame whose start time has reached the event's time, so an event at
// 0.5 s lands on frame 30. Events of the same time apply in the order they
// were queued. A tap, swap, click or drag spreads over consecutive frames
// from there.
//
// A click whose name path names no entity, or several, is a script error:
// it is logged, kept in scriptError(), and the runner stops there.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "backends/headless/script.h"
#include "engine/backend.h"
#include "engine/draw_list.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/math.h"

namespace eng {
class Engine;
}


class HeadlessBackend final : public eng::Backend {
 public:
  static constexpr double kStep = 1.0 / 60.0;
  static constexpr int kScreenWidth = 480;
  static constexpr int kScreenHeight = 800;
  // Frames are counted in whole numbers a double holds exactly: 4.7 million years.
  static constexpr uint64_t kMaxFrames = uint64_t{1} << 53;

  // The frames that `seconds` span, rounded up (a time written in decimals
  // gains no frame): 0 for none, a NaN or a negative time, kMaxFrames for
  // any longer time, infinity included.
  static uint64_t FramesIn(double seconds);

  // World and board events need the engine (its main camera, the game's
  // board); without one they are skipped with a log line.
  explicit HeadlessBackend(eng::Engine* engine = nullptr) : engine_(engine) {}
  // Board gestures need the game's conversion; without one they are skipped
  // with a log line.
  void SetBoardToWorld(BoardToWorld boardToWorld) { boardToWorld_ = std::move(boardToWorld); }
  // The engine's log; a backend without an engine keeps its own.
  eng::Log& log() const;

  void Queue(const ScriptEvent& event);
  // As a taller window's: the world drawn over this many pixels up and down.
  void SetWorldHeight(int pixels) { worldHeight_ = pixels; }

  void PollInput(eng::InputState& input) override;
  double FrameDelta() override { return kStep; }
  void Render(const eng::DrawList& list, bool changed) override;
  bool WantsDrawList() const override { return keepDrawLists_ || buildDrawLists_; }
  // Off by default: frames then build no draw list, lastDrawList() stays
  // empty and changedFrames() zero. Turn it on before the frames whose
  // picture is wanted.
  void KeepDrawLists(bool keep) { keepDrawLists_ = keep; }
  // The engine builds the lists its checks need whether or not they are
  // kept; kept, every frame's.
  void BuildDrawLists(bool build) { buildDrawLists_ = build; }
  bool DrawListsOnlyForChecks() const override { return buildDrawLists_ && !keepDrawLists_; }

  // The index of the next frame to run, i.e. the number of frames run.
  uint64_t frameIndex() const { return polled_; }
  // The start time of frame `index`.
  static double FrameStart(uint64_t index) { return static_cast<double>(index) / 60.0; }
  int renderedFrames() const { return rendered_; }
  // Frames whose draw list differed from the one before.
  int changedFrames() const { return changed_; }
  const eng::DrawList& lastDrawList() const { return last_; }
  // Events not applied yet, gesture steps included; a drag under way counts
  // once, for its release.
  size_t pendingEvents() const { return timed_.size() + steps_.size() + drags_.size(); }
  // The first script error met while applying events; empty while none.
  const std::string& scriptError() const { return scriptError_; }

 private:
  // A later frame of a gesture. Board gestures keep world units, so that
  // they follow the camera at the moment they apply; clicks and drags keep
  // the screen pixels a finger would.
  struct Step {
    uint64_t frame;
    ScriptEvent::Kind kind;  // Move or Release
    eng::Vec2 point;
    bool world;
  };

  // A drag under way: its moves are worked out frame by frame, so a drag of
  // any length costs nothing until its frames come.
  struct Drag {
    uint64_t pressFrame;
    uint64_t frames;  // from the press to the release
    eng::Vec2 from, to;
  };

  void Apply(const ScriptEvent& event, eng::InputState& input);
  void ApplyMessage(const ScriptEvent& ev);
  eng::Entity* Resolve(const ScriptEvent& ev);  // the one entity of its path, or a script error
  void ApplyClick(const ScriptEvent& event, eng::InputState& input);
  void ApplyDrag(const ScriptEvent& event, eng::InputState& input);
  bool ScreenPoint(const ScriptEvent& event, eng::Vec2 world, eng::Vec2& screen) const;

  eng::Engine* engine_;
  BoardToWorld boardToWorld_;
  mutable eng::Log ownLog_;
  std::multimap<double, ScriptEvent> timed_;
  std::vector<Step> steps_;
  std::vector<Drag> drags_;
  std::string scriptError_;
  uint64_t polled_ = 0;
  int worldHeight_ = 0;
  int rendered_ = 0;
  int changed_ = 0;
  bool keepDrawLists_ = false;
  bool buildDrawLists_ = false;
  eng::DrawList last_;
};
