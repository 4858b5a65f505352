// Scoring (combo, worth, energy) and the catalogue of visual effects.
#pragma once

#include <vector>

#include "board/board.h"
#include "core/grid.h"
#include "core/records.h"
#include "engine/animation.h"
#include "engine/component.h"
#include "engine/instance.h"
#include "engine/entity.h"
#include "engine/math.h"
#include "engine/sprite_renderer.h"
#include "engine/task.h"
#include "engine/ui.h"

// Declares one behaviour that keeps the combo and energy state beside the templates from which
// visual effects are cloned. An effect method finds its template by its place in EffectTemplates,
// clones it and positions the clone; short-lived clones are handed to a task that destroys them
// after a fixed time.
class JewelSpawner;

// The effect templates a scene hands the spawner, by their place in
// EffectSpawner::EffectTemplates. Place 3 is unused.
enum EffectTemplateId : int {
  // The values are indexes into EffectTemplates, so renumbering one means reordering the list that
  // every scene supplies.
  kCrashTemplate = 0,
  kBoomTemplate = 1,
  kEnchantTemplate = 2,
  kScoreTemplate = 4,
  kRowMarkTemplate = 5,
  kArrowTemplate = 6,
  kClockTemplate = 7,
  kStarWinTemplate = 8,
  kIceCrashTemplate = 9,
  kLockCrashTemplate = 10,
  kBeamTemplate = 11,
  kMiniStarTemplate = 12,
  kBlurTemplate = 13,
  kProjectileTemplate = 14,
  // One past the highest index, so it counts the unused place 3 as well.
  kEffectTemplateCount = 15,
};

class EffectSpawner : public eng::BehaviourOf<EffectSpawner> {
 public:
  // May be left unset: MiniStar then looks the spawner up through JewelSpawner::spawn.
  eng::Ref<JewelSpawner> jewelSpawner;
  // Required: every play scene has one.
  static constexpr eng::SceneInstance<EffectSpawner> effect{"EffectSpawner.effect"};
  eng::EntityRef parent;
  // May be short or hold empty references; the effect concerned is then skipped and logged.
  std::vector<eng::EntityRef> EffectTemplates;  // by EffectTemplateId
  eng::Ref<eng::Animator> redglass;
  CrashView JewelCrashArray;  // read-only view of the board's crash slots
  eng::EntityRef JewelCrashParent;
  eng::Picture Lighting;
  eng::Ref<eng::UIText> level;
  eng::Ref<eng::UIText> best;
  eng::Ref<eng::UIText> Score;
  // Thunder starts its bolt at the centre of this bar.
  eng::Ref<eng::UIImage> Energy;
  float REFRESH_COMBO_TIME = 2;
  int ComboCount = 0;
  int ThunderCount = 0;
  int PowerCount = 0;
  float ComboCountdown = 0;
  float EnergyStack = 0;
  bool isEnergyInc = false;
  // Divided by itemWidth this gives the beam picture's length in world units, 270 / 90 = 3, from
  // which MGE works out its stretch.
  float LightingWidth = 270;
  float itemWidth = 90;

  // Lifetimes are in scaled seconds, so clones stay on screen while the time scale is 0.
  static constexpr float BOOM_TIME = 0.5f;
  static constexpr float ICECRASH_TIME = 0.5f;
  static constexpr float SCORESHOW_TIME = 0.5f;
  static constexpr float THUNDER_TIME = 0.4f;
  static constexpr float FILEARROW_TIME = 0.4f;

  void Awake() override;
  std::string_view TypeName() const override { return "EffectSpawner"; }
  void Describe(eng::FieldVisitor& out) const override;

  // Scoring.
  void ComBoInc();
  void ContinueCombo();
  eng::Task ComboTick();
  void ScoreInc(eng::Vec3 pos, Jewel jewel);
  void BonusEffect();
  void EnergyInc();
  eng::Task IEEnergyInc();
  void SetScore(int _score);
  void SetLevel(int lv);
  void SetBest(int bestscore);
  // The first hit, at combo 0, is worth 10; combo 3 gives 40.
  static int Worth(int comboCount) { return 10 * comboCount + 10; }

  // Effects.
  eng::Entity* JewelCash(eng::Vec2 pos);
  void boom(eng::Vec3 pos);
  void Enchant(eng::Entity* obj);
  void ScoreEff(int score, eng::Vec3 pos);
  void ThunderRow(eng::Entity* obj, int power);
  void FireArrow(eng::Vec3 pos, bool c);
  void Clock(eng::Entity* obj);
  void StarWinEffect(eng::Vec3 pos);
  void IceCrash(eng::Vec2 pos);
  void LockCrash(eng::Vec2 pos);
  eng::Entity* MGE(eng::Vec3 pos, eng::Vec3 target, bool isSingle);
  // The type of the third argument picks the overload. An int or a double converts equally well to
  // bool and float and does not compile, so pass a real bool or a float.
  eng::Entity* MGE(eng::Vec3 pos, eng::Vec3 target, float z);
  void MiniStar(eng::Vec3 startpos, Jewel jewel);
  void Blur(eng::Vec3 pos);
  eng::Entity* MGE2(eng::Vec3 pos, eng::Vec3 target, bool isSingle);
  eng::Entity* MGE2(eng::Vec3 pos, eng::Vec3 target, float z);
  void Thunder(eng::Vec3 pos);
  void glass();
  void StarEffectAnim(eng::Animation* anim, eng::Entity* tmp);

 private:
  // Common steps: clone template `index` under `parent` keeping its local
  // placement, and destroy it after `lifetime` seconds (0: never).
  eng::Entity* Spawn(int index, float lifetime);
  // Takes the reference by value, so it lives in the coroutine frame and can be tested again after
  // the wait.
  eng::Task DestroyAfter(eng::EntityRef e, float seconds);
};
