// What the play scene's HUD tells the player about the goal: the layered
// cells still to wear down, then the star to bring down with a marker on its
// goal cell; the seconds left on the time bar with a gentle warning in the
// last ones; classic play's target score. It reads the game every frame and
// owns no game state.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/entity.h"
#include "engine/sprite_renderer.h"
#include "engine/ui.h"

class GoalDisplay : public eng::BehaviourOf<GoalDisplay> {
 public:
  static constexpr float kLowTime = 10;        // seconds: the span of the warning
  static constexpr float kPulseGrowth = 0.06f; // the bar's extra size at the height of a pulse

  eng::EntityRef GoalRow;            // the line under the board; hidden until the board is built
  eng::Ref<eng::UIImage> GoalIcon;   // a layered cell, then the star
  eng::Ref<eng::UIText> Goal;        // what is left to do
  eng::Picture CellIcon;
  eng::Picture StarIcon;
  eng::Ref<eng::UIText> TimeText;    // on the time bar: seconds left, or classic play's target
  eng::EntityRef TimeBar;            // the bar's frame, parent of the fill and the text
  eng::Ref<eng::UIImage> TimeFill;
  eng::EntityRef StarGoal;           // a child of the board, moved onto the star's goal cell

  // The texts, here so tests and tools read what players read.
  static std::string CellsLeftText(int cells);
  static std::string TargetText(int target);
  static constexpr const char* kStarLine = "BRING THE STAR DOWN";

  void Update() override;
  std::string_view TypeName() const override { return "GoalDisplay"; }
  void Describe(eng::FieldVisitor& out) const override;

  bool lowTime() const { return lowTime_; }

 private:
  void ShowGoal(bool levelGame);
  void ShowTime(bool levelGame);
  int shownSeconds_ = -1;
  // What the texts show now, so that they are written (and allocated) only
  // when it changes, not every frame: the cells left (0 for the star line),
  // the seconds on the bar, the classic target.
  int shownGoal_ = -1;
  int shownTimeText_ = -1;
  int shownTarget_ = -1;
  bool lowTime_ = false;
};
