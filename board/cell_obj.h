// The behaviour of one cell: its record, its pictures and the wearing down
// of its layers and overlay.
#pragma once

#include "core/records.h"
#include "engine/component.h"

class CellObj : public eng::BehaviourOf<CellObj> {
 public:
  int CellCode = 0;
  Cell cell;

  void SetSprite(int index);
  void setChilEffectSprite(int celleffect);
  void SetSpriteEvent();
  void runAnim();
  void CelltypeProcess();
  void RemoveEffect();
  // Secondary world.
  void AddEffect();
  void SetSpriteEventCC();
  void SetSpriteCC(int index);
  void setChilEffectSpriteCC(int celleffect);

  bool OnMessage(std::string_view name) override;
};
