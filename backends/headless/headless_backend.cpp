/*
 * Feeds scripted events to the engine as input, frame by frame, and keeps the draw lists it
 * renders instead of showing them. Queued events wait in time order until PollInput, called once a
 * frame, reaches their time and applies them. A gesture that outlasts its first frame leaves the
 * rest in `steps_` or `drags_`, which later polls play before any new event. An entity name that
 * does not resolve to exactly one entity sets `scriptError_` and stops the script, while other
 * problems are logged and skipped. World points, board cells and entity names need an attached
 * engine.
 */
#include "backends/headless/headless_backend.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/compat/charconv.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/log.h"
#include "engine/name_path.h"
#include "engine/ui.h"

namespace {

// Event times computed in code (0.1 * 3) can land a hair after the frame
// they mean; that must not push an event a frame late.
constexpr double kTimeSlack = 1e-9;

// A move changes the position alone. Calls within one frame add up: a press and then a release
// leave both flags set, the pointer not held and the position of the later call.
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

// A number as a script would write it: the shortest text that reads back as it.
std::string Number(float v) {
  char buf[32];
  const auto [end, ec] = eng::ToChars(buf, buf + sizeof buf, v);
  return ec == std::errc{} ? std::string(buf, end) : std::string("?");
}

std::string Describe(const ScriptEvent& ev) {
  std::string s = ev.line > 0 ? "script line " + std::to_string(ev.line) + ": " : "scripted ";
  s += std::string(CommandName(ev.kind, ev.space));
  // Each word is appended on its own: `" " + std::string` temporaries here
  // trip g++ 12's false -Wrestrict at -O2 (GCC bug 105329).
  auto word = [&s](std::string_view w) {
    s += ' ';
    s += w;
  };
  auto num = [&word](float v) { word(Number(v)); };
  switch (ev.kind) {
    case ScriptEvent::Kind::Back:
    case ScriptEvent::Kind::FocusLost:
    case ScriptEvent::Kind::Minimize:
    case ScriptEvent::Kind::Restore:
      break;
    case ScriptEvent::Kind::Click:
      word(ev.path);
      break;
    case ScriptEvent::Kind::Message:
      word(ev.message);
      word(ev.path);
      break;
    case ScriptEvent::Kind::Wheel:
      num(ev.wheelSteps);
      break;
    case ScriptEvent::Kind::Drag:
      for (float v : {ev.at.x, ev.at.y, ev.to.x, ev.to.y, static_cast<float>(ev.duration)}) num(v);
      break;
    case ScriptEvent::Kind::Swap:
      for (float v : {ev.at.x, ev.at.y, ev.to.x, ev.to.y}) num(v);
      break;
    default:
      num(ev.at.x);
      num(ev.at.y);
      break;
  }
  return s;
}

// A board cell as an index; none for a value no int holds (an event queued
// from code: the script's cells are whole numbers a float holds exactly).
std::optional<int> CellIndex(float v) {
  // Casting a float outside int's range is undefined, so the range is tested first. INT_MAX has no
  // exact float and would round up to 2^31, so the upper bound is written as -INT_MIN and
  // excluded. The negated form also turns NaN away.
  if (!(v >= static_cast<float>(INT_MIN) && v < -static_cast<float>(INT_MIN))) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

// Rounds up to whole frames: 0.01 s is 0.6 of a frame and gives 1. The small subtraction absorbs
// rounding noise, so 0.1 * 3 seconds gives 18 frames and not 19. NaN, zero and negative times give
// 0, and huge ones are capped before the cast, which could not hold them.
uint64_t HeadlessBackend::FramesIn(double seconds) {
  const double frames = std::ceil(seconds * 60.0 - 1e-6);
  if (!(frames > 0)) return 0;
  if (frames >= static_cast<double>(kMaxFrames)) return kMaxFrames;
  return static_cast<uint64_t>(frames);
}

void HeadlessBackend::Queue(const ScriptEvent& event) {
  // A NaN key would break the time order that PollInput relies on when it takes events from the
  // front, and an infinite time would never come due.
  assert(std::isfinite(event.time) && "HeadlessBackend::Queue: an event time must be a finite number of seconds");
  timed_.emplace(event.time, event);
}

void HeadlessBackend::PollInput(eng::InputState& input) {
  input.screenWidth = kScreenWidth;
  input.screenHeight = kScreenHeight;
  input.worldHeight = worldHeight_;
  // From here on `polled_` already names the next frame, so code called from this poll finds the
  // current one at `polled_ - 1`.
  const uint64_t frame = polled_++;
  // Steps of gestures begun on earlier frames go first.
  std::vector<Step> due;
  // Due steps keep the order they were queued in, so a gesture's move stays ahead of its release.
  for (auto it = steps_.begin(); it != steps_.end();) {
    if (it->frame <= frame) {
      due.push_back(*it);
      it = steps_.erase(it);
    } else {
      ++it;
    }
  }
  for (const Step& s : due) {
    assert((!s.world || engine_) && "HeadlessBackend: world gesture steps exist only with an engine");
    // World points are converted when the step is played, not when it was queued, so a view that
    // moved in between is followed.
    Pointer(s.kind, s.world ? engine_->WorldToScreen(s.point) : s.point, input);
  }
  // The release comes with the last move, as a flick's finger lifts while still moving.
  for (auto it = drags_.begin(); it != drags_.end();) {
    // A drag is added after this loop has run, so `k` is at least 1 here and cannot wrap. A drag
    // of 4 frames from x 100 to 200 moves to 125, 150 and 175, then releases at exactly 200.
    const uint64_t k = frame - it->pressFrame;
    if (k >= it->frames) {
      Pointer(ScriptEvent::Kind::Release, it->to, input);
      it = drags_.erase(it);
      continue;
    }
    // In doubles: between two floats near the largest, a float difference overflows.
    const double t = static_cast<double>(k) / static_cast<double>(it->frames);
    const auto along = [t](float a, float b) {
      return static_cast<float>(static_cast<double>(a) + (static_cast<double>(b) - static_cast<double>(a)) * t);
    };
    Pointer(ScriptEvent::Kind::Move, {along(it->from.x, it->to.x), along(it->from.y, it->to.y)}, input);
    ++it;
  }
  const double start = FrameStart(frame) + kTimeSlack;
  // An error set by one event stops the loop before the next, even one due on the same frame; the
  // rest stay in `timed_`. The event is copied out because erasing destroys the stored one before
  // Apply uses it.
  while (scriptError_.empty() && !timed_.empty() && timed_.begin()->first <= start) {
    const ScriptEvent ev = timed_.begin()->second;
    timed_.erase(timed_.begin());
    Apply(ev, input);
  }
}

eng::Log& HeadlessBackend::log() const { return engine_ ? engine_->log() : ownLog_; }

// `screen` means something only when this returns true. Very large world coordinates can overflow
// to infinity in the conversion, hence the finite test.
bool HeadlessBackend::ScreenPoint(const ScriptEvent& ev, eng::Vec2 world, eng::Vec2& screen) const {
  if (!engine_) {
    log().Line(Describe(ev) + ": world coordinates need an engine; skipped");
    return false;
  }
  screen = engine_->WorldToScreen(world);
  if (!std::isfinite(screen.x) || !std::isfinite(screen.y)) {
    log().Line(Describe(ev) + ": the point lies beyond any screen; skipped");
    return false;
  }
  return true;
}

void HeadlessBackend::Apply(const ScriptEvent& ev, eng::InputState& input) {
  switch (ev.kind) {
    case ScriptEvent::Kind::Back:
      input.backPressed = true;
      return;
    case ScriptEvent::Kind::Wheel:
      // Added, not assigned, so several wheel events due on one frame sum up.
      input.wheelSteps += ev.wheelSteps;
      return;
    case ScriptEvent::Kind::FocusLost:
      input.focusLost = true;
      return;
    case ScriptEvent::Kind::Minimize:  // as a desktop does: minimising takes the focus away
      input.minimized = true;
      input.focusLost = true;
      return;
    case ScriptEvent::Kind::Restore:
      // The focus loss is left as it is: minimising and restoring within one frame still reports
      // it.
      input.minimized = false;
      return;
    case ScriptEvent::Kind::Click:
      ApplyClick(ev, input);
      return;
    case ScriptEvent::Kind::Message:
      ApplyMessage(ev);
      return;
    case ScriptEvent::Kind::Drag:
      ApplyDrag(ev, input);
      return;
    default:
      break;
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
  auto cell = [&](eng::Vec2 c) -> std::optional<eng::Vec2> {
    const std::optional<int> x = CellIndex(c.x), y = CellIndex(c.y);
    if (!x || !y) return std::nullopt;
    return hook(*engine_, *x, *y);
  };
  const std::optional<eng::Vec2> first = cell(ev.at);
  // A tap has one cell, so its second point is simply the first and the check below serves both
  // gestures.
  const std::optional<eng::Vec2> second = ev.kind == ScriptEvent::Kind::Swap ? cell(ev.to) : first;
  if (!first || !second) {
    const eng::Vec2 missing = first ? ev.to : ev.at;
    log().Line(Describe(ev) + ": there is no board cell " + Number(missing.x) + "," + Number(missing.y) +
               " now; skipped");
    return;
  }
  if (!ScreenPoint(ev, *first, screen)) return;
  Pointer(ScriptEvent::Kind::Press, screen, input);
  // A tap pressed on frame 60 releases on 61; a swap pressed on 60 moves to the second cell on 61
  // and releases there on 62. Both cells were looked up at the press, so the later steps keep
  // those world points even if the board changes.
  const uint64_t frame = polled_ - 1;
  if (ev.kind == ScriptEvent::Kind::Tap) {
    steps_.push_back({frame + 1, ScriptEvent::Kind::Release, *first, true});
  } else {
    steps_.push_back({frame + 1, ScriptEvent::Kind::Move, *second, true});
    steps_.push_back({frame + 2, ScriptEvent::Kind::Release, *second, true});
  }
}

void HeadlessBackend::ApplyMessage(const ScriptEvent& ev) {
  if (eng::Entity* target = Resolve(ev)) {
    engine_->NoteShownChange();  // a handler runs outside the phases the engine watches
    // A message nobody takes is only logged, unlike a path that fails to resolve, which ends the
    // script.
    if (!target->SendMessage(ev.message))
      log().Line(Describe(ev) + ": no behaviour of the entity takes \"" + ev.message + "\"");
  }
}

eng::Entity* HeadlessBackend::Resolve(const ScriptEvent& ev) {
  if (!engine_) {
    scriptError_ = Describe(ev) + ": entity names need an engine";
    log().Line(scriptError_);
    return nullptr;
  }
  const std::vector<eng::Entity*> found = eng::FindByNamePath(*engine_, ev.path);
  // Several matches are as much an error as none: picking one would make the script depend on the
  // order of the entities.
  if (found.size() != 1) {
    scriptError_ = Describe(ev) + ": " +
                   (found.empty() ? std::string("no entity has this name path")
                                  : std::to_string(found.size()) + " entities have this name path") +
                   " in scene \"" + engine_->sceneName() + "\"";
    log().Line(scriptError_);
    return nullptr;
  }
  return found[0];
}

void HeadlessBackend::ApplyClick(const ScriptEvent& ev, eng::InputState& input) {
  const eng::Entity* found = Resolve(ev);
  if (!found) return;
  const eng::Entity& target = *found;
  // A canvas entity is pressed at its rectangle's centre, anything else at
  // its world position; whatever lies on top there takes the press.
  eng::Vec2 screen;
  if (target.Get<eng::UIRect>()) {
    const eng::Rect r = engine_->CanvasRect(target);
    // Canvas coordinates are scaled so that 800 of them span the screen's height; on a screen 1600
    // high, a centre at 120 lands on pixel 240.
    const float scale = static_cast<float>(kScreenHeight) / 800.0f;
    screen = eng::Vec2(r.x + r.w / 2, r.y + r.h / 2) * scale;
  } else {
    screen = engine_->WorldToScreen(target.position().xy());
  }
  // The right and bottom edges lie outside, and the negated test rejects NaN too.
  if (!(screen.x >= 0 && screen.x < kScreenWidth && screen.y >= 0 && screen.y < kScreenHeight)) {
    log().Line(Describe(ev) + ": the entity is off the screen; nothing pressed");
    return;
  }
  Pointer(ScriptEvent::Kind::Press, screen, input);
  // The release comes on the next frame at the same screen point, even if the entity has moved by
  // then.
  steps_.push_back({polled_, ScriptEvent::Kind::Release, screen, false});
}

void HeadlessBackend::ApplyDrag(const ScriptEvent& ev, eng::InputState& input) {
  Pointer(ScriptEvent::Kind::Press, ev.at, input);
  // At least one frame long, so a drag of no duration presses now and releases at its end point on
  // the next frame.
  drags_.push_back({polled_ - 1, std::max<uint64_t>(1, FramesIn(ev.duration)), ev.at, ev.to});
}

void HeadlessBackend::Render(const eng::DrawList& list, bool changed) {
  ++rendered_;
  // An unchanged list equals the one kept already.
  if (changed && keepDrawLists_) {
    last_ = list;
    ++changed_;
  }
}
