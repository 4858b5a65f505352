#include <string>

#include "board/player_info.h"
#include "core/game_enums.h"
#include "engine/engine.h"
#include "engine/field_visitor.h"
#include "flow/effect_spawner.h"
#include "flow/timer.h"
#include "match/game_controller.h"

namespace {

// One scored jewel charges 1/21 of the bar, poured at 1/210 per frame.
constexpr float kEnergyPerJewel = 1.0f / 21.0f;
constexpr float kEnergyStep = 1.0f / 210.0f;
constexpr int kThunderJewels = 20;  // the bolt fires on the jewel after this many
constexpr int kPowerJewels = 32;

bool Playing(eng::Engine& engine) {
  const GameController* gc = GameController::action.find(engine);
  return gc && gc->GameState == PLAYING;
}

void Write(const eng::Ref<eng::UIText>& text, int value) {
  if (eng::UIText* t = text.get()) t->text = std::to_string(value);
}

}  // namespace

void EffectSpawner::Awake() {
  effect.Register(engine(), this);
  Board& board = Board::Of(engine());
  board.ClearCrash();
  JewelCrashArray.Bind(board);
}

void EffectSpawner::Describe(eng::FieldVisitor& out) const {
  out.Field("REFRESH_COMBO_TIME", REFRESH_COMBO_TIME);
  out.Field("ComboCount", ComboCount);
  out.Field("ThunderCount", ThunderCount);
  out.Field("PowerCount", PowerCount);
  out.Field("ComboCountdown", ComboCountdown);
  out.Field("EnergyStack", EnergyStack);
  out.Field("isEnergyInc", isEnergyInc);
  out.Field("Energy.fillAmount", Energy ? Energy->fillAmount : 0.0f);
  out.Field("LightingWidth", LightingWidth);
  out.Field("itemWidth", itemWidth);
  out.Field("level", level ? level->text : std::string());
  out.Field("best", best ? best->text : std::string());
  out.Field("Score", Score ? Score->text : std::string());
}

void EffectSpawner::ComBoInc() { ++ComboCount; }

void EffectSpawner::ContinueCombo() { ComboCountdown = REFRESH_COMBO_TIME; }

eng::Task EffectSpawner::ComboTick() {
  for (;;) {
    // While the window is closed the count is wiped every frame, so a line
    // after a quiet spell scores the base worth.
    if (ComboCountdown > 0) {
      ComboCountdown -= time().deltaTime;
    } else {
      ComboCount = 0;
    }
    co_await eng::NextFrame{.quiet = true};  // the count is not shown
  }
}

void EffectSpawner::ScoreInc(eng::Vec3 pos, Jewel jewel) {
  const int s = Worth(ComboCount);
  PLayerInfo* info = PLayerInfo::Info.find(engine());
  if (PLayerInfo::IsLevelGame(engine())) {
    if (Playing(engine()) && info) info->Score += s;
    BonusEffect();
    MiniStar(pos, jewel);
  } else if (info) {
    const int target = PLayerInfo::MapPlayer(engine()).Level * Timer::ClassicBaseScore;
    if (info->Score < target) {
      Timer::timer(engine()).ScoreBarProcess(s);
    } else if (Playing(engine())) {
      Timer::timer(engine()).ClassicLvUp();
    }
  }
  ScoreEff(s, pos);
  SetScore(info ? info->Score : 0);
}

void EffectSpawner::BonusEffect() {
  ++ThunderCount;
  ++PowerCount;
  EnergyStack += kEnergyPerJewel;
  EnergyInc();
  if (ThunderCount > kThunderJewels) {
    GameController::action(engine()).DestroyRandom();
    ThunderCount = 0;
    if (Energy) Energy->fillAmount = 0;
    EnergyStack = 0;
  }
  if (PowerCount >= kPowerJewels) {
    PowerCount = 0;
    // Applied by the next drop, not at once.
    GameController::action(engine()).isAddPower = true;
  }
}

void EffectSpawner::EnergyInc() {
  if (!isEnergyInc) StartTask(IEEnergyInc());
}

eng::Task EffectSpawner::IEEnergyInc() {
  isEnergyInc = true;
  // Half a step of slack: ten float steps of 1/210 do not add up to 1/21
  // exactly, and the remainder must not cost an eleventh frame.
  while (EnergyStack > kEnergyStep * 0.5f) {
    if (Energy) Energy->fillAmount += kEnergyStep;
    EnergyStack -= kEnergyStep;
    co_await eng::NextFrame{};
    if (Energy && Energy->fillAmount >= 1) Energy->fillAmount = 0;
  }
  EnergyStack = 0;
  isEnergyInc = false;
}

void EffectSpawner::SetScore(int _score) { Write(Score, _score); }

void EffectSpawner::SetLevel(int lv) { Write(level, lv); }

void EffectSpawner::SetBest(int bestscore) { Write(best, bestscore); }
