// The win and lose screens of a play scene. Each computes once, when it is
// first shown.
#pragma once

#include <array>

#include "engine/component.h"
#include "engine/entity.h"
#include "engine/task.h"
#include "engine/ui.h"

class WinUI : public eng::BehaviourOf<WinUI> {
 public:
  static constexpr int kSecondBonus = 500;  // points for each whole second left
  std::array<eng::EntityRef, 3> Stargold{};
  eng::Ref<eng::UIText> Score;
  eng::Ref<eng::UIText> TimeBonus;
  eng::Ref<eng::UIText> Best;
  eng::Ref<eng::UIText> SaveNotice;  // hidden until a save fails

  void Start() override;
  std::string_view TypeName() const override { return "WinUI"; }
  void Describe(eng::FieldVisitor& out) const override;
  static int getGameScore(int playerscore, float gametime);
  int getBestScore(int score);
  int getGameStar(int score);
  eng::Task StarAnimation(int star);
  void SaveData();

 private:
  int playerScore = 0;
  int star = 0;
};

class LoseUI : public eng::BehaviourOf<LoseUI> {
 public:
  eng::Ref<eng::UIText> Score;
  eng::Ref<eng::UIText> Best;

  void Start() override;
  std::string_view TypeName() const override { return "LoseUI"; }
  void Describe(eng::FieldVisitor& out) const override;
  int getBestScore(int score);

 private:
  int playerScore = 0;
  int star = 0;
};
