// Straight moves by a clip built on the spot, and the constant-speed fall.
#include "flow/ulti.h"

#include <cmath>
#include <memory>

#include "board/board.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "core/grid.h"
#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/engine.h"

namespace {

void PlayMove(eng::Entity* obj, eng::Vec2 from, eng::Vec2 to, float duration, const float* z) {
  eng::Animation* anim = obj->Get<eng::Animation>();
  if (!anim) anim = obj->Add<eng::Animation>();
  if (duration <= 0) {
    // Nothing to animate: a clip of length 0 would hold the start values.
    if (anim->IsPlaying("Moveto")) anim->Stop();
    obj->localPosition.x = to.x;
    obj->localPosition.y = to.y;
    if (z) obj->localPosition.z = *z;
    return;
  }
  anim->enabled = true;
  auto clip = std::make_shared<eng::AnimationClip>();
  clip->legacy = true;
  clip->wrap = eng::WrapMode::Once;
  clip->SetCurve("", "localPosition.x", {{0, from.x}, {duration, to.x}}, eng::CurveTarget::Transform);
  clip->SetCurve("", "localPosition.y", {{0, from.y}, {duration, to.y}}, eng::CurveTarget::Transform);
  if (z) clip->SetCurve("", "localPosition.z", {{0, *z}, {duration, *z}}, eng::CurveTarget::Transform);
  // The switch reads as on above one half, so a straight ramp would stop the
  // move halfway: hold it on for the whole move and drop it at the very end.
  clip->SetCurve("", "m_Enabled", {{0, 1}, {std::nextafter(duration, 0.0f), 1}, {duration, 0}},
                 eng::CurveTarget::Animation);
  // Replacing the previous "Moveto" releases its clip.
  anim->AddClip(std::move(clip), "Moveto");
  anim->Play("Moveto");
}

// A fall is stale once a later drop gave the jewel a new place: that fall
// carries on from where the jewel is.
bool Stale(const eng::Ref<JewelObj>& jewel, eng::Vec2 target) {
  const JewelObj* j = jewel.get();
  return j && !(j->jewel.JewelPosition == target);
}

// Still on the board: a jewel that left the grids is being removed and must
// stay untouchable.
bool OnTheBoard(eng::Engine& engine, const JewelObj& j) {
  const JewelSpawner* spawner = JewelSpawner::spawn.find(engine);
  if (!spawner) return true;
  return Board::Of(engine).Jewel(j.X(), j.Y()) == &j;
}

}  // namespace

void Ulti::MoveTo(eng::Entity* obj, eng::Vec2 NewPos, float duration) {
  if (!obj) return;
  obj->SetActive(true);
  PlayMove(obj, obj->localPosition.xy(), NewPos, duration, nullptr);
}

void Ulti::MoveTo(eng::Entity* obj, eng::Vec2 NewPos, float duration, float z) {
  if (!obj) return;
  PlayMove(obj, obj->localPosition.xy(), NewPos, duration, &z);
}

void Ulti::MoveTo(eng::Entity* obj, eng::Vec2 startpos, eng::Vec2 NewPos, float duration, float z) {
  if (!obj) return;
  PlayMove(obj, startpos, NewPos, duration, &z);
}

eng::Task Ulti::IEDrop(eng::EntityRef obj, eng::Vec2 NewPos, float speed) {
  eng::Entity* e = obj.get();
  if (!e) co_return;
  const eng::Engine* engine = &e->engine();
  const eng::Ref<JewelObj> jewel = e->Get<JewelObj>();
  const eng::Ref<eng::BoxCollider2D> collider = e->Get<eng::BoxCollider2D>();
  if (collider) collider->enabled = false;
  if (jewel) jewel->isMove = true;

  while (obj && obj->localPosition.y - NewPos.y > 0.1f) {
    if (Stale(jewel, NewPos)) co_return;
    obj->localPosition.y -= speed * engine->time().smoothDeltaTime;
    co_await eng::NextFrame{};
  }
  if (!obj || Stale(jewel, NewPos)) co_return;

  obj->localPosition = {NewPos.x, NewPos.y, 0};
  if (JewelObj* j = jewel.get()) {
    j->Bounce();
    j->RuleChecker();
  }
  co_await eng::WaitSeconds(0.2);
  JewelObj* j = jewel.get();
  if (!j) co_return;
  // Falling again by now: the newer fall makes it touchable when it lands.
  if (obj->localPosition.y - j->jewel.JewelPosition.y > 0.1f) co_return;
  if (eng::BoxCollider2D* c = collider.get(); c && OnTheBoard(j->engine(), *j)) c->enabled = true;
  j->isMove = false;
}
