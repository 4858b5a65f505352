/*
 * Turns keyed curves into writes on entity fields and moves a clip's clock along. Play only picks
 * a clip and marks it fresh; Advance then moves the time, hands it to Sample, which evaluates each
 * curve and writes the result, and sends the events passed on the way. Event handlers may call
 * back into Play, Stop or AddClip, so Advance checks its state again after each message following
 * the sample. UntilChange reads the same clock and clip without touching them, to tell how long
 * the picture will hold.
 */
#include "engine/animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/sprite_renderer.h"

namespace eng {

// Needs keys sorted by time, as SetCurve leaves them. Outside the keys the end values hold.
// Between them the value is linear: keys (1, 10) and (3, 20) at t = 1.5 give 10 + 10 * 0.5 / 2 =
// 12.5. Exactly at an inner step's time the value before the step is returned, since the search
// stops at the first of the equal keys.
float Curve::Evaluate(float t) const {
  if (keys.empty()) return 0;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // The first key at or after t (a stepped curve has many).
  const auto at = std::lower_bound(keys.begin() + 1, keys.end(), t, [](const Key& k, float v) { return k.time < v; });
  if (at == keys.end()) return keys.back().value;
  const Key& a = *(at - 1);
  const Key& b = *at;
  const float span = b.time - a.time;
  return span <= 0 ? b.value : a.value + (b.value - a.value) * (t - a.time) / span;
}

// Appends without looking for an earlier curve on the same property; Sample applies curves in
// order, so the later one wins.
void AnimationClip::SetCurve(std::string path, std::string property, std::vector<Key> keys,
                             CurveTarget target) {
  // Stable: two keys at one time make a step, and their order says which side is which.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
  curves.push_back(Curve{std::move(path), std::move(property), target, std::move(keys)});
}

// An event after the last key lengthens the clip: keys up to 1.0 and an event at 1.5 give 1.5,
// with the curves holding their end values in between.
float AnimationClip::Length() const {
  float len = 0;
  for (const auto& c : curves)
    if (!c.keys.empty()) len = std::max(len, c.keys.back().time);
  for (const auto& e : events) len = std::max(len, e.time);
  return len;
}

void Animation::AddClip(std::shared_ptr<const AnimationClip> clip, std::string name) {
  clips_[std::move(name)] = std::move(clip);
}

bool Animation::HasClip(std::string_view name) const { return clips_.find(name) != clips_.end(); }

// An unknown name leaves the current clip running. Nothing is sampled here: fresh_ makes the next
// Advance apply time 0 without adding its dt.
bool Animation::Play(std::string_view name) {
  if (!HasClip(name)) return false;
  current_ = std::string(name);
  time_ = 0;
  lastEventTime_ = 0;
  playing_ = true;
  fresh_ = true;
  engine().NoteAnimationPlaying(*this);
  return true;
}

// The clip name, the time and the values last written all stay as they are.
void Animation::Stop() {
  playing_ = false;
  inMotion_ = false;  // so that a clip that does not play is never in motion
}

namespace {

float* TransformChannel(Entity& e, std::string_view prop) {
  auto axis = [](Vec3& v, char c) -> float* {
    return c == 'x' ? &v.x : c == 'y' ? &v.y : c == 'z' ? &v.z : nullptr;
  };
  const char last = prop.empty() ? '\0' : prop.back();
  if (prop.starts_with("localPosition.")) return axis(e.localPosition, last);
  if (prop.starts_with("m_LocalScale.")) return axis(e.localScale, last);
  // This prefix has no dot, so whatever stands between it and the final axis letter is accepted.
  if (prop.starts_with("localEulerAngles")) return axis(e.localEuler, last);
  return nullptr;
}

}  // namespace

// Curves whose descendant, component or property is not found are skipped, so one clip can serve
// entities that lack some parts.
void Animation::Sample(const AnimationClip& clip, float t) {
  Entity& self = entity();
  for (const Curve& c : clip.curves) {
    Entity* target = c.path.empty() ? &self : self.FindDescendant(c.path);
    if (!target) continue;
    const float v = c.Evaluate(t);
    CurveTarget kind = c.target;
    if (kind == CurveTarget::Auto) {
      if (c.property.starts_with("m_Color")) kind = CurveTarget::SpriteRenderer;
      else if (c.property == "m_Enabled") kind = CurveTarget::Animation;
      else if (c.property == "m_IsActive") kind = CurveTarget::Entity;
      else kind = CurveTarget::Transform;
    }
    switch (kind) {
      case CurveTarget::Transform:
        if (float* f = TransformChannel(*target, c.property)) *f = v;
        break;
      case CurveTarget::SpriteRenderer:
        if (auto* sr = target->Get<SpriteRenderer>()) {
          // Switches are curves too: above 0.5 is on, and exactly 0.5 is off.
          if (c.property == "m_Enabled") sr->enabled = v > 0.5f;
          else if (c.property.ends_with(".r")) sr->color.r = v;
          else if (c.property.ends_with(".g")) sr->color.g = v;
          else if (c.property.ends_with(".b")) sr->color.b = v;
          else if (c.property.ends_with(".a")) sr->color.a = v;
        }
        break;
      case CurveTarget::Animation:
        // This may switch off the very component being sampled; the current Advance still
        // finishes, and later ones return early.
        if (auto* an = target->Get<Animation>()) an->enabled = v > 0.5f;
        break;
      case CurveTarget::BoxCollider2D:
        if (auto* bc = target->Get<BoxCollider2D>()) bc->enabled = v > 0.5f;
        break;
      case CurveTarget::Entity:
        target->SetActive(v > 0.5f);
        break;
      case CurveTarget::Auto:
        break;
    }
  }
}

void Animation::Advance(float dt) {
  // Cleared before the early returns, so a stopped or disabled clip reports neither motion nor
  // events.
  inMotion_ = false;
  sentEvent_ = false;
  if (!playing_ || !enabled) return;
  auto it = clips_.find(current_);
  if (it == clips_.end()) {
    playing_ = false;
    return;
  }
  std::shared_ptr<const AnimationClip> clip = it->second;  // survives AddClip from an event
  const float length = clip->Length();
  float prev = time_;
  if (fresh_) {
    fresh_ = false;
    prev = -1;  // events at time 0 fire on the first sample
  } else {
    time_ += dt;
  }
  float t = time_;
  bool ended = false;
  // A wrap sends events in two parts. With length 2, time 1.9 and dt 0.3, those after 1.9 up to 2
  // go out here, then the time becomes 0.2 and the loop below sends those from 0 to 0.2. A looping
  // clip of length 0 must not get here, as fmod by zero gives NaN.
  if (clip->wrap == WrapMode::Loop && length > 0 && time_ >= length) {
    for (const auto& e : clip->events)
      if (e.time > prev && e.time <= length) {
        sentEvent_ = true;
        entity().SendMessage(e.message);
      }
    time_ = static_cast<float>(std::fmod(time_, length));
    prev = -1;
    t = time_;
  } else if (time_ >= length) {
    t = length;
    ended = clip->wrap == WrapMode::Once;
  }
  Sample(*clip, t);
  // A clip held at its end, or one that just ended, changes nothing more.
  inMotion_ = dt > 0 && !ended && !(clip->wrap == WrapMode::ClampForever && time_ >= length);
  const std::string playingName = current_;
  for (const auto& e : clip->events)
    if (e.time > prev && e.time <= t) {
      sentEvent_ = true;
      entity().SendMessage(e.message);
      if (!playing_ || current_ != playingName || fresh_) return;  // the event stopped, switched or restarted
    }
  // Reached only if no handler intervened; otherwise a clip started by an event at the end of this
  // one would be stopped at once.
  if (ended) playing_ = false;
}

namespace {

// Clip seconds from t until the curve's value changes, looking no further
// than `end` (infinity when it holds till then).
float CurveUntilChange(const Curve& c, float t, float end) {
  constexpr float kNever = std::numeric_limits<float>::infinity();
  if (c.keys.size() < 2) return kNever;
  // From the first key after t: the ones before it are passed.
  const auto after = std::upper_bound(c.keys.begin() + 1, c.keys.end(), t, [](float v, const Key& k) { return v < k.time; });
  for (size_t i = static_cast<size_t>(after - c.keys.begin()); i < c.keys.size(); ++i) {
    const Key& a = c.keys[i - 1];
    const Key& b = c.keys[i];
    if (b.time <= t || a.value == b.value) continue;  // passed, or holding
    if (a.time > end) return kNever;
    // Inside a moving stretch a.time lies behind t, hence the clamp to 0. Keys (0, 0), (1, 0), (2,
    // 5) give 0.75 at t = 0.25 and 0 at t = 1.5.
    return std::max(0.0f, a.time - t);  // a step has a.time == b.time
  }
  return kNever;
}

}  // namespace

float Animation::UntilChange() const {
  constexpr float kNever = std::numeric_limits<float>::infinity();
  if (!playing_ || !enabled) return kNever;
  // The sample at time 0 is still to come.
  if (fresh_) return 0;
  auto it = clips_.find(current_);
  if (it == clips_.end()) return kNever;
  const AnimationClip& clip = *it->second;
  const float length = clip.Length();
  if (time_ >= length && clip.wrap != WrapMode::Loop) return clip.wrap == WrapMode::Once ? 0.0f : kNever;
  float first = kNever;
  for (const ClipEvent& e : clip.events)
    if (e.time > time_) first = std::min(first, e.time - time_);
  for (const Curve& c : clip.curves) first = std::min(first, CurveUntilChange(c, time_, length));
  // Looks past the end only if nothing happens before it. With length 2, time 1.5 and an event at
  // 0.25 as the only change, the answer is 0.5 + 0.25 = 0.75; a curve whose end and start values
  // differ makes it 0.5.
  if (clip.wrap == WrapMode::Loop && length > 0 && first > length - time_) {
    // Round the loop: the jump back to the start, then the next turn.
    const float toEnd = length - time_;
    float next = kNever;
    for (const Curve& c : clip.curves) {
      if (c.keys.empty()) continue;
      if (c.Evaluate(length) != c.keys.front().value) next = 0;
      next = std::min(next, CurveUntilChange(c, 0, length));
    }
    for (const ClipEvent& e : clip.events) next = std::min(next, e.time);
    first = std::min(first, toEnd + next);
  }
  return first;
}

// The count rises even when no clip belongs to the trigger. The component is enabled as well,
// because Advance passes over a disabled one.
void Animator::SetTrigger(std::string_view trigger) {
  ++fired_[std::string(trigger)];
  auto it = triggerClips.find(trigger);
  if (it == triggerClips.end()) return;
  if (auto* an = entity().Get<Animation>()) {
    an->enabled = true;
    an->Play(it->second);
  }
}

int Animator::TriggerCount(std::string_view trigger) const {
  auto it = fired_.find(trigger);
  return it == fired_.end() ? 0 : it->second;
}

}  // namespace eng
