// A vertical scroll view on the canvas. Its entity's UIRect is the viewport;
// `content` is a canvas element (usually its child, taller than the viewport)
// whose vertical offset the view moves.
//
// Contract (all in canvas units, 800 to the screen's height):
// - position() is the content's anchored vertical position measured upward:
//   minus its UIRect offset.y. Larger shows the content's lower part.
// - It stays within [minPosition(), maxPosition()], where the content's
//   bottom, or top, meets the viewport's: the content always covers the
//   viewport (a content shorter than the viewport stays top-aligned).
// - Drag: a press inside the viewport with no canvas input above the view
//   (CanvasInputAt: a button or a blocking overlay created after the view)
//   starts tracking, also when it lands on a world collider: the view takes
//   no press away from anyone. The content follows the pointer once it has
//   travelled `dragThreshold` from where it went down, from there on, so a
//   trembling tap moves nothing. Only frames with the pointer held move the
//   content; the release frame does not.
// - Fling: on release the content coasts at the speed of the last tenth of a
//   second, losing all but `decelerationRate` of it each second, until it is
//   slower than `minFlingSpeed` or meets an end. A press in the view stops it.
// - Wheel: each notch of InputState::wheelSteps over the viewport (and not
//   under canvas input) moves `wheelStep`; a positive notch shows content
//   further up (position decreases). It stops a fling.
// - onValueChanged runs in the update phase of every frame in which the view
//   moved the content (drag, fling, wheel); SetPosition does not call it.
// - The position is kept in double precision, so that a content 70,000 units
//   tall drifts nothing over a long fling; whoever writes the content's
//   offset directly is followed from the next frame.
// - Time is unscaled: the view scrolls while the game is paused.
#pragma once

#include <array>
#include <functional>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"

namespace eng {

class ScrollView : public BehaviourOf<ScrollView> {
 public:
  EntityRef content;
  float dragThreshold = 8;          // canvas units
  float decelerationRate = 0.135f;  // share of the fling speed left after a second
  float minFlingSpeed = 15;         // canvas units per second
  float wheelStep = 80;             // canvas units per notch
  std::function<void()> onValueChanged;

  float position() const;
  void SetPosition(float y);  // clamped
  float minPosition() const;
  float maxPosition() const;
  float velocity() const { return static_cast<float>(velocity_); }  // position units per second
  bool dragging() const { return dragging_; }

  void Update() override;

 private:
  bool Range(double& lo, double& hi) const;
  bool Follow();  // adopts an offset someone else wrote; false without content
  void MoveTo(double y, bool& moved);
  double ClampPos(double y) const;

  double pos_ = 0;
  float written_ = 0;  // the offset.y this view wrote last
  bool synced_ = false;
  bool tracking_ = false;
  bool dragging_ = false;
  Vec2 pressPoint_;
  float lastPointerY_ = 0;
  double velocity_ = 0;
  struct Sample {
    double time, pos;
  };
  std::array<Sample, 16> samples_{};
  size_t sampleCount_ = 0, sampleHead_ = 0;
};

}  // namespace eng
