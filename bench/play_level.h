// The play scene the benchmarks measure: one level of one world, the same
// seed every run, the game's hooks, the log kept quiet.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "backends/headless/game_hooks.h"
#include "backends/headless/runner.h"

namespace bench {

// Reads and writes every cache line of a buffer larger than any last-level
// cache here (64 MiB), pushing out what a frame used: the game's frames come
// 16 ms apart with other processes and the window server running between.
inline void EvictCaches(std::vector<uint64_t>& buffer) {
  uint64_t sum = 0;
  for (size_t i = 0; i < buffer.size(); i += 8) {
    sum += buffer[i];
    buffer[i] = sum;
  }
  benchmark::DoNotOptimize(sum);
  benchmark::ClobberMemory();
}

inline std::vector<uint64_t> EvictionBuffer(bool cold) {
  return std::vector<uint64_t>(cold ? (64u << 20) / sizeof(uint64_t) : 0, 1);
}

inline HeadlessRunner::Options PlayLevel(int mode, int level) {
  HeadlessRunner::Options o;
  o.mode = mode;
  o.level = level;
  o.scene = mode == 10 ? "PlayScene1" : "PlayScene";
  o.logEcho = false;
  UseGameHooks(o);
  o.seed = 17;
  o.checkDrawLists = false;  // each benchmark sets up its own draw lists
  return o;
}

}  // namespace bench
