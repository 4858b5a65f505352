/*
 * Scrolls a content rectangle behind a view by writing its vertical offset; the position is that
 * offset negated. Each Update first adopts any outside change through Follow, then handles press,
 * drag, release or fling, and last the wheel. Movement goes through MoveTo, which clamps to Range,
 * and a change in Update is announced once at the end.
 */
#include "engine/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/ui.h"

namespace eng {

// The range is worked out from the content's parent and the content's size,
// not from its current rectangle: at an offset of 33,834 a float rectangle
// carries only ~0.004 of precision, which would make the ends wobble.
bool ScrollView::Range(double& lo, double& hi) const {
  const Entity* c = content.get();
  const UIRect* cr = c ? c->Get<UIRect>() : nullptr;
  if (!cr || !entity().Get<UIRect>()) return false;
  // Scale from the content's offset units to canvas units, multiplied up through its parents.
  double k = 1;
  for (const Entity* p = c->parent(); p && p->Get<UIRect>(); p = p->parent()) k *= p->localScale.y;
  if (!(std::fabs(k) > 1e-6)) return false;
  const Entity* parent = c->parent();
  const Rect base = parent && parent->Get<UIRect>() ? engine().CanvasRect(*parent)
                                                    : Rect{0, 0, engine().canvasWidth(), 800};
  const Rect view = engine().CanvasRect(entity());
  const double h = static_cast<double>(cr->size.y) * c->localScale.y * k;
  const double top0 = base.y + static_cast<double>(cr->anchor.y) * base.h - h / 2;  // at offset 0
  const double maxOffset = (view.y - top0) / k;                                     // tops meet
  // With a view 800 high at 0 and top0 at -600, content 2000 high gets offsets -600 to 600.
  // Content shorter than the view would put the minimum above the maximum; the min makes them
  // equal, pinning it to the top.
  const double minOffset = std::min(maxOffset, (view.y + view.h - top0 - h) / k);   // bottoms meet
  lo = -maxOffset;
  hi = -minOffset;
  return true;
}

double ScrollView::ClampPos(double y) const {
  double lo = 0, hi = 0;
  if (!Range(lo, hi)) return y;
  return std::clamp(y, lo, hi);
}

float ScrollView::minPosition() const {
  double lo = 0, hi = 0;
  return Range(lo, hi) ? static_cast<float>(lo) : 0.0f;
}

float ScrollView::maxPosition() const {
  double lo = 0, hi = 0;
  return Range(lo, hi) ? static_cast<float>(hi) : 0.0f;
}

float ScrollView::position() const {
  const Entity* c = content.get();
  const UIRect* cr = c ? c->Get<UIRect>() : nullptr;
  return cr ? -cr->offset.y : 0.0f;
}

bool ScrollView::Follow() {
  Entity* c = content.get();
  UIRect* cr = c ? c->Get<UIRect>() : nullptr;
  if (!cr) return false;
  // Only an offset changed by someone else is read back. Rereading our own would round pos_ to
  // float and lose small steps.
  if (!synced_ || cr->offset.y != written_) {
    pos_ = -static_cast<double>(cr->offset.y);
    written_ = cr->offset.y;
    synced_ = true;
  }
  return true;
}

// Needs a successful Follow first, since the content is used unchecked. It sets moved but never
// clears it, so one flag can cover several moves.
void ScrollView::MoveTo(double y, bool& moved) {
  pos_ = ClampPos(y);
  const float offset = static_cast<float>(-pos_);
  UIRect* cr = content.get()->Get<UIRect>();
  if (offset != cr->offset.y) moved = true;
  cr->offset.y = offset;
  written_ = offset;
}

void ScrollView::SetPosition(float y) {
  if (!Follow()) return;
  bool moved = false;
  MoveTo(y, moved);
  velocity_ = 0;
}

void ScrollView::Update() {
  if (!Follow()) return;
  const InputState& in = engine().input();
  const double now = engine().time().unscaledTime;
  const float dt = engine().time().unscaledDeltaTime;
  const Vec2 p = engine().ScreenToCanvas(in.pointerPosition);
  auto free = [&] {  // the pointer is over the view and nothing above takes it
    return engine().CanvasRect(entity()).Contains(p) && !engine().CanvasInputAt(p, &entity());
  };
  bool moved = false;

  if (in.pointerPressed && free()) {
    tracking_ = true;
    dragging_ = false;
    pressPoint_ = p;
    velocity_ = 0;
    sampleCount_ = 0;
  }
  if (tracking_ && in.pointerHeld && !in.pointerReleased) {
    if (!dragging_ && Vec2::Distance(p, pressPoint_) > dragThreshold) {
      dragging_ = true;
      lastPointerY_ = p.y;  // follow from here: crossing the threshold makes no jump
    }
    if (dragging_) {
      double k = 1;
      for (const Entity* a = content.get()->parent(); a && a->Get<UIRect>(); a = a->parent()) k *= a->localScale.y;
      // Pointer travel is in canvas units: at a scale of 0.5, dragging up by 10 adds 20 to the
      // position.
      if (std::fabs(k) > 1e-6) MoveTo(pos_ - (p.y - lastPointerY_) / k, moved);
      lastPointerY_ = p.y;
      samples_[sampleHead_] = {now, pos_};
      sampleHead_ = (sampleHead_ + 1) % samples_.size();
      sampleCount_ = std::min(sampleCount_ + 1, samples_.size());
    }
  } else if (tracking_) {  // released (or the hold was lost)
    if (dragging_ && sampleCount_ > 1) {
      const Sample& last = samples_[(sampleHead_ + samples_.size() - 1) % samples_.size()];
      Sample first = last;
      // Walks back from the newest sample over at most 0.1 s: from 100 to 150 in that time gives
      // 500 per second. Samples are also taken while the pointer rests, so pausing before release
      // leaves no fling.
      for (size_t i = 2; i <= sampleCount_; ++i) {
        const Sample& s = samples_[(sampleHead_ + samples_.size() - i) % samples_.size()];
        if (last.time - s.time > 0.1 + 1e-9) break;
        first = s;
      }
      velocity_ = last.time > first.time ? (last.pos - first.pos) / (last.time - first.time) : 0;
    }
    tracking_ = dragging_ = false;
  } else if (velocity_ != 0) {
    // The rate is the share of speed kept per second, whatever the frame rate: 0.25 over half a
    // second leaves half.
    velocity_ *= std::pow(static_cast<double>(decelerationRate), static_cast<double>(dt));
    if (std::fabs(velocity_) < minFlingSpeed) {
      velocity_ = 0;
    } else {
      const double target = pos_ + velocity_ * dt;
      MoveTo(target, moved);
      if (pos_ != target) velocity_ = 0;  // met an end
    }
  }

  if (in.wheelSteps != 0 && !dragging_ && free()) {
    velocity_ = 0;
    // A positive step lowers the position, revealing content further up.
    MoveTo(pos_ - static_cast<double>(in.wheelSteps) * wheelStep, moved);
  }
  if (moved && onValueChanged) {
    auto notify = onValueChanged;  // the handler may replace it
    notify();
  }
}

}  // namespace eng
