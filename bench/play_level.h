// The play scene the benchmarks measure: one level of one world, the same
// seed every run, the game's hooks, the log kept quiet.
#pragma once

#include "backends/headless/game_hooks.h"
#include "backends/headless/runner.h"

namespace bench {

inline HeadlessRunner::Options PlayLevel(int mode, int level) {
  HeadlessRunner::Options o;
  o.mode = mode;
  o.level = level;
  o.scene = mode == 10 ? "PlayScene1" : "PlayScene";
  o.logEcho = false;
  UseGameHooks(o);
  o.seed = 17;
  return o;
}

}  // namespace bench
