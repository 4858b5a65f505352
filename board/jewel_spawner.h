// Makes every jewel of the board. The jewel grids are the scene's Board's
// (board/board.h); JewelGrib and JewelGribScript read them, and Register and
// Unregister forward to its mutators.
#pragma once

#include <vector>

#include "board/board.h"
#include "core/grid.h"
#include "engine/component.h"
#include "engine/instance.h"
#include "engine/entity.h"
#include "engine/sprite_renderer.h"
#include "engine/task.h"

class JewelObj;

class JewelSpawner : public eng::BehaviourOf<JewelSpawner> {
 public:
  // Required: every play scene has one.
  static constexpr eng::SceneInstance<JewelSpawner> spawn{"JewelSpawner.spawn"};

  JewelEntityView JewelGrib;  // read-only views of the board
  JewelView JewelGribScript;
  eng::EntityRef JewelParent;
  eng::EntityRef JewelObject;  // template
  std::vector<eng::Picture> JewelSprite;  // by JewelType; entry 7 the magic jewel's picture
  eng::EntityRef Star;  // template
  eng::EntityRef StarEffect;
  eng::EntityRef JewelColor;  // template of the magic jewel
  static constexpr float BaseDistance = 1.0f;
  // Dealing rounds before a move is built into the last deal instead.
  static constexpr int kMaxDealRounds = 50;
  // Set once JewelMapCreate has dealt the board (even a board without cells).
  bool isDealt = false;

  void Awake() override;
  std::string_view TypeName() const override { return "JewelSpawner"; }
  void Describe(eng::FieldVisitor& out) const override;

  void JewelMapCreate(const Grid<int>& Map);
  void EnableAllJewel();
  eng::Entity* RJewelInstantiate(int x, int y);
  int randomjewel(int x, int y);
  void RemakeGrib();
  eng::Task Respawn();
  eng::Entity* JewelInstantiate(int x, int y);
  eng::Entity* SpawnJewelPower(int type, int power, eng::Vec3 pos);
  void SpawnStar(eng::Vec2 pos);

  // Number of colours in this game: 6 in level games, 7 in classic play.
  int ColourCount() const;
  // The highest locked row of column x, 0 when it has no lock.
  int StartRow(int x) const;
  // Puts a jewel on the board at its JewelPosition.
  void Register(eng::Entity* entity, JewelObj* obj);
  // Clears the board at (x, y), whoever stands there.
  void Unregister(int x, int y);
  JewelObj* At(int x, int y) const;

 private:
  // One deal of every empty cell from the start rows up.
  void Deal(const Grid<int>& map);
  // Recolours the fewest jewels of the dealt board into a move; false when
  // the board cannot hold one.
  bool BuildMove();
  // A jewel at (x, y) of `type`, or of a colour drawn for the cell when -1.
  eng::Entity* Instantiate(int x, int y, int type);
  eng::EntityRef ObjTmp;
  eng::Ref<JewelObj> JewelScript;
};
