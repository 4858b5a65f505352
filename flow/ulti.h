// Movement and list utilities shared by the match rules, the fall and the
// effects.
#pragma once

#include "board/jewel_list.h"
#include "engine/entity.h"
#include "engine/math.h"
#include "engine/task.h"

struct Ulti {
  // l1 from last to first, then bonus if given, then l2 in order.
  static JewelList ListPlus(const JewelList& l1, const JewelList& l2, eng::Ref<JewelObj> bonus);

  // A straight move to a local position by a clip named "Moveto" built at run
  // time on the entity's Animation (added when missing). The first form also
  // shows the entity; the last two hold the local z at `z`.
  static void MoveTo(eng::Entity* obj, eng::Vec2 NewPos, float duration);
  static void MoveTo(eng::Entity* obj, eng::Vec2 NewPos, float duration, float z);
  static void MoveTo(eng::Entity* obj, eng::Vec2 startpos, eng::Vec2 NewPos, float duration, float z);

  // Constant-speed fall of a jewel to a grid position, then its landing.
  static eng::Task IEDrop(eng::EntityRef obj, eng::Vec2 NewPos, float speed);
};
