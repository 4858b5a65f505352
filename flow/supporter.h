// The move finder: is there a swap that completes a line? Remembers the first
// one as the hint and shows it after 5 idle seconds.
#pragma once

#include <array>
#include <vector>

#include "engine/component.h"
#include "engine/instance.h"
#include "engine/math.h"

class JewelObj;

class Supporter : public eng::BehaviourOf<Supporter> {
 public:
  // Required: every play scene has one.
  static constexpr eng::SceneInstance<Supporter> sp{"Supporter.sp"};

  bool isNomove = false;
  std::array<eng::Vec2, 2> AvaiableMove{};
  std::array<eng::Ref<JewelObj>, 2> AvaiableObj{};
  float SP_DELAY = 5;
  std::vector<eng::Vec2> vtmplist;
  eng::Ref<JewelObj> obj;
  // Set when a deal ran out of rounds without finding a move: the board stays
  // as dealt and no re-deal starts again until a jewel is destroyed.
  bool isDealExhausted = false;

  void Awake() override;
  void Update() override;
  std::string_view TypeName() const override { return "Supporter"; }
  void Describe(eng::FieldVisitor& out) const override;

  // True when a move exists (stored as the hint pair).
  bool isNoMoreMove();
  JewelObj* MoveChecker(int x, int y, JewelObj* candidate);
  std::vector<eng::Vec2> getListPos(int x, int y);
  void RefreshTime();
  void PlaySuggestionAnim();
  void StopSuggestionAnim();
};
