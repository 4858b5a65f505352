// The star effect: first to its parent's origin, then onto the star, which it
// reveals before it goes.
#include "board/star_move.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "board/jewel_obj.h"
#include "board/player_info.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/time.h"
#include "match/game_controller.h"

namespace {

// Steps toward the target without passing it, so a slow frame cannot make it swing.
void Approach(float& value, float target, float step) {
  const float gap = target - value;
  value += std::copysign(std::min(step, std::fabs(gap)), gap);
}

}  // namespace

void StarMove::Start() { StartTask(Fly()); }

eng::Task StarMove::Fly() {
  X = 0;
  Y = 0;
  co_await eng::WaitSeconds(1.0);
  actived = true;
  co_await eng::WaitSeconds(0.75);
  const std::string name(PLayerInfo::Profile(engine()).StarName);
  if (eng::Entity* star = engine().Find(name))
    if (eng::Entity* picture = star->child(0)) picture->SetActive(true);
  engine().Destroy(&entity());
}

void StarMove::Update() {
  const eng::Vec3 here = entity().localPosition;
  // It moves in frames no task or clip marks: the next one must be drawn
  // whole while it has a target or follows the star.
  if (actived || X != -1 || Y != -1) engine().WakeWithin(0);
  if (actived) {
    const JewelObj* star = GameController::action(engine()).JewelStar.get();
    if (!star) return;
    // -1 is also a real coordinate of the board, so while following the star
    // its position is the target whatever the value.
    const eng::Vec3 at = star->entity().position();
    X = at.x;
    Y = at.y;
    if (X != here.x) MoveToX(X);
    if (Y != here.y) MoveToY(Y);
    return;
  }
  if (X != -1 && X != here.x) MoveToX(X);
  if (Y != -1 && Y != here.y) MoveToY(Y);
}

void StarMove::MoveToX(float x) {
  float& lx = entity().localPosition.x;
  if (std::fabs(x - lx) > 0.15f) {
    Approach(lx, x, 6.0f * time().smoothDeltaTime);
  } else {
    lx = x;
    X = -1;
  }
}

void StarMove::MoveToY(float y) {
  float& ly = entity().localPosition.y;
  if (std::fabs(y - ly) > 0.15f) {
    Approach(ly, y, 8.0f * time().smoothDeltaTime);
  } else {
    ly = y;
    Y = -1;
  }
}
