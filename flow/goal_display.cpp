#include "flow/goal_display.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "board/grib_manager.h"
#include "board/jewel_obj.h"
#include "match/game_controller.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "board/player_info.h"
#include "engine/engine.h"
#include "engine/field_visitor.h"
#include "flow/timer.h"
#include "shell/sound_controller.h"

namespace {

constexpr eng::Color kTextColor{1, 1, 1, 1};
constexpr eng::Color kWarnColor{1.0f, 0.45f, 0.38f, 1};
constexpr eng::Color kWarnFill{1.0f, 0.62f, 0.55f, 1};

// An empty reference is skipped, and SetActive is called only on a real change.
void Show(const eng::EntityRef& e, bool shown) {
  if (eng::Entity* p = e.get(); p && p->activeSelf() != shown) p->SetActive(shown);
}

}  // namespace

std::string GoalDisplay::CellsLeftText(int cells) {
  return std::to_string(cells) + (cells == 1 ? " TILE LEFT" : " TILES LEFT");
}

std::string GoalDisplay::TargetText(int target) { return "TARGET " + std::to_string(target); }

void GoalDisplay::Update() {
  const bool levelGame = PLayerInfo::IsLevelGame(engine());
  ShowGoal(levelGame);
  ShowTime(levelGame);
}

void GoalDisplay::ShowGoal(bool levelGame) {
  const GameController& gc = GameController::action(engine());
  const GribManager& grid = GribManager::cell(engine());
  const bool ended = gc.GameState == WIN || gc.GameState == LOST;
  // A board without layered cells (classic play, or before the level file
  // is read) has nothing to count and never brings the star.
  const bool starDue = gc.CellNotEmpty == 0 && (gc.isShowStar || gc.isStar);
  Show(GoalRow, levelGame && (gc.CellNotEmpty > 0 || starDue));
  // A negative count is treated as 0, and 0 selects the star line, even while the row itself is
  // hidden.
  if (Goal && GoalIcon && std::max(0, gc.CellNotEmpty) != shownGoal_) {
    shownGoal_ = std::max(0, gc.CellNotEmpty);
    const bool cells = shownGoal_ > 0;
    Goal->text = cells ? CellsLeftText(shownGoal_) : std::string(kStarLine);
    GoalIcon->picture = cells ? CellIcon : StarIcon;
  }
  const JewelObj* star = gc.JewelStar.get();
  // The board check also guards the column handed to LowestCellRow below.
  const bool marked = levelGame && star && !ended && OnBoard(star->X(), star->Y());
  Show(StarGoal, marked);
  if (eng::Entity* marker = StarGoal.get(); marked) {
    marker->localPosition.x = static_cast<float>(star->X());
    marker->localPosition.y = static_cast<float>(grid.LowestCellRow(star->X()));
  }
}

void GoalDisplay::ShowTime(bool levelGame) {
  const Timer* timer = Timer::timer.find(engine());
  if (!timer || !TimeText) return;
  const int state = GameController::action(engine()).GameState;
  if (!levelGame) {
    const int target = PLayerInfo::MapPlayer(engine()).Level * Timer::ClassicBaseScore;
    if (target != shownTarget_) {
      shownTarget_ = target;
      TimeText->text = TargetText(target);
    }
    return;
  }
  const float left = std::max(0.0f, timer->GameTime);
  // Whole seconds, cut as the win screen cuts its time bonus: the clock never
  // shows a second the win screen does not count.
  const int seconds = static_cast<int>(std::trunc(left));
  if (seconds != shownTimeText_) {
    shownTimeText_ = seconds;
    TimeText->text = std::to_string(seconds);
  }
  // A soft tick as each of the last seconds begins; a pause stops the clock,
  // and with it the ticks and the pulse.
  lowTime_ = (state == PLAYING || state == PAUSE) && left > 0 && left <= kLowTime;
  if (lowTime_ && state == PLAYING && shownSeconds_ > seconds)
    if (SoundController* s = Sounds(engine())) s->Tick();
  shownSeconds_ = seconds;

  // Swells and settles once a second, smoothly: a pulse, never a flash.
  const float sinceTick = static_cast<float>(seconds) - left;
  const float swell = lowTime_ ? 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * sinceTick) : 0.0f;
  if (lowTime_ && state == PLAYING) engine().WakeWithin(0);  // the pulse moves every frame
  if (eng::Entity* bar = TimeBar.get()) {
    const float s = 1.0f + kPulseGrowth * swell;
    bar->localScale = {s, s, 1};
  }
  TimeText->color = lowTime_ ? kWarnColor : kTextColor;
  if (TimeFill) TimeFill->color = lowTime_ ? kWarnFill : eng::Color{};
}

void GoalDisplay::Describe(eng::FieldVisitor& out) const {
  out.Field("Goal.text", Goal ? Goal->text : std::string());
  out.Field("GoalRow.active", GoalRow ? GoalRow->activeSelf() : false);
  out.Field("TimeText.text", TimeText ? TimeText->text : std::string());
  out.Field("StarGoal.active", StarGoal ? StarGoal->activeSelf() : false);
  out.Field("StarGoal.cell", StarGoal ? eng::Vec2{StarGoal->localPosition.x, StarGoal->localPosition.y}
                                      : eng::Vec2{-1, -1});
  out.Field("lowTime", lowTime_);
}
