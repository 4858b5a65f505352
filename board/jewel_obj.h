// The behaviour of one jewel: its record, its line queries, its removal,
// its fall and its hint and landing animations.
#pragma once

#include <array>
#include <string_view>

#include "board/jewel_list.h"
#include "core/records.h"
#include "engine/component.h"
#include "engine/entity.h"
#include "engine/sprite_renderer.h"
#include "engine/task.h"

class JewelObj : public eng::BehaviourOf<JewelObj> {
 public:
  static constexpr float DELAY = 0.2f;
  // The hint's clip for each way to the partner (one board step).
  struct HintWay {
    int dx, dy;
    std::string_view clip;
  };
  static constexpr std::array<HintWay, 4> kHintWays{{{0, 1, "Suggesttion_Up"},
                                                     {0, -1, "Suggesttion_Down"},
                                                     {1, 0, "Suggesttion_Right"},
                                                     {-1, 0, "Suggesttion_Left"}}};

  Jewel jewel;
  eng::Ref<eng::SpriteRenderer> render;  // the picture, first child
  bool Checked = false;
  bool isMove = false;

  void Awake() override;
  std::string_view TypeName() const override { return {}; }

  // Showing.
  void JewelEnable();
  void JewelDisable();

  // Lines through a position.
  JewelList GetLeft(eng::Vec2 Pos, int type);
  JewelList GetRight(eng::Vec2 Pos, int type);
  JewelList GetTop(eng::Vec2 Pos, int type);
  JewelList GetBot(eng::Vec2 Pos, int type);
  JewelList GetRow(eng::Vec2 Pos, int type, eng::Ref<JewelObj> bonus);
  JewelList GetCollumn(eng::Vec2 Pos, int type, eng::Ref<JewelObj> bonus);
  JewelList getList();
  int getListcount();
  void RuleChecker();
  void listProcess(const JewelList& list);

  // Removal.
  void Destroy();
  void RemoveFromList(int x, int y);
  void ReGroup(eng::Vec2 pos);
  eng::Task _ReGroup(eng::Vec2 pos);
  eng::Task _Destroy();
  void JewelCrash();
  void SetBackAnimation(eng::Entity* Obj);
  void PowerProcess(int power);

  // Landing, falling and hints.
  void Bounce();
  void getNewPosition();
  // Plays the hint toward the partner `toward` (a neighbour's position minus this one's).
  void JewelSuggesttion(eng::Vec2 toward);
  void JewelStopSuggesttion();
  bool IsSuggesting() const;

  int X() const { return static_cast<int>(jewel.JewelPosition.x); }
  int Y() const { return static_cast<int>(jewel.JewelPosition.y); }
};
