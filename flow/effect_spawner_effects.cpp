/*
 * Turns game events into short-lived clones of the scene's effect templates. Most methods go
 * through Spawn, which looks up the template, clones it under the shared parent and starts the
 * task that destroys it; the method then sets position, angle or text. Marks attached to a jewel
 * are cloned under that jewel with no timer, and crash effects are handed out hidden for reuse. A
 * missing template costs only its own effect and is logged once.
 */
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "board/grib_manager.h"
#include "board/jewel_spawner.h"
#include "board/player_info.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/sprite_renderer.h"
#include "engine/text_mesh.h"
#include "engine/ui.h"
#include "flow/effect_spawner.h"
#include "flow/ulti.h"
#include "shell/sound_controller.h"

namespace {

constexpr float kCrashZ = -0.2f;
constexpr float kArrowZ = -2.2f;
constexpr float kBeamZ = -0.22f;
constexpr float kBoltZ = -0.4f;
constexpr float kStarWinTime = 1.0f;
constexpr float kMiniStarTime = 1.2f;
constexpr float kMiniStarScale = 0.3f;
constexpr eng::Vec2 kMiniStarGoal{0, 4.518f};
constexpr float kMiniStarZ = -2.2f;
constexpr int kMagicPictureIndex = 7;

// An index out of range and an empty slot both give null, so callers need a single test for a
// missing template.
const eng::Entity* Template(const std::vector<eng::EntityRef>& templates, int index) {
  if (index < 0 || static_cast<size_t>(index) >= templates.size()) return nullptr;
  return templates[static_cast<size_t>(index)].get();
}

// A scene without some template loses that effect; say so once per index.
struct ReportedTemplates {
  std::set<int> indexes;
};

// insert reports true only the first time an index goes in, which limits the log to one line per
// index for as long as the engine's run registry keeps the set.
void ReportMissing(eng::Engine& engine, int index) {
  if (engine.runRegistry().Get<ReportedTemplates>().indexes.insert(index).second)
    engine.log().Line("effect template " + std::to_string(index) + " is missing; that effect is not shown");
}

// Searches depth first, the entity itself before its children, and returns the first renderer met.
eng::SpriteRenderer* FindRenderer(eng::Entity& e) {
  if (auto* sr = e.Get<eng::SpriteRenderer>()) return sr;
  for (eng::Entity* c : e.children())
    if (auto* sr = FindRenderer(*c)) return sr;
  return nullptr;
}

void PlayGun(eng::Engine& engine) {
  if (SoundController* s = Sounds(engine)) s->Gun();
}

// Degrees counterclockwise from the positive x axis: a target straight above gives 90, one
// straight to the left 180. atan2 also copes with a zero x distance.
float BeamAngle(eng::Vec3 pos, eng::Vec3 target) {
  return std::atan2(target.y - pos.y, target.x - pos.x) * eng::kRad2Deg;
}

}  // namespace

// Null means the template is missing, so callers must test the result before placing it. A
// lifetime of 0 starts no task and leaves the clone to the caller.
eng::Entity* EffectSpawner::Spawn(int index, float lifetime) {
  const eng::Entity* templ = Template(EffectTemplates, index);
  if (!templ) {
    ReportMissing(engine(), index);
    return nullptr;
  }
  eng::Entity* e = engine().Clone(*templ, parent.get());
  if (lifetime > 0) StartTask(DestroyAfter(e, lifetime));
  return e;
}

eng::Task EffectSpawner::DestroyAfter(eng::EntityRef e, float seconds) {
  co_await eng::WaitSeconds(seconds);
  // The clone may have been destroyed during the wait, for instance along with its parent, so the
  // reference is tested first.
  if (e) engine().Destroy(e);
}

// Starts no destroy task: the clone is meant to be shown again and again, and the caller keeps the
// returned pointer.
eng::Entity* EffectSpawner::JewelCash(eng::Vec2 pos) {
  const eng::Entity* templ = Template(EffectTemplates, kCrashTemplate);
  if (!templ) {
    ReportMissing(engine(), kCrashTemplate);
    return nullptr;
  }
  eng::Entity* e = engine().Clone(*templ, JewelCrashParent.get());
  // A local position, relative to JewelCrashParent, unlike the world positions most other effects
  // take.
  e->localPosition = {pos.x, pos.y, kCrashZ};
  // The pool waits unseen; a break shows it (hide and show restarts it).
  e->SetActive(false);
  return e;
}

void EffectSpawner::boom(eng::Vec3 pos) {
  if (eng::Entity* e = Spawn(kBoomTemplate, BOOM_TIME)) e->SetPosition(pos);
  // Outside the test above, so the sound plays even when the template is missing.
  if (SoundController* s = Sounds(engine())) s->Boom();
}

void EffectSpawner::Enchant(eng::Entity* obj) {
  const eng::Entity* templ = Template(EffectTemplates, kEnchantTemplate);
  if (!templ) return ReportMissing(engine(), kEnchantTemplate);
  // As a child of obj the clone moves with it; no timer is started here.
  if (obj) engine().Clone(*templ, obj);
}

void EffectSpawner::ScoreEff(int score, eng::Vec3 pos) {
  eng::Entity* e = Spawn(kScoreTemplate, SCORESHOW_TIME);
  if (!e) return;
  // Only x and y come from the caller; the depth stays the one the template gave the clone.
  e->SetPosition({pos.x, pos.y, e->position().z});
  if (eng::Entity* label = e->child(0))
    if (auto* text = label->Get<eng::TextMesh>()) text->text = std::to_string(score);
}

void EffectSpawner::ThunderRow(eng::Entity* obj, int power) {
  const eng::Entity* templ = Template(EffectTemplates, kRowMarkTemplate);
  if (!templ) return ReportMissing(engine(), kRowMarkTemplate);
  // The mark hangs under the jewel's first child rather than the jewel itself, so it follows
  // whatever moves or scales that picture. An entity without children gets no mark.
  eng::Entity* picture = obj ? obj->child(0) : nullptr;
  if (!picture) return;
  eng::Entity* e = engine().Clone(*templ, picture);
  // The template lies along a row; a quarter turn makes it mark a column. Every other power keeps
  // the template's own angle.
  if (power == COLLUMN_LIGHTING) e->localEuler = {0, 0, 90};
}

void EffectSpawner::FireArrow(eng::Vec3 pos, bool c) {
  eng::Entity* e = Spawn(kArrowTemplate, FILEARROW_TIME);
  if (!e) return;
  e->SetPosition({pos.x, pos.y, kArrowZ});
  if (c) e->localEuler = {0, 0, 90};
}

void EffectSpawner::Clock(eng::Entity* obj) {
  const eng::Entity* templ = Template(EffectTemplates, kClockTemplate);
  if (!templ) return ReportMissing(engine(), kClockTemplate);
  eng::Entity* picture = obj ? obj->child(0) : nullptr;
  if (picture) engine().Clone(*templ, picture);
}

void EffectSpawner::StarWinEffect(eng::Vec3 pos) {
  // kStarWinTime equals the one second spanned by the curves in StarEffectAnim. Change them
  // together, or the star vanishes early or lingers after its animation.
  eng::Entity* e = Spawn(kStarWinTemplate, kStarWinTime);
  if (!e) return;
  e->SetPosition({pos.x, pos.y, e->position().z});
  auto* anim = e->Get<eng::Animation>();
  if (!anim) anim = e->Add<eng::Animation>();
  StarEffectAnim(anim, e);
}

void EffectSpawner::IceCrash(eng::Vec2 pos) {
  // pos holds board indexes, not a world position. The cast drops any fraction, and OnBoard must
  // pass before GribCell is indexed.
  const int x = static_cast<int>(pos.x), y = static_cast<int>(pos.y);
  const eng::Entity* cell = OnBoard(x, y) ? GribManager::cell(engine()).GribCell[x][y].get() : nullptr;
  if (!cell) return;
  if (eng::Entity* e = Spawn(kIceCrashTemplate, ICECRASH_TIME)) e->SetPosition(cell->position());
}

void EffectSpawner::LockCrash(eng::Vec2 pos) {
  const int x = static_cast<int>(pos.x), y = static_cast<int>(pos.y);
  const eng::Entity* cell = OnBoard(x, y) ? GribManager::cell(engine()).GribCell[x][y].get() : nullptr;
  if (!cell) return;
  // Uses the lifetime of the ice effect, so changing ICECRASH_TIME alters both.
  if (eng::Entity* e = Spawn(kLockCrashTemplate, ICECRASH_TIME)) e->SetPosition(cell->position());
}

eng::Entity* EffectSpawner::MGE(eng::Vec3 pos, eng::Vec3 target, bool isSingle) {
  eng::Entity* e = Spawn(kBeamTemplate, THUNDER_TIME);
  if (!e) return nullptr;
  // A single beam is left at x and y 0 for the caller to shift; the overload taking a depth relies
  // on this.
  e->SetPosition(isSingle ? eng::Vec3{0, 0, kBeamZ} : eng::Vec3{pos.x, pos.y, kBeamZ});
  // Added to the angle the clone already has, so a turn built into the template is kept.
  e->localEuler.z += BeamAngle(pos, target);
  // The picture is LightingWidth pixels at itemWidth pixels per unit: stretch it over the distance.
  const float pictureUnits = itemWidth > 0 ? LightingWidth / itemWidth : 0;
  // With a picture 3 units long, a distance of 6 gives a scale of 2. When either width is not
  // positive the template's scale stays, which also avoids dividing by zero.
  if (pictureUnits > 0) e->localScale.x = eng::Vec2::Distance(pos.xy(), target.xy()) / pictureUnits;
  PlayGun(engine());
  return e;
}

eng::Entity* EffectSpawner::MGE(eng::Vec3 pos, eng::Vec3 target, float z) {
  // Passing true matters: the beam starts at x and y 0, so adding pos below places it exactly,
  // while false would add pos twice. Depths add up too: -0.22 with z -0.4 ends at -0.62.
  eng::Entity* e = MGE(pos, target, true);
  if (e) e->SetPosition(e->position() + eng::Vec3{pos.x, pos.y, z});
  return e;
}

void EffectSpawner::MiniStar(eng::Vec3 startpos, Jewel jewel) {
  const eng::Entity* templ = Template(EffectTemplates, kMiniStarTemplate);
  if (!templ) return ReportMissing(engine(), kMiniStarTemplate);
  eng::Entity* e = engine().Clone(*templ, parent.get());
  const JewelSpawner* spawner = jewelSpawner ? jewelSpawner.get() : JewelSpawner::spawn.find(engine());
  // The magic type is not itself an index into JewelSprite, so it is mapped to its picture's
  // place. If the index is out of range or no spawner is found, the star keeps the template's
  // picture.
  const int index = jewel.JewelType == kMagicType ? kMagicPictureIndex : jewel.JewelType;
  if (auto* sr = FindRenderer(*e); sr && spawner && index >= 0 &&
                                   static_cast<size_t>(index) < spawner->JewelSprite.size())
    sr->picture = spawner->JewelSprite[static_cast<size_t>(index)];
  e->localScale = {kMiniStarScale, kMiniStarScale, kMiniStarScale};
  Ulti::MoveTo(e, startpos.xy(), kMiniStarGoal, kMiniStarTime, kMiniStarZ);
  // The same time as the move above, so the star goes when it arrives.
  StartTask(DestroyAfter(e, kMiniStarTime));
}

void EffectSpawner::Blur(eng::Vec3 pos) {
  if (eng::Entity* e = Spawn(kBlurTemplate, THUNDER_TIME)) e->SetPosition(pos);
}

// Unlike MGE, this sends an unstretched picture travelling to the target; its lifetime equals the
// travel time, so it disappears on arrival.
eng::Entity* EffectSpawner::MGE2(eng::Vec3 pos, eng::Vec3 target, bool /*isSingle*/) {
  eng::Entity* e = Spawn(kProjectileTemplate, THUNDER_TIME);
  if (!e) return nullptr;
  e->SetPosition({pos.x, pos.y, kBeamZ});
  e->localEuler.z += BeamAngle(pos, target);
  Ulti::MoveTo(e, target.xy(), THUNDER_TIME);
  PlayGun(engine());
  return e;
}

eng::Entity* EffectSpawner::MGE2(eng::Vec3 pos, eng::Vec3 target, float z) {
  eng::Entity* e = MGE2(pos, target, false);
  // The running move sets x and y again at its next sample; only the depth shift lasts.
  if (e) e->SetPosition(e->position() + eng::Vec3{pos.x, pos.y, z});
  return e;
}

void EffectSpawner::Thunder(eng::Vec3 pos) {
  eng::Vec3 origin;
  if (const eng::UIImage* bar = Energy.get()) {
    const eng::Rect r = engine().CanvasRect(bar->entity());
    // The canvas is always 800 high, so on a screen 1600 pixels high the factor is 2 and a bar
    // centre at canvas (240, 40) becomes pixel (480, 80) before the conversion to world space.
    const float toScreen = static_cast<float>(engine().screenHeight()) / 800.0f;
    const eng::Vec2 centre{(r.x + r.w / 2) * toScreen, (r.y + r.h / 2) * toScreen};
    origin = eng::Vec3(engine().ScreenToWorld(centre), 0);
  }
  // The profile's flag chooses between a travelling projectile and a stretched beam; both start at
  // the same origin and use the same depth shift.
  if (PLayerInfo::Profile(engine()).secondary) {
    MGE2(origin, pos, kBoltZ);
  } else {
    MGE(origin, pos, kBoltZ);
  }
}

void EffectSpawner::glass() {
  if (PLayerInfo::IsLevelGame(engine()) && redglass) redglass->SetTrigger("Active");
}

void EffectSpawner::StarEffectAnim(eng::Animation* anim, eng::Entity* tmp) {
  if (!anim || !tmp) return;
  anim->enabled = true;
  // The clip is built anew on each call because its first keys hold this star's current scale and
  // position. Over one second it grows to scale 3 and moves to x and y 0.
  auto clip = std::make_shared<eng::AnimationClip>();
  const float scale = tmp->localScale.x;
  const eng::Vec3 world = tmp->position();
  clip->SetCurve("", "m_LocalScale.x", {{0, scale}, {1, 3}});
  clip->SetCurve("", "m_LocalScale.y", {{0, scale}, {1, 3}});
  clip->SetCurve("", "localPosition.x", {{0, world.x}, {1, 0}});
  clip->SetCurve("", "localPosition.y", {{0, world.y}, {1, 0}});
  // Both keys hold the same depth, so only x and y change.
  clip->SetCurve("", "localPosition.z", {{0, world.z}, {1, world.z}});
  // The curve addresses the first child by name and fades its sprite from opaque to clear; without
  // a child the star simply has no fade.
  if (const eng::Entity* glow = tmp->child(0))
    clip->SetCurve(glow->name(), "m_Color.a", {{0, 1}, {1, 0}}, eng::CurveTarget::SpriteRenderer);
  clip->wrap = eng::WrapMode::Once;
  clip->legacy = true;
  anim->AddClip(clip, "Startwin");
  anim->Play("Startwin");
}
