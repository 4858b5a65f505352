// The star's place, its goal and the jewels beneath it.
#include <vector>

#include "board/board.h"
#include "board/grib_manager.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "core/grid.h"
#include "engine/engine.h"
#include "engine/random.h"
#include "flow/timer.h"
#include "match/game_controller.h"
#include "shell/sound_controller.h"

void GameController::ShowStar() {
  const GribManager& grid = GribManager::cell(engine());
  JewelSpawner& spawner = JewelSpawner::spawn(engine());
  // The top row that has any cell at all.
  std::vector<eng::Vec2> row;
  for (int y = kRows - 1; y >= 0 && row.empty(); --y)
    for (int x = 0; x < kColumns; ++x)
      if (grid.HasCell(x, y) && grid.GribCellObj[x][y]) row.emplace_back(static_cast<float>(x), static_cast<float>(y));
  if (row.empty()) return;
  const eng::Vec2 pos = row[static_cast<size_t>(random().Range(0, static_cast<int>(row.size())))];
  spawner.SpawnStar(pos);
  if (SoundController* s = Sounds(engine())) s->StarIn();
}

void GameController::WinChecker() {
  JewelObj* star = JewelStar.get();
  if (!star) return;
  // A game that has already ended stays as it ended.
  if (GameState == WIN || GameState == LOST) return;
  const int x = star->X(), y = star->Y();
  const int goal = OnBoard(x, 0) ? GribManager::cell(engine()).LowestCellRow(x) : 0;
  if (y != goal) return;
  Timer::timer(engine()).Win();
  Board::Of(engine()).Release(*star, x, y);
  engine().Destroy(&star->entity());
}

eng::Vec2 GameController::posUnderStar() {
  const JewelObj* star = JewelStar.get();
  // The star has left the board (won): no position to offer.
  if (!star) return {-1, -1};
  const JewelSpawner& spawner = JewelSpawner::spawn(engine());
  const int x = star->X(), y = star->Y();
  std::vector<eng::Vec2> below;
  if (OnBoard(x, y))
    for (int row = 0; row < y; ++row)
      if (spawner.JewelGribScript[x][row]) below.emplace_back(static_cast<float>(x), static_cast<float>(row));
  if (below.empty()) return star->jewel.JewelPosition;
  return below[static_cast<size_t>(random().Range(0, static_cast<int>(below.size())))];
}
