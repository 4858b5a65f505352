#include "board/jewel_obj.h"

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

void JewelObj::JewelSuggesttion() { PlayOnPicture(*this, "Suggesttion"); }

void JewelObj::JewelStopSuggesttion() {
  eng::Animation* anim = PictureAnimation(*this);
  if (!anim || !anim->IsPlaying("Suggesttion")) return;
  anim->Stop();
  anim->enabled = false;
  if (eng::Entity* picture = entity().child(0)) {
    // The hint tilts and swells the picture; a stop mid-clip must not leave it so.
    picture->localEuler = {0, 0, 0};
    picture->localScale = {1, 1, picture->localScale.z};
  }
}
