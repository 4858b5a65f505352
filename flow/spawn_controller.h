// The drop scheduler: 0.5 s after the last request, settles the columns,
// refills the empty cells from above, applies a due bonus power and brings
// the star when it is due.
#pragma once

#include "engine/component.h"
#include "engine/task.h"

class SpawnController : public eng::BehaviourOf<SpawnController> {
 public:
  float DELAY = 0;

  void Update() override;
  std::string_view TypeName() const override { return "SpawnController"; }
  void Describe(eng::FieldVisitor& out) const override;

  eng::Task DropAndSpawn();
  void Drop();
  void Spawn();
  void BonusPower();
  void ShowStar();
  // The board at rest: nothing falling, no drop pending, no star or bonus
  // power due, and no empty cell (every removal, colour clear and special
  // jewel under way leaves one until the refill).
  bool BoardSettled();
  eng::Task checkNomoremove();
  eng::Task ReSpawnGrib();
};
