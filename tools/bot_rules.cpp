#include "tools/bot_rules.h"

#include <cmath>
#include <string_view>

#include "backends/headless/script.h"
#include "board/cell_obj.h"
#include "board/grib_manager.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "board/player_info.h"
#include "core/game_enums.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/field_visitor.h"
#include "flow/spawn_controller.h"
#include "flow/supporter.h"
#include "flow/timer.h"
#include "flow/ulti.h"
#include "match/game_controller.h"
#include "progress/result_screens.h"

// The controllers are read from the engine's scene registry with `find`:
// the bot looks at the scene at any moment, also before they have awoken.
namespace bot {
namespace {

constexpr float kRestEpsilon = 1e-3f;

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

eng::Vec2 At(Cell2 c) { return {static_cast<float>(c.x), static_cast<float>(c.y)}; }

// What `mover` lines up standing in `to`, by the game's own line queries,
// joined the way the swap rule joins them.
JewelList LinesFrom(JewelObj& mover, Cell2 to) {
  const int type = mover.jewel.JewelType;
  return Ulti::ListPlus(mover.GetCollumn(At(to), type, nullptr), mover.GetRow(At(to), type, nullptr), &mover);
}

void AddLined(const JewelList& list, std::vector<Cell2>& out) {
  if (list.size() < 3) return;
  for (const eng::Ref<JewelObj>& j : list)
    if (const JewelObj* o = j.get()) out.push_back({o->X(), o->Y()});
}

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

std::vector<Move> LegalMoves(eng::Engine& engine, std::string* disagreement) {
  std::vector<Move> moves;
  const Scene s(engine);
  if (!s.ok() || !s.spawner->isDealt) return moves;
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      JewelObj* a = s.spawner->At(x, y);
      const CellObj* cell = s.grid->GribCellObj[x][y].get();
      // The move finder never moves a jewel under ice or a lock.
      if (!a || !cell || cell->cell.CellEffect != 0) continue;
      const Cell2 from{x, y};
      JewelObj* firstPartner = nullptr;
      for (const eng::Vec2 p : s.sp->getListPos(x, y)) {
        const Cell2 to{static_cast<int>(p.x), static_cast<int>(p.y)};
        JewelObj* b = s.spawner->At(to.x, to.y);
        if (!b) continue;
        const int ta = a->jewel.JewelType, tb = b->jewel.JewelType;
        const bool magic = ta == kMagicType || tb == kMagicType;
        const bool star = ta == kStarType || tb == kStarType;
        if (magic && star) continue;
        const JewelList mine = LinesFrom(*a, to);
        const JewelList theirs = LinesFrom(*b, from);
        if (!firstPartner && (mine.size() >= 3 || tb == kMagicType)) firstPartner = b;
        if (!magic && mine.size() < 3 && theirs.size() < 3) continue;
        // Each pair once: from the side that comes first in board order.
        if (to.x < x || (to.x == x && to.y < y)) continue;
        Move m{from, to, magic, {}};
        AddLined(mine, m.lined);
        AddLined(theirs, m.lined);
        moves.push_back(std::move(m));
      }
      if (disagreement && firstPartner != s.sp->MoveChecker(x, y, a)) {
        *disagreement = "the move finder and the bot's move list disagree at (" + std::to_string(x) + "," +
                        std::to_string(y) + ")";
      }
    }
  return moves;
}

bool Settled(eng::Engine& engine) {
  const Scene s(engine);
  if (!s.ok() || !s.spawner->isDealt || s.gc->GameState != PLAYING) return false;
  if (const eng::Entity* blocker = s.timer->NoSelect.get(); blocker && blocker->activeSelf()) return false;
  if (const SpawnController* drop = s.gc->drop.get(); drop && drop->enabled) return false;
  for (int x = 0; x < kColumns; ++x) {
    const int firstFilled = s.spawner->StartRow(x);
    for (int y = 0; y < kRows; ++y) {
      const JewelObj* j = s.spawner->At(x, y);
      if (!j) {
        if (y >= firstFilled && s.grid->HasCell(x, y)) return false;
        continue;
      }
      if (j->isMove) return false;
      const eng::Vec3 p = j->entity().localPosition;
      if (std::fabs(p.x - static_cast<float>(x)) > kRestEpsilon || std::fabs(p.y - static_cast<float>(y)) > kRestEpsilon)
        return false;
    }
  }
  return true;
}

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
