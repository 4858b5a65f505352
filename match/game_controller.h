// The play controller: the state of one game, the start of play, the swap
// rules, the powers, touch input and the star's goal. Other controllers reach
// it through `action`.
#pragma once

#include <string>
#include <vector>

#include "board/jewel_list.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "engine/component.h"
#include "engine/entity.h"
#include "engine/instance.h"
#include "engine/math.h"
#include "engine/task.h"

class SpawnController;
class JewelObj;
class CellObj;

class GameController : public eng::BehaviourOf<GameController> {
 public:
  using PowerType = ::Power;
  // Required: every play scene has one.
  static constexpr eng::SceneInstance<GameController> action{"GameController.action"};
  static constexpr float DROP_SPEED = 8.0f;
  static constexpr float DROP_DELAY = 0.5f;

  int GameState = PLAYING;
  int CellNotEmpty = 0;
  eng::EntityRef Selector;
  eng::Ref<SpawnController> drop;
  eng::EntityRef NoSelect;
  eng::Ref<JewelObj> JewelStar;
  bool isStar = false;
  bool isShowStar = false;
  bool isAddPower = false;

  void Awake() override;
  void Start() override;
  void Update() override;
  std::string_view TypeName() const override { return "GameController"; }
  void Describe(eng::FieldVisitor& out) const override;

  // Start of play: builds the board and, 1.5 s later, hands over to play.
  eng::Task StartPlay();

  // Star objective.
  void ShowStar();
  void WinChecker();
  eng::Vec2 posUnderStar();

  // Swap and match resolution.
  void RuleChecker(eng::Entity* obj1, eng::Entity* obj2);
  void SwapJewelPosition(eng::Entity* jewel1, eng::Entity* jewel2);
  void JewelProcess(const JewelList& list1, const JewelList& list2, eng::Entity* obj1, eng::Entity* obj2);
  void JewelProcess(const JewelList& list1, eng::Entity* obj1);
  void ListProcess(const JewelList& list, eng::Entity* obj, eng::Entity* obj1, int type);
  void DestroyJewel(const JewelList& list);
  void ReGroup(const JewelList& list, int type, int power, eng::Vec2 pos);
  eng::Task SpawnJewelPower(int type, int power, eng::Vec2 pos);
  void dropjewel();

  // Powers and bonus actions.
  void PBoom(int x, int y);
  void PDestroyRow(int _x, int y);
  void PDestroyCollumn(int x, int _y);
  eng::Task DestroyType(int type, eng::Vec3 pos);
  void PDestroyType(int type, eng::Vec3 pos);
  void PBonusTime();
  eng::Task TimeInc();
  void CellRemoveEffect(int x, int y);
  std::vector<eng::Ref<CellObj>> getListCellEffect();
  std::vector<eng::Ref<CellObj>> getListCell();
  std::vector<eng::Ref<CellObj>> getListNotEmpty();
  void destroynotempty();
  void DestroyRandom();
  void AddBonusPower();

  // Touch input.
  void JewelSelecter();
  eng::Entity* JewelTouchChecker(eng::Vec2 mouseposition);
  void EnableSelector(eng::Vec3 pos);
  bool DistanceChecker(eng::Entity* obj1, eng::Entity* obj2);
  void backpress();

  // The store page, offered from the play scene.
  void GotoPlayStore();

 private:
  eng::Ref<JewelObj> JewelScript;
  eng::Ref<JewelObj> JewelScript1;
  eng::EntityRef Pointer;
  eng::EntityRef Selected;
  bool ishold = false;
};
