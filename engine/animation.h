// Named-clip animation. A clip is a set of linear curves on named properties
// of the animated entity or of a descendant addressed by name, plus events
// that send a message to the animated entity's behaviours at given times.
//
// Properties: "localPosition.x|y|z", "m_LocalScale.x|y|z",
// "localEulerAngles.x|y|z", "m_Color.r|g|b|a" (the sprite renderer),
// "m_Enabled" (the component named by the curve's target: the animation
// component itself unless stated), "m_IsActive" (the entity).
//
// Contract:
// - Play(name) restarts that clip from time 0 and stops any other; the first
//   sample (time 0) is applied in the animation phase of the same frame.
// - Only an enabled component advances, by scaled time.
// - Wrap Once: the end values are applied and the clip stops. Loop: wraps.
//   ClampForever: holds the end values and keeps playing.
// - Only properties that have a curve are written.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"

namespace eng {

struct Key {
  float time;
  float value;
};

enum class CurveTarget : uint8_t { Auto, Transform, SpriteRenderer, Animation, BoxCollider2D, Entity };

struct Curve {
  std::string path;  // "" for the animated entity, else a descendant's name
  std::string property;
  CurveTarget target = CurveTarget::Auto;
  std::vector<Key> keys;
  float Evaluate(float t) const;
};

struct ClipEvent {
  float time;
  std::string message;
};

enum class WrapMode : uint8_t { Once, Loop, ClampForever };

struct AnimationClip {
  std::vector<Curve> curves;
  std::vector<ClipEvent> events;
  WrapMode wrap = WrapMode::Once;
  bool legacy = true;

  void SetCurve(std::string path, std::string property, std::vector<Key> keys,
                CurveTarget target = CurveTarget::Auto);
  void AddEvent(float time, std::string message) { events.push_back({time, std::move(message)}); }
  float Length() const;
};

class Animation : public ComponentOf<Animation> {
 public:
  // Played whenever the entity is shown (SetActive(true) on a hidden entity)
  // and when a live copy is made of it: effects restart by hide-and-show.
  std::string playOnShow;

  void AddClip(std::shared_ptr<const AnimationClip> clip, std::string name);
  bool HasClip(std::string_view name) const;
  bool Play(std::string_view name);
  void Stop();
  bool IsPlaying(std::string_view name) const { return playing_ && current_ == name; }
  bool isPlaying() const { return playing_; }
  const std::string& currentClip() const { return current_; }
  float currentTime() const { return time_; }

  // The engine's animation phase.
  void Advance(float dt);
  // The last Advance moved the clip on and the next one will again; never
  // while the clip does not play, so the animation phase skips those.
  bool InMotion() const { return inMotion_; }
  // Clip seconds from now until a sample may differ from the last one, or
  // an event fires: 0 inside a moving stretch, infinity when the clip will
  // change nothing more (stopped, or held at its end). Between keys that hold
  // a value the clip is still, and a backend may sleep until the next key.
  float UntilChange() const;
  // The last Advance sent a clip event's message (which may change anything).
  bool sentEvent() const { return sentEvent_; }

 private:
  void Sample(const AnimationClip& clip, float t);
  std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> clips_;
  std::string current_;
  float time_ = 0;
  float lastEventTime_ = 0;
  bool playing_ = false;
  // Its place in the engine's list of animations, whose flag Play sets: the
  // animation phase passes over the rest without reading them.
  uint32_t slot_ = UINT32_MAX;
  friend class Engine;
  bool fresh_ = false;
  bool inMotion_ = false;
  bool sentEvent_ = false;
};

// Plays a clip on the same entity's Animation when a trigger is set.
class Animator : public ComponentOf<Animator> {
 public:
  std::map<std::string, std::string, std::less<>> triggerClips;  // trigger -> clip
  void SetTrigger(std::string_view trigger);
  int TriggerCount(std::string_view trigger) const;

 private:
  std::map<std::string, int, std::less<>> fired_;
};

}  // namespace eng
