/*
 * Turns the live play scene into plain values the bot can decide on: cell and jewel grids, a list
 * of acceptable swaps, and yes-or-no answers about settling, phase and clock. The queries look
 * their controllers up afresh and keep nothing between calls, so they can be asked at any frame.
 * While a controller they need is missing they answer with a neutral value such as false, zero or
 * an empty list. Swaps are judged on a value copy of the board, whereas settling is judged on the
 * live jewels' positions. Nothing here writes to the scene.
 */
#include "tools/bot_rules.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "backends/headless/script.h"
#include "board/board.h"
#include "board/cell_obj.h"
#include "board/deal_rules.h"
#include "board/grib_manager.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "board/player_info.h"
#include "core/game_enums.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/field_visitor.h"
#include "flow/move_rules.h"
#include "flow/spawn_controller.h"
#include "flow/supporter.h"
#include "flow/timer.h"
#include "match/game_controller.h"
#include "match/line_rules.h"
#include "progress/result_screens.h"

// The controllers are read from the engine's scene registry with `find`:
// the bot looks at the scene at any moment, also before they have awoken.
namespace bot {
namespace {

// Tolerance in cell units, since a resting jewel's local position equals its column and row. In
// column 3, x = 3.0005 counts as at rest and x = 3.002 as still moving.
constexpr float kRestEpsilon = 1e-3f;

// A per-call snapshot of controller pointers, any of which may be null. Check ok() before
// following one, and don't keep a Scene across frames.
struct Scene {
  explicit Scene(const eng::Engine& engine)
      : gc(GameController::action.find(engine)),
        spawner(JewelSpawner::spawn.find(engine)),
        grid(GribManager::cell.find(engine)),
        sp(Supporter::sp.find(engine)),
        timer(Timer::timer.find(engine)) {}
  GameController* gc;
  JewelSpawner* spawner;
  GribManager* grid;
  Supporter* sp;
  Timer* timer;
  bool ok() const { return gc && spawner && grid && sp && timer; }
};

// The jewels a line set clears, in the order of the game's match list: the
// column from the bottom up, the mover (still in its own cell), the row.
void AddLined(const rules::Lines& lines, Cell2 mover, std::vector<Cell2>& out) {
  // A side that lines up fewer than three adds nothing, so a magic swap without a line leaves the
  // list empty.
  if (lines.Count() < 3) return;
  for (auto it = lines.column.rbegin(); it != lines.column.rend(); ++it) out.push_back({it->x, it->y});
  out.push_back(mover);
  for (const BoardPos p : lines.row) out.push_back({p.x, p.y});
}

// Picks one integer out of an object's Describe() output by field name. The value stays 0 when no
// int field has that name, and the name is held as a view, so its text must outlive the visitor.
class IntField : public eng::FieldVisitor {
 public:
  explicit IntField(std::string_view name) : name_(name) {}
  int value = 0;
  void Field(std::string_view name, int v) override {
    if (name == name_) value = v;
  }
  void Field(std::string_view, bool) override {}
  void Field(std::string_view, float) override {}
  void Field(std::string_view, std::string_view) override {}
  void Field(std::string_view, eng::Vec2) override {}
  void GridInt(std::string_view, int, int, const std::function<int(int, int)>&) override {}
  void GridText(std::string_view, int, int, const std::function<std::string(int, int)>&) override {}

 private:
  std::string_view name_;
};

// Null until the win entity is active in the hierarchy; the callers use that to tell whether the
// level's final figures can be read.
const WinUI* WinScreen(const Scene& s) {
  eng::Entity* ui = s.timer->WinUI.get();
  if (!ui || !ui->activeInHierarchy()) return nullptr;
  if (const WinUI* w = ui->Get<WinUI>()) return w;
  return nullptr;
}

}  // namespace

bool ReadBoard(eng::Engine& engine, BoardView& out) {
  const Scene s(engine);
  if (!s.ok() || !s.spawner->isDealt) return false;
  // Clears what an earlier call left, because the star fields below are written only when a star
  // is in play. On a false return the caller's view stays untouched.
  out = BoardView{};
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      const CellObj* c = s.grid->HasCell(x, y) ? s.grid->GribCellObj[x][y].get() : nullptr;
      out.cellType[x][y] = c ? c->cell.CellType : 0;
      out.cellEffect[x][y] = c ? c->cell.CellEffect : 0;
      const JewelObj* j = s.spawner->At(x, y);
      out.jewel[x][y] = j ? j->jewel.JewelType : -1;
    }
  if (const JewelObj* star = s.gc->JewelStar.get(); star && s.gc->isStar) {
    out.star = true;
    out.starAt = {star->X(), star->Y()};
  }
  return true;
}

// Tries each free jewel against its neighbours, testing both jewels of the pair in their swapped
// places. The disagreement text is written only on a mismatch and a later one overwrites it, so
// the caller must pass it in empty.
std::vector<Move> LegalMoves(eng::Engine& engine, std::string* disagreement) {
  std::vector<Move> moves;
  const Scene s(engine);
  if (!s.ok() || !s.spawner->isDealt) return moves;
  const ValueBoard board = Board::Of(engine).Values();
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      const ValueSlot& a = board.slot[x][y];
      // The move finder never moves a jewel under ice or a lock.
      if (a.jewel == kNoJewel || !a.cell || a.cellEffect != kNoOverlay) continue;
      const Cell2 from{x, y};
      std::optional<Cell2> firstPartner;
      for (const BoardPos p : rules::SwapNeighbours(board, x, y)) {
        const Cell2 to{p.x, p.y};
        const int ta = a.jewel, tb = board.slot[p.x][p.y].jewel;
        if (tb == kNoJewel) continue;
        const bool magic = ta == kMagicType || tb == kMagicType;
        const bool star = ta == kStarType || tb == kStarType;
        if (magic && star) continue;
        const rules::Lines mine = rules::LinesAt(board, {x, y}, p, ta);
        const rules::Lines theirs = rules::LinesAt(board, p, {x, y}, tb);
        // Noted before the two filters below, because the move finder answers for each jewel on
        // its own: its partner may come earlier in board order. Only this jewel's own line or a
        // magic neighbour counts, not a line the neighbour would make.
        if (!firstPartner && (mine.Count() >= 3 || tb == kMagicType)) firstPartner = to;
        // A magic swap is accepted without a line; otherwise one side lining up three is enough.
        if (!magic && mine.Count() < 3 && theirs.Count() < 3) continue;
        // Each pair once: from the side that comes first in board order.
        if (to.x < x || (to.x == x && to.y < y)) continue;
        // The pair (2,3)-(3,3) is kept when the scan stands on (2,3) and skipped on (3,3), where
        // the partner's x is smaller.
        Move m{from, to, magic, {}};
        AddLined(mine, from, m.lined);
        AddLined(theirs, to, m.lined);
        moves.push_back(std::move(m));
      }
      const std::optional<BoardPos> finder = rules::MovePartner(board, x, y, a.jewel, {x, y});
      // Compared field by field: comparing two optionals here makes g++ 12 at
      // -O2 warn of an uninitialised value that is never read (-Wmaybe-uninitialized).
      const bool agree = firstPartner.has_value() == finder.has_value() &&
                         (!finder || (firstPartner->x == finder->x && firstPartner->y == finder->y));
      if (disagreement && !agree) {
        *disagreement = "the move finder and the bot's move list disagree at (" + std::to_string(x) + "," +
                        std::to_string(y) + ")";
      }
    }
  return moves;
}

bool Settled(eng::Engine& engine) {
  const Scene s(engine);
  if (!s.ok() || !s.spawner->isDealt || s.gc->GameState != PLAYING) return false;
  // A missing blocker entity means input is open, while a missing drop controller below means not
  // settled.
  if (const eng::Entity* blocker = s.timer->NoSelect.get(); blocker && blocker->activeSelf()) return false;
  // The game's own judgement: no drop due, nothing falling, no refill or fall
  // left to do (cells below a lock wait for the lock).
  SpawnController* drop = s.gc->drop.get();
  if (!drop || !drop->BoardSettled()) return false;
  const Board& live = Board::Of(engine);
  for (int x = 0; x < kColumns; ++x) {
    for (int y = 0; y < kRows; ++y) {
      const JewelObj* j = live.Jewel(x, y);
      // An empty slot does not hold up settling here; whether it still awaits a refill was already
      // answered by BoardSettled().
      if (!j) continue;
      const eng::Vec3 p = j->entity().localPosition;
      if (std::fabs(p.x - static_cast<float>(x)) > kRestEpsilon || std::fabs(p.y - static_cast<float>(y)) > kRestEpsilon)
        return false;
    }
  }
  return true;
}

// The returned function finds the grid again on each call, so it holds no scene pointer that could
// go stale. It gives nullopt for a place without a cell.
BoardToWorld BoardCentres() {
  return [](eng::Engine& engine, int x, int y) -> std::optional<eng::Vec2> {
    const GribManager* grid = GribManager::cell.find(engine);
    const eng::Entity* cell = grid && grid->HasCell(x, y) ? grid->GribCell[x][y].get() : nullptr;
    if (!cell) return std::nullopt;
    const eng::Vec3 p = cell->position();
    return eng::Vec2(p.x, p.y);
  };
}

Phase GamePhase(eng::Engine& engine) {
  const Scene s(engine);
  if (!s.ok()) return Phase::Starting;
  // The end states are tested before the deal flag, so a finished level reports its result
  // whatever that flag says.
  switch (s.gc->GameState) {
    case WIN: return Phase::Won;
    case LOST: return Phase::Lost;
    default: return s.spawner->isDealt ? Phase::Playing : Phase::Starting;
  }
}

bool DealExhausted(eng::Engine& engine) {
  const Supporter* sp = Supporter::sp.find(engine);
  return sp && sp->isDealExhausted;
}

bool ClockRunning(eng::Engine& engine) {
  const Timer* t = Timer::timer.find(engine);
  return t && t->update && t->update->enabled;
}

// Prefers the win screen's figure once that is shown, then the running score, and 0 when there is
// no player info either.
int Score(eng::Engine& engine) {
  const Scene s(engine);
  if (s.ok())
    if (const WinUI* w = WinScreen(s)) {
      IntField f("playerScore");
      w->Describe(f);
      return f.value;
    }
  const PLayerInfo* info = PLayerInfo::Info.find(engine);
  return info ? info->Score : 0;
}

int CurrentLevel(eng::Engine& engine) { return PLayerInfo::MapPlayer(engine).Level; }

int Stars(eng::Engine& engine) {
  const Scene s(engine);
  const WinUI* w = s.ok() ? WinScreen(s) : nullptr;
  if (!w) return 0;
  IntField f("star");
  w->Describe(f);
  return f.value;
}

}  // namespace bot
