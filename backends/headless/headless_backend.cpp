#include "backends/headless/headless_backend.h"

#include <cassert>
#include <cmath>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"

namespace {

// Event times computed in code (0.1 * 3) can land a hair after the frame
// they mean; that must not push an event a frame late.
constexpr double kTimeSlack = 1e-9;

void Pointer(ScriptEvent::Kind kind, eng::Vec2 screen, eng::InputState& in) {
  in.pointerPosition = screen;
  if (kind == ScriptEvent::Kind::Press) {
    in.pointerPressed = true;
    in.pointerHeld = true;
  } else if (kind == ScriptEvent::Kind::Release) {
    in.pointerReleased = true;
    in.pointerHeld = false;
  }
}

std::string Describe(const ScriptEvent& ev) {
  std::string s = ev.line > 0 ? "script line " + std::to_string(ev.line) + ": " : "scripted ";
  s += std::string(CommandName(ev.kind, ev.space));
  auto num = [](float v) {
    std::string t = std::to_string(v);
    t.erase(t.find_last_not_of('0') + 1);
    if (!t.empty() && t.back() == '.') t.pop_back();
    return t;
  };
  if (ev.kind != ScriptEvent::Kind::Back) s += " " + num(ev.at.x) + " " + num(ev.at.y);
  if (ev.kind == ScriptEvent::Kind::Swap) s += " " + num(ev.to.x) + " " + num(ev.to.y);
  return s;
}

}  // namespace

void HeadlessBackend::Queue(const ScriptEvent& event) {
  assert(std::isfinite(event.time) && "HeadlessBackend::Queue: an event time must be a finite number of seconds");
  timed_.emplace(event.time, event);
}

void HeadlessBackend::PollInput(eng::InputState& input) {
  input.screenWidth = kScreenWidth;
  input.screenHeight = kScreenHeight;
  const uint64_t frame = polled_++;
  // Steps of gestures begun on earlier frames go first.
  std::vector<Step> due;
  for (auto it = steps_.begin(); it != steps_.end();) {
    if (it->frame <= frame) {
      due.push_back(*it);
      it = steps_.erase(it);
    } else {
      ++it;
    }
  }
  for (const Step& s : due) {
    assert(engine_ && "HeadlessBackend: gesture steps exist only with an engine");
    Pointer(s.kind, engine_->WorldToScreen(s.world), input);
  }
  const double start = FrameStart(frame) + kTimeSlack;
  while (!timed_.empty() && timed_.begin()->first <= start) {
    const ScriptEvent ev = timed_.begin()->second;
    timed_.erase(timed_.begin());
    Apply(ev, input);
  }
}

eng::Log& HeadlessBackend::log() const { return engine_ ? engine_->log() : ownLog_; }

bool HeadlessBackend::ScreenPoint(const ScriptEvent& ev, eng::Vec2 world, eng::Vec2& screen) const {
  if (!engine_) {
    log().Line(Describe(ev) + ": world coordinates need an engine; skipped");
    return false;
  }
  screen = engine_->WorldToScreen(world);
  return true;
}

void HeadlessBackend::Apply(const ScriptEvent& ev, eng::InputState& input) {
  if (ev.kind == ScriptEvent::Kind::Back) {
    input.backPressed = true;
    return;
  }
  if (ev.space == ScriptEvent::Space::Screen) {
    Pointer(ev.kind, ev.at, input);
    return;
  }
  eng::Vec2 screen;
  if (ev.space == ScriptEvent::Space::World) {
    if (ScreenPoint(ev, ev.at, screen)) Pointer(ev.kind, screen, input);
    return;
  }
  // Board gestures.
  const BoardToWorld& hook = boardToWorld_;
  if (!hook || !engine_) {
    log().Line(Describe(ev) + ": board coordinates are not available; skipped");
    return;
  }
  auto cell = [&](eng::Vec2 c) { return hook(*engine_, static_cast<int>(c.x), static_cast<int>(c.y)); };
  const std::optional<eng::Vec2> first = cell(ev.at);
  const std::optional<eng::Vec2> second = ev.kind == ScriptEvent::Kind::Swap ? cell(ev.to) : first;
  if (!first || !second) {
    const eng::Vec2 missing = first ? ev.to : ev.at;
    log().Line(Describe(ev) + ": there is no board cell " + std::to_string(static_cast<int>(missing.x)) + "," +
                 std::to_string(static_cast<int>(missing.y)) + " now; skipped");
    return;
  }
  if (!ScreenPoint(ev, *first, screen)) return;
  Pointer(ScriptEvent::Kind::Press, screen, input);
  const uint64_t frame = polled_ - 1;
  if (ev.kind == ScriptEvent::Kind::Tap) {
    steps_.push_back({frame + 1, ScriptEvent::Kind::Release, *first});
  } else {
    steps_.push_back({frame + 1, ScriptEvent::Kind::Move, *second});
    steps_.push_back({frame + 2, ScriptEvent::Kind::Release, *second});
  }
}

void HeadlessBackend::Render(const eng::DrawList& list, bool changed) {
  ++rendered_;
  // An unchanged list equals the one kept already.
  if (changed) {
    last_ = list;
    ++changed_;
  }
}
