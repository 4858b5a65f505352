// What the special jewels clear, the colour clear of a magic swap, bonus time,
// the breaking of overlays next to every removal, and the two bonus actions.
#include <cassert>
#include <vector>

#include "board/board.h"
#include "board/cell_obj.h"
#include "board/grib_manager.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "board/player_info.h"
#include "core/grid.h"
#include "engine/engine.h"
#include "flow/effect_spawner.h"
#include "flow/timer.h"
#include "match/game_controller.h"
#include "shell/sound_controller.h"

namespace {

constexpr double kColourClearWait = 0.2;
// One step is added per frame, so a full bonus is 22 x 1.0 = 22 of GameTime spread over 22 frames.
constexpr int kBonusTimeSteps = 22;
constexpr float kBonusTimeStep = 1.0f;
constexpr float kMaxGameTime = 270.0f;
constexpr int kBonusPowerAttempts = 62;
// The secondary world keeps about this many overlays on the board.
constexpr int kSecondaryEffectTarget = 5;

JewelObj* JewelAt(eng::Engine& engine, int x, int y) { return Board::Of(engine).Jewel(x, y); }

CellObj* CellAt(eng::Engine& engine, int x, int y) { return Board::Of(engine).CellAt(x, y); }

int CellEffectAt(eng::Engine& engine, int x, int y) {
  const CellObj* c = CellAt(engine, x, y);
  return c ? c->cell.CellEffect : 0;
}

// The Thunder strike lands on the cell's own entity.
void ThunderAt(eng::Engine& engine, const CellObj& c) {
  EffectSpawner::effect(engine).Thunder(c.entity().position());
}

// Rows from the bottom, columns from the left within a row.
template <class Keep>
std::vector<eng::Ref<CellObj>> ScanCells(eng::Engine& engine, Keep keep) {
  std::vector<eng::Ref<CellObj>> out;
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kColumns; ++x)
      if (CellObj* c = CellAt(engine, x, y); c && keep(*c, x, y)) out.emplace_back(c);
  return out;
}

// Collects along one line of cells: overlays to break, and the jewels that
// stand on clear cells and are not the star.
struct LineSweep {
  eng::Engine& engine;
  std::vector<eng::Ref<CellObj>> effects;
  JewelList jewels;

  // Both lists are filled before Apply changes anything. A jewel under an overlay is left out
  // here, so it survives the sweep that breaks its overlay.
  void Visit(int x, int y) {
    if (CellObj* c = CellAt(engine, x, y); c && !IsFree(c->cell)) effects.emplace_back(c);
    if (JewelObj* j = JewelAt(engine, x, y); j && j->jewel.JewelType != kStarType && CellEffectAt(engine, x, y) == kNoOverlay)
      jewels.emplace_back(j);
  }

  void Apply() const {
    // Each freed jewel checks its lines before the sweep clears the line.
    for (const auto& c : effects)
      if (c) c->RemoveEffect();
    for (const auto& j : jewels)
      if (j) j->Destroy();
  }
};

}  // namespace

// Hits the eight cells around the bomb, jewels under overlays included, unlike the line sweeps. A
// power jewel caught here fires in turn after its removal delay; the chain ends because Destroy
// takes a jewel off the grids at once.
void GameController::PBoom(int x, int y) {
  dropjewel();
  for (int i = x - 1; i <= x + 1; ++i)
    for (int j = y - 1; j <= y + 1; ++j) {
      if (!OnBoard(i, j) || (i == x && j == y)) continue;
      if (JewelObj* jw = JewelAt(engine(), i, j); jw && jw->jewel.JewelType != kStarType) jw->Destroy();
    }
}

// _x is the firing jewel's own column, skipped because that jewel's removal is already running.
void GameController::PDestroyRow(int _x, int y) {
  dropjewel();
  if (SoundController* s = Sounds(engine())) s->Fire();
  LineSweep sweep{engine(), {}, {}};
  for (int i = 0; i < kColumns; ++i)
    if (i != _x) sweep.Visit(i, y);
  sweep.Apply();
}

void GameController::PDestroyCollumn(int x, int _y) {
  dropjewel();
  if (SoundController* s = Sounds(engine())) s->Fire();
  LineSweep sweep{engine(), {}, {}};
  for (int j = 0; j < kRows; ++j)
    if (j != _y) sweep.Visit(x, j);
  sweep.Apply();
}

// NoSelect stays active until the wait ends. A magic swap calls this after the partner's Destroy,
// so only the remaining jewels of that type are hit. A swap cannot pass the star's type, since
// RuleChecker turns star with magic back.
eng::Task GameController::DestroyType(int type, eng::Vec3 pos) {
  if (eng::Entity* blocker = NoSelect.get()) blocker->SetActive(true);
  dropjewel();
  EffectSpawner* fx = &EffectSpawner::effect(engine());
  fx->Blur(pos);
  const bool secondary = PLayerInfo::Profile(engine()).secondary;
  const Board& board = Board::Of(engine());
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      JewelObj* j = board.Jewel(x, y);
      if (!j || j->jewel.JewelType != type) continue;
      // The effect needs the target's entity first: Destroy below takes the jewel off the board at
      // once.
      if (eng::Entity* target = board.JewelEntity(x, y).get()) {
        if (secondary)
          fx->MGE2(pos, target->position(), false);
        else
          fx->MGE(pos, target->position(), false);
      }
      j->Destroy();
    }
  co_await eng::WaitSeconds(kColourClearWait);
  // Looked up again, as the entity may have gone during the wait.
  if (eng::Entity* blocker = NoSelect.get()) blocker->SetActive(false);
}

void GameController::PDestroyType(int type, eng::Vec3 pos) { StartTask(DestroyType(type, pos)); }

// Runs as the controller's task, because the jewel that granted the time soon stops its own tasks
// and ends.
void GameController::PBonusTime() { StartTask(TimeInc()); }

eng::Task GameController::TimeInc() {
  for (int step = kBonusTimeSteps; step > 0; --step) {
    Timer* t = &Timer::timer(engine());
    t->GameTime += kBonusTimeStep;
    // Leaving the clock's own run aside, a start at 260 reaches 270 on the tenth step and drops
    // the other twelve; a start at 100 ends at 122.
    if (t->GameTime >= kMaxGameTime) {
      t->GameTime = kMaxGameTime;
      co_return;
    }
    co_await eng::NextFrame{};
  }
}

void GameController::CellRemoveEffect(int x, int y) {
  // Side neighbours only, no diagonals. For (0, 0) this also asks for (-1, 0) and (0, -1), so it
  // relies on CellAt giving null off the board.
  const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
  for (const auto& p : around)
    if (CellObj* c = CellAt(engine(), p[0], p[1])) c->RemoveEffect();
}

std::vector<eng::Ref<CellObj>> GameController::getListCellEffect() {
  return ScanCells(engine(), [](const CellObj& c, int, int) { return !IsFree(c.cell); });
}

std::vector<eng::Ref<CellObj>> GameController::getListCell() {
  return ScanCells(engine(), [](const CellObj& c, int, int) { return IsFree(c.cell); });
}

std::vector<eng::Ref<CellObj>> GameController::getListNotEmpty() {
  return ScanCells(engine(), [this](const CellObj& c, int x, int y) { return c.cell.CellType > 1 && JewelAt(engine(), x, y) != nullptr; });
}

void GameController::destroynotempty() {
  const std::vector<eng::Ref<CellObj>> cells = getListNotEmpty();
  if (cells.empty()) return;
  // Range leaves out its upper bound, so the index runs from 0 to size - 1; an empty list has
  // already returned.
  CellObj* c = cells[static_cast<size_t>(random().Range(0, static_cast<int>(cells.size())))].get();
  if (!c) return;
  JewelObj* j = JewelAt(engine(), static_cast<int>(c->cell.CellPosition.x), static_cast<int>(c->cell.CellPosition.y));
  if (!j) return;
  j->Destroy();
  ThunderAt(engine(), *c);
}

// ListProcess calls this once for a line of four and twice for a longer one. In the matching mode
// the star's way comes first, then the overlays: without the secondary profile one is hit, or a
// jewel when none is left; with it one is hit or added.
void GameController::DestroyRandom() {
  const bool secondary = PLayerInfo::Profile(engine()).secondary;
  if (!secondary) dropjewel();
  if (PLayerInfo::MODE(engine()) != (secondary ? 10 : 1)) return;

  if (isStar) {
    // Clears the star's way down: a jewel below it, never the star itself.
    const eng::Vec2 under = posUnderStar();
    const int x = static_cast<int>(under.x), y = static_cast<int>(under.y);
    JewelObj* j = JewelAt(engine(), x, y);
    if (!j || JewelStar == j) return;
    j->Destroy();
    if (const CellObj* c = CellAt(engine(), x, y)) ThunderAt(engine(), *c);
    return;
  }

  const std::vector<eng::Ref<CellObj>> effects = getListCellEffect();
  if (!secondary) {
    if (effects.empty()) {
      destroynotempty();
      return;
    }
    CellObj* c = effects[static_cast<size_t>(random().Range(0, static_cast<int>(effects.size())))].get();
    if (!c) return;
    c->RemoveEffect();
    ThunderAt(engine(), *c);
    return;
  }

  CellObj* chosen = nullptr;
  // With five or more overlays one is hit, with four or fewer a clear cell gains one, so the count
  // swings around five.
  if (static_cast<int>(effects.size()) >= kSecondaryEffectTarget) {
    chosen = effects[static_cast<size_t>(random().Range(0, static_cast<int>(effects.size())))].get();
    if (chosen) chosen->RemoveEffect();
  } else {
    const std::vector<eng::Ref<CellObj>> clear = getListCell();
    if (clear.empty()) return;  // every cell already carries an overlay
    chosen = clear[static_cast<size_t>(random().Range(0, static_cast<int>(clear.size())))].get();
    if (chosen) chosen->AddEffect();
  }
  if (chosen) ThunderAt(engine(), *chosen);
}

// Tries random cells until one holds a jewel that is not magic, has no power yet and stands clear
// of overlays. After 62 misses it gives up and nothing changes.
void GameController::AddBonusPower() {
  const Board& board = Board::Of(engine());
  for (int attempt = 0; attempt < kBonusPowerAttempts; ++attempt) {
    const int x = random().Range(0, kColumns);
    const int y = random().Range(0, kRows);
    JewelObj* j = board.Jewel(x, y);
    if (!j || j->jewel.JewelType == kMagicType || j->jewel.JewelPower != 0 || CellEffectAt(engine(), x, y) != kNoOverlay) continue;
    // The + 1 lets COLLUMN_LIGHTING be drawn too. The power is only stored here and fires when the
    // jewel is removed.
    j->jewel.JewelPower = random().Range(ROW_LIGHTING, COLLUMN_LIGHTING + 1);
    EffectSpawner::effect(engine()).ThunderRow(board.JewelEntity(x, y).get(), j->jewel.JewelPower);
    return;
  }
}
