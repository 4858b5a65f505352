// The clips of the play scene's templates, tuned by hand: lively, readable,
// never flashy.
#pragma once

#include <memory>

#include "engine/animation.h"

namespace clips {

// On a jewel's picture.
std::shared_ptr<const eng::AnimationClip> Enable();
std::shared_ptr<const eng::AnimationClip> Disable();
std::shared_ptr<const eng::AnimationClip> Bounce();
// The hint: a wobble with two pushes of (dx, dy) board units toward the partner.
std::shared_ptr<const eng::AnimationClip> Suggestion(float dx, float dy);
std::shared_ptr<const eng::AnimationClip> MoveBack(float dx, float dy);
// A caption that pops in on show, canvas scale only.
std::shared_ptr<const eng::AnimationClip> CaptionPop();
// Puts the four "MoveBack_..." clips, the four hint clips and the others on a
// jewel picture's Animation.
void AddJewelClips(eng::Animation& anim);

// On a cell: squashes, swaps the picture at mid-run ("SetSpriteEvent"), springs back.
std::shared_ptr<const eng::AnimationClip> CellChangeSprite();

// Effects: grow from `from` to `to` times the size while fading out.
std::shared_ptr<const eng::AnimationClip> Burst(float seconds, float from, float to, std::string path = "");
// A gentle endless pulse of scale and alpha.
std::shared_ptr<const eng::AnimationClip> Pulse(float seconds, float low, float high);
// A floating number: rises and fades.
std::shared_ptr<const eng::AnimationClip> FloatUp(float seconds, float rise, std::string textPath);
// A short fade-out of the picture.
std::shared_ptr<const eng::AnimationClip> FadeOut(float seconds);

}  // namespace clips
