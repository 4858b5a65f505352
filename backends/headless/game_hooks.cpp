/*
 * Supplies the callbacks through which a headless run reaches the game's board, and turns the move
 * finder's pair of jewels into a scripted swap. Both look the game's objects up in the engine at
 * each call and decline while there is no board.
 */
#include "backends/headless/game_hooks.h"

#include "backends/headless/runner.h"
#include "backends/headless/script.h"
#include "board/grib_manager.h"
#include "board/jewel_obj.h"
#include "board/jewel_layout.h"
#include "core/grid.h"
#include "flow/supporter.h"

void UseGameHooks(HeadlessRunner::Options& options) {
  options.boardToWorld = [](eng::Engine& engine, int x, int y) -> std::optional<eng::Vec2> {
    GribManager* grid = GribManager::cell.find(engine);
    const eng::Entity* parent = grid ? grid->GribParent.get() : nullptr;
    if (!parent || !OnBoard(x, y)) return std::nullopt;
    // A cell is one world unit wide: with the parent at (-2, 1), cell (3, 4) lies at (1, 5).
    return parent->position().xy() + eng::Vec2(static_cast<float>(x), static_cast<float>(y));
  };
  options.jewelLayout = [](eng::Engine& engine, const std::string& text, std::string& error) {
    error.clear();
    if (!JewelLayoutReady(engine)) return false;  // asked again next frame
    return ApplyJewelLayout(engine, text, error);
  };
}

bool QueueFinderMove(HeadlessRunner& run) {
  Supporter* sp = Supporter::sp.find(run.engine());
  // Reads against its name: a move is queued only when this returns true.
  if (!sp || !sp->isNoMoreMove()) return false;
  const JewelObj* a = sp->AvaiableObj[0].get();
  const JewelObj* b = sp->AvaiableObj[1].get();
  if (!a || !b) return false;
  ScriptEvent swap;
  swap.time = HeadlessBackend::FrameStart(run.backend().frameIndex());
  swap.kind = ScriptEvent::Kind::Swap;
  swap.space = ScriptEvent::Space::Board;
  swap.at = {static_cast<float>(a->X()), static_cast<float>(a->Y())};
  swap.to = {static_cast<float>(b->X()), static_cast<float>(b->Y())};
  run.Queue(swap);
  return true;
}
