/*
 * Plays and stops the clips on a jewel's picture. Awake finds the picture, and the other methods
 * reach its animation through `render`; without a picture or an animation they do nothing.
 * Starting a clip enables the animation again, which stopping a hint had disabled.
 */
#include "board/jewel_obj.h"

#include <cassert>

#include "engine/animation.h"
#include "engine/entity.h"
#include "engine/sprite_renderer.h"

namespace {

// The clips of a jewel live on its picture, the render's entity.
eng::Animation* PictureAnimation(const JewelObj& jewel) {
  eng::SpriteRenderer* sr = jewel.render.get();
  return sr ? sr->entity().Get<eng::Animation>() : nullptr;
}

void PlayOnPicture(const JewelObj& jewel, std::string_view clip) {
  if (eng::Animation* anim = PictureAnimation(jewel)) {
    anim->enabled = true;
    anim->Play(clip);
  }
}

}  // namespace

void JewelObj::Awake() {
  if (eng::Entity* picture = entity().child(0)) render = picture->Get<eng::SpriteRenderer>();
}

void JewelObj::JewelEnable() { PlayOnPicture(*this, "Enable"); }

void JewelObj::JewelDisable() { PlayOnPicture(*this, "Disable"); }

void JewelObj::JewelSuggesttion(eng::Vec2 toward) {
  // One board step matches one entry: {1, 0} plays "Suggesttion_Right". A diagonal or longer step
  // matches none and reaches the assert.
  for (const HintWay& way : kHintWays)
    if (toward == eng::Vec2(static_cast<float>(way.dx), static_cast<float>(way.dy))) {
      PlayOnPicture(*this, way.clip);
      return;
    }
  assert(false && "JewelObj::JewelSuggesttion: the partner must be a neighbour");
}

bool JewelObj::IsSuggesting() const {
  const eng::Animation* anim = PictureAnimation(*this);
  if (!anim) return false;
  for (const HintWay& way : kHintWays)
    if (anim->IsPlaying(way.clip)) return true;
  return false;
}

void JewelObj::JewelStopSuggesttion() {
  // Without a hint running, nothing is touched, so an "Enable" or "Disable" clip plays on.
  if (!IsSuggesting()) return;
  eng::Animation* anim = PictureAnimation(*this);
  anim->Stop();
  anim->enabled = false;
  if (eng::Entity* picture = entity().child(0)) {
    // The hint tilts, swells and pushes the picture; a stop mid-clip must not leave it so.
    picture->localEuler = {0, 0, 0};
    // Depth is kept; only x and y go back to rest.
    picture->localScale = {1, 1, picture->localScale.z};
    picture->localPosition = {0, 0, picture->localPosition.z};
  }
}
