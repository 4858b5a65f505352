/*
 * Turns a level's text into the live board in stages spread over several frames: codes, cells,
 * outline, crash slots, then jewels. Each stage relies on what earlier ones left in Board, so
 * their order is fixed: the outline needs the stored codes and the cell entities, and the cells
 * need their records before their pictures. The views bound in Awake read that same Board, so they
 * show each write at once. A level that fails to parse is logged and ends the build before any
 * code is stored.
 */
#include "board/grib_manager.h"

#include <string>
#include <vector>

#include "board/board.h"
#include "board/cell_obj.h"
#include "board/jewel_spawner.h"
#include "board/player_info.h"
#include "engine/engine.h"
#include "engine/field_visitor.h"
#include "engine/log.h"
#include "engine/text_parse.h"
#include "flow/effect_spawner.h"
#include "match/game_controller.h"

namespace {

// The codes are a closed list, not a range: 10 or 21 parses as a number and is still rejected.
bool ValidCode(int code) {
  switch (code) {
    case 0: case 1: case 2: case 3: case 4:
    case 14: case 15: case 20: case 24: case 25: case 30: case 34: case 35: case 40: case 44: case 45:
      return true;
    default:
      return false;
  }
}

// Tab and newline are absent because they separate pieces; the carriage return is here so that
// files with Windows line ends parse too.
bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

void GribManager::Awake() {
  cell.Register(engine(), this);
  const Board& board = Board::Of(engine());
  GribCell.Bind(board);
  GribCellObj.Bind(board);
  Map.Bind(board);
}

// Goes by the level code alone, so it is already true between SetCodes and the creation of the
// cell itself.
bool GribManager::HasCell(int x, int y) const { return Board::Of(engine()).Code(x, y) > 0; }

std::optional<Grid<int>> GribManager::ParseLevel(std::string_view text, std::string& error) {
  std::vector<std::string_view> pieces;
  size_t pos = 0;
  // Reading stops at the 63rd piece, so anything after it in the file is ignored. Separators are
  // not merged: two tabs in a row produce an empty piece, which takes up a position.
  while (pieces.size() < kColumns * kRows) {
    const size_t end = text.find_first_of("\t\n", pos);
    pieces.push_back(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  if (pieces.size() < kColumns * kRows) {
    error = "it has " + std::to_string(pieces.size()) + " pieces, 63 are needed";
    return std::nullopt;
  }
  Grid<int> map{};
  for (int i = 0; i < kColumns * kRows; ++i) {
    const int x = i % kColumns, y = kRows - 1 - i / kColumns;
    std::string_view piece = pieces[static_cast<size_t>(i)];
    const std::string where = "piece " + std::to_string(i + 1) + " (line " + std::to_string(i / kColumns + 1) +
                              ", column " + std::to_string(x + 1) + ")";
    while (!piece.empty() && IsBlank(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && IsBlank(piece.back())) piece.remove_suffix(1);
    // The sign is dropped from a copy, so an error still quotes the piece with it.
    std::string_view digits = piece;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int code = 0;
    if (!eng::ParseWhole(digits, code)) {
      error = where + " is not a number: " + eng::Quoted(piece);
      return std::nullopt;
    }
    if (!ValidCode(code)) {
      error = where + " has the unknown cell code " + std::to_string(code);
      return std::nullopt;
    }
    map[x][y] = code;
  }
  return map;
}

std::optional<Grid<int>> GribManager::ReadLevelFile(const eng::Resources& assets, std::string_view mapFolder,
                                                   const std::string& mapName, std::string& error) {
  // Joined without a separator, so one of the two parts must already contain it.
  const std::string path = std::string(mapFolder) + mapName;
  // 63 codes of at most two digits: anything near this size is not a level.
  constexpr std::size_t kMaxLevelFileBytes = 64 * 1024;
  const std::optional<std::string> text = assets.LoadText(path, kMaxLevelFileBytes);
  if (!text) {
    error = "level file " + path + " rejected: it does not exist or cannot be read";
    return std::nullopt;
  }
  std::optional<Grid<int>> map = ParseLevel(*text, error);
  if (!map) error = "level file " + path + " rejected: " + error;
  return map;
}

std::optional<Grid<int>> GribManager::MapReader(const std::string& mapName) {
  std::string error;
  std::optional<Grid<int>> map =
      ReadLevelFile(engine().resources(), PLayerInfo::Profile(engine()).MapFolder, mapName, error);
  if (!map) engine().log().Line(error);
  return map;
}

// The name is taken by value because a coroutine keeps its own copy of such a parameter, while a
// reference could outlive the caller's string.
eng::Task GribManager::GribMapCreate(std::string MapName) {
  Board& board = Board::Of(engine());
  board.ClearCellEntities();
  const std::optional<Grid<int>> read = MapReader(MapName);
  if (!read) co_return;  // no cells, borders or jewels; play starts on an empty board
  // Must precede the later stages: the side tests and HasCell read the stored codes, not the grids
  // passed below.
  board.SetCodes(*read);
  co_await eng::EndOfFrame{};
  GribCreate(board.Codes());
  co_await eng::EndOfFrame{};
  BorderCreate(board.Codes());
  co_await eng::EndOfFrame{};
  EffectCrash(board.Codes());
  co_await eng::WaitSeconds(1.0);
  JewelSpawner::spawn(engine()).JewelMapCreate(board.Codes());
  co_await eng::EndOfFrame{};
  JewelSpawner::spawn(engine()).EnableAllJewel();
}

void GribManager::GribCreate(const Grid<int>& map) {
  // The count restarts with each build; CelltypeProcess later takes it down towards the star.
  GameController::action(engine()).CellNotEmpty = 0;
  Board& board = Board::Of(engine());
  // Without this, a hole in the new level would keep the behaviour of a cell from the previous
  // one.
  board.ClearCellBehaviours();
  EffectSpawner& fx = EffectSpawner::effect(engine());
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      if (map[x][y] > 1) ++GameController::action(engine()).CellNotEmpty;
      if (map[x][y] > 0) CellInstantiate(x, y, map[x][y]);
      // Every position gets a crash slot, holes included; EffectCrash later replaces only those on
      // cells.
      board.SetCrash(x, y, fx.JewelCash(eng::Vec2(static_cast<float>(x), static_cast<float>(y))));
    }
}

void GribManager::CellInstantiate(int x, int y, int type) {
  const eng::Entity* templ = CellTemplate.get();
  assert(templ && "GribManager: the scene must set CellTemplate");
  eng::Entity* e = engine().Clone(*templ, GribParent.get());
  // Depth comes from the template, so cells keep its drawing layer wherever they stand.
  e->localPosition = {static_cast<float>(x), static_cast<float>(y), templ->localPosition.z};
  ObjTmp = e;
  CellObj* obj = e->Get<CellObj>();
  assert(obj && "GribManager: the cell template needs a CellObj");
  cellscript = obj;
  obj->CellCode = type;
  // Set before SetSprite, which takes the overlay from this record as well as the picture index.
  obj->cell = SetCell(type, x, y);
  Board::Of(engine()).PlaceCell(x, y, *obj);
  obj->SetSprite(obj->cell.CellType - 1);
}

Cell GribManager::SetCell(int type, int x, int y) { return CellFromCode(type, x, y); }

void GribManager::EffectCrash(const Grid<int>& map) {
  EffectSpawner& fx = EffectSpawner::effect(engine());
  Board& board = Board::Of(engine());
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (map[x][y] > 0) {
        // The slot made by GribCreate is replaced; the old one must not linger on screen.
        engine().Destroy(board.Crash(x, y));
        board.SetCrash(x, y, fx.JewelCash(eng::Vec2(static_cast<float>(x), static_cast<float>(y))));
      }
}

bool GribManager::IsLocked(int x, int y) const {
  const CellObj* c = HasCell(x, y) ? Board::Of(engine()).CellAt(x, y) : nullptr;
  // The leading :: picks the free function on the record; without it the name would mean this
  // method.
  return c && ::IsLocked(c->cell);
}

// In a column whose codes from the bottom are 0, 0, 1 the answer is 2, which WinChecker uses as
// the star's goal. A column without cells also gives 0, so the result alone does not prove a cell
// is there.
int GribManager::LowestCellRow(int x) const {
  for (int y = 0; y < kRows; ++y)
    if (HasCell(x, y)) return y;
  return 0;
}

void GribManager::Describe(eng::FieldVisitor& out) const {
  out.GridInt("Map", kColumns, kRows, [this](int x, int y) { return Map[x][y]; });
  out.GridInt("CellType", kColumns, kRows, [this](int x, int y) {
    const CellObj* c = GribCellObj[x][y].get();
    // A position without a cell is reported as 0, which keeps the grid full size.
    return c ? c->cell.CellType : 0;
  });
  out.GridInt("CellEffect", kColumns, kRows, [this](int x, int y) {
    const CellObj* c = GribCellObj[x][y].get();
    return c ? c->cell.CellEffect : 0;
  });
  int borders = 0;
  // Counts the children of BorderParent, where Place puts each border and corner; no parent reads
  // as 0.
  if (const eng::Entity* parent = BorderParent.get()) borders = parent->childCount();
  out.Field("OutlinePieces", borders);
}
