// The flying star effect that reveals the star piece.
#pragma once

#include "engine/component.h"
#include "engine/task.h"

class StarMove : public eng::BehaviourOf<StarMove> {
 public:
  float X = -1;
  float Y = -1;
  bool actived = false;

  void Start() override;
  void Update() override;
  eng::Task Fly();
  void MoveToX(float x);
  void MoveToY(float y);
};
