/*
 * Builds the animation clips of jewels, cells and effects in code, as curves of {time in seconds,
 * value} keys on named properties. Each call makes a new clip and hands it out as read-only.
 * AddJewelClips gathers the jewel clips and adds them to an animation under their names; the other
 * builders leave that to their callers.
 */
#include "scenes/clips.h"

#include <string>
#include <utility>
#include <vector>

#include "board/jewel_obj.h"

namespace clips {
namespace {
constexpr float kHintPush = 0.15f;  // board units toward the partner at each push

using eng::AnimationClip;
using eng::Key;
using Ptr = std::shared_ptr<const AnimationClip>;

void Scale(AnimationClip& c, std::vector<Key> keys, const std::string& path = "") {
  c.SetCurve(path, "m_LocalScale.x", keys);
  // x and y share the same keys, so the shape keeps its proportions. The keys are moved away here,
  // so this call has to be the last to use them.
  c.SetCurve(path, "m_LocalScale.y", std::move(keys));
}
}  // namespace

Ptr Enable() {
  auto c = std::make_shared<AnimationClip>();
  Scale(*c, {{0, 0}, {0.16f, 1.12f}, {0.26f, 0.96f}, {0.32f, 1}});
  // The flat curve holds the picture opaque, which also brings back one that Disable left at alpha
  // 0.
  c->SetCurve("", "m_Color.a", {{0, 1}, {0.32f, 1}});
  return c;
}

Ptr Disable() {
  auto c = std::make_shared<AnimationClip>();
  Scale(*c, {{0, 1}, {0.08f, 1.08f}, {0.35f, 0}});
  c->SetCurve("", "m_Color.a", {{0, 1}, {0.35f, 0}});
  return c;
}

Ptr Bounce() {
  auto c = std::make_shared<AnimationClip>();
  // The squash works through opposite curves: at 0.07 s the jewel is 1.1 wide, 0.86 high and 0.06
  // lower, and at 0.16 s all three swing slightly the other way before they settle at rest.
  c->SetCurve("", "m_LocalScale.x", {{0, 1}, {0.07f, 1.1f}, {0.16f, 0.97f}, {0.22f, 1}});
  c->SetCurve("", "m_LocalScale.y", {{0, 1}, {0.07f, 0.86f}, {0.16f, 1.04f}, {0.22f, 1}});
  c->SetCurve("", "localPosition.y", {{0, 0}, {0.07f, -0.06f}, {0.16f, 0.02f}, {0.22f, 0}});
  return c;
}

Ptr Suggestion(float dx, float dy) {
  auto c = std::make_shared<AnimationClip>();
  // The flat stretch from 0.7 s to 1.3 s is the pause between two hints. The curves all end at 1.3
  // s on their starting value, so the loop repeats without a jump.
  c->SetCurve("", "localEulerAngles.z", {{0, 0}, {0.12f, 12}, {0.36f, -12}, {0.54f, 7}, {0.7f, 0}, {1.3f, 0}});
  Scale(*c, {{0, 1}, {0.35f, 1.08f}, {0.7f, 1}, {1.3f, 1}});
  // Two pushes toward the partner, each pair meeting half way: the swap to make.
  const std::vector<Key> push = {{0, 0}, {0.14f, 1}, {0.26f, 0.15f}, {0.4f, 1}, {0.56f, 0.1f}, {0.7f, 0}, {1.3f, 0}};
  for (const auto& [property, d] : {std::pair{"localPosition.x", dx}, std::pair{"localPosition.y", dy}}) {
    if (d == 0) continue;
    std::vector<Key> keys = push;
    // The pattern runs from 0 to 1 and is scaled by the offset: 0.15 gives pushes to 0.15 with a
    // return to 0.0225 between them, and a negative offset pushes the other way. An axis with
    // offset 0 gets no curve.
    for (Key& k : keys) k.value *= d;
    c->SetCurve("", property, std::move(keys));
  }
  c->wrap = eng::WrapMode::Loop;
  return c;
}

Ptr CaptionPop() {
  auto c = std::make_shared<AnimationClip>();
  Scale(*c, {{0, 0.5f}, {0.14f, 1.12f}, {0.24f, 1}});
  return c;
}

Ptr MoveBack(float dx, float dy) {
  auto c = std::make_shared<AnimationClip>();
  // Out in 0.1 s and back in a slower 0.15 s. Both axes get a curve, so the one with offset 0 is
  // held at 0.
  c->SetCurve("", "localPosition.x", {{0, 0}, {0.1f, dx}, {0.25f, 0}});
  c->SetCurve("", "localPosition.y", {{0, 0}, {0.1f, dy}, {0.25f, 0}});
  return c;
}

void AddJewelClips(eng::Animation& anim) {
  anim.AddClip(Enable(), "Enable");
  anim.AddClip(Disable(), "Disable");
  anim.AddClip(Bounce(), "bounce");
  // Names and directions of the hint clips come from the table in JewelObj, so a way added there
  // gets its clip here.
  for (const JewelObj::HintWay& way : JewelObj::kHintWays)
    anim.AddClip(Suggestion(way.dx * kHintPush, way.dy * kHintPush), std::string(way.clip));
  anim.AddClip(MoveBack(0.32f, 0), "MoveBack_Right");
  anim.AddClip(MoveBack(-0.32f, 0), "MoveBack_Left");
  anim.AddClip(MoveBack(0, 0.32f), "MoveBack_Up");
  anim.AddClip(MoveBack(0, -0.32f), "MoveBack_Down");
}

Ptr CellChangeSprite() {
  auto c = std::make_shared<AnimationClip>();
  Scale(*c, {{0, 1}, {0.1f, 0.82f}, {0.22f, 1.06f}, {0.3f, 1}});
  // Fires when the cell is at its smallest, 0.82, so the change of picture falls inside the
  // shrink.
  c->AddEvent(0.1f, "SetSpriteEvent");
  return c;
}

Ptr Burst(float seconds, float from, float to, std::string path) {
  auto c = std::make_shared<AnimationClip>();
  Scale(*c, {{0, from}, {seconds, to}}, path);
  // Fades slowly, then fast: a burst of 0.5 s is still at 0.9 after 0.2 s and reaches 0 at the
  // end.
  c->SetCurve(path, "m_Color.a", {{0, 1}, {seconds * 0.4f, 0.9f}, {seconds, 0}});
  return c;
}

Ptr Pulse(float seconds, float low, float high) {
  auto c = std::make_shared<AnimationClip>();
  // Starts and ends at `low`, with the peak half way, so the loop has no visible seam.
  Scale(*c, {{0, low}, {seconds / 2, high}, {seconds, low}});
  c->SetCurve("", "m_Color.a", {{0, 0.75f}, {seconds / 2, 1}, {seconds, 0.75f}});
  c->wrap = eng::WrapMode::Loop;
  return c;
}

Ptr FloatUp(float seconds, float rise, std::string textPath) {
  auto c = std::make_shared<AnimationClip>();
  // Moves the child at textPath, not the object itself, which keeps the place it was given.
  c->SetCurve(textPath, "localPosition.y", {{0, 0}, {seconds, rise}});
  Scale(*c, {{0, 0.7f}, {seconds * 0.25f, 1.1f}, {seconds, 1}}, textPath);
  return c;
}

Ptr FadeOut(float seconds) {
  auto c = std::make_shared<AnimationClip>();
  // Stays opaque for the first half: with 2 s the fade begins at 1 s.
  c->SetCurve("", "m_Color.a", {{0, 1}, {seconds * 0.5f, 1}, {seconds, 0}});
  return c;
}

}  // namespace clips
