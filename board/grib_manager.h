// The board grid: reads the level file, makes the cells, the outline and the
// crash-effect slots, and runs the board-building task. The grids are the
// scene's Board's (board/board.h); GribCell, GribCellObj and Map read them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "core/grid.h"
#include "core/records.h"
#include "engine/component.h"
#include "engine/instance.h"
#include "engine/resources.h"
#include "engine/entity.h"
#include "engine/sprite_renderer.h"
#include "engine/task.h"

class CellObj;

class GribManager : public eng::BehaviourOf<GribManager> {
 public:
  // Required: every play scene has one.
  static constexpr eng::SceneInstance<GribManager> cell{"GribManager.cell"};

  CellEntityView GribCell;  // read-only views of the board
  CellView GribCellObj;
  eng::EntityRef GribParent;
  eng::EntityRef CellTemplate;
  std::vector<eng::Picture> CellSprite;
  std::vector<eng::EntityRef> border;  // 4 side borders
  std::vector<eng::EntityRef> corner;  // 8 corners
  eng::EntityRef BorderParent;
  CodeView Map;

  void Awake() override;
  std::string_view TypeName() const override { return "GribManager"; }
  void Describe(eng::FieldVisitor& out) const override;

  eng::Task GribMapCreate(std::string MapName);
  // The codes of a level file, or nothing (with one log line) when the file
  // is missing or malformed.
  std::optional<Grid<int>> MapReader(const std::string& mapName);
  // The same lookup without a scene (the apps check a level before they
  // start); `error` is the line MapReader would log.
  static std::optional<Grid<int>> ReadLevelFile(const eng::Resources& assets, std::string_view mapFolder,
                                                const std::string& mapName, std::string& error);
  // The same rules on a text, for the reader and its tests; `error` names
  // the fault when the text is refused.
  static std::optional<Grid<int>> ParseLevel(std::string_view text, std::string& error);
  void GribCreate(const Grid<int>& map);
  void CellInstantiate(int x, int y, int type);
  Cell SetCell(int type, int x, int y);
  void EffectCrash(const Grid<int>& map);

  // Outline.
  void BorderCreate(const Grid<int>& map);
  void borderins(eng::Entity* parent, bool left, bool right, bool top, bool bot);
  void CornerOutChecker(eng::Entity* parent, bool topleft, bool topright, bool botleft, bool botright, int x, int y);
  void boderInChecker(const Grid<int>& map, int x, int y);
  bool left(int x, int y) const;
  bool right(int x, int y) const;
  bool top(int x, int y) const;
  bool bot(int x, int y) const;
  bool topleft(int x, int y) const;
  bool topright(int x, int y) const;
  bool botleft(int x, int y) const;
  bool botright(int x, int y) const;

  // The lowest row of column x that has a cell; 0 when it has none.
  int LowestCellRow(int x) const;
  bool HasCell(int x, int y) const;
  // A cell of the board under a lock (see IsLocked in core/records.h).
  bool IsLocked(int x, int y) const;

 private:
  void Place(const eng::EntityRef& templ, eng::Vec3 base);
  eng::EntityRef ObjTmp;
  eng::Ref<CellObj> cellscript;
};
