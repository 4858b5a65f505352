#include "shell/set_background.h"

#include "board/player_info.h"
#include "engine/engine.h"

void SetBackground::Start() {
  auto* sr = entity().Get<eng::SpriteRenderer>();
  const int i = PLayerInfo::BACKGROUND(engine());
  if (!sr || Background.empty()) return;
  // A record can only hold 0-3; anything else would read past the list.
  sr->picture = Background[static_cast<size_t>(i >= 0 && i < static_cast<int>(Background.size()) ? i : 0)];
}
