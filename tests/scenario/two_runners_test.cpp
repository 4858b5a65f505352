// Two games in one process keep apart: each engine has its own class-wide
// fields, play state, record lists and log, so two runners stepped in turn,
// frame by frame, end exactly as each would alone.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "backends/headless/game_hooks.h"
#include "backends/headless/runner.h"

namespace {

struct Run {
  const char* name;
  int mode;
  int level;
  uint64_t seed;
  const char* script;
};

HeadlessRunner::Options OptionsFor(const Run& r) {
  HeadlessRunner::Options o;
  o.mode = r.mode;
  o.level = r.level;
  o.seed = r.seed;
  o.scene = r.mode == 10 ? "PlayScene1" : "PlayScene";
  o.logEcho = false;
  UseGameHooks(o);
  return o;
}

void Start(HeadlessRunner& run, const Run& r) {
  ASSERT_TRUE(run.Boot()) << r.name;
  std::string error;
  ASSERT_TRUE(run.LoadScript(r.script, error)) << error;
}

constexpr double kUntil = 6;

std::string Alone(const Run& r) {
  HeadlessRunner run(OptionsFor(r));
  Start(run, r);
  run.RunUntil(kUntil);
  return run.Dump();
}

constexpr const char* kSwaps = "2.0 swap 0 0 0 1\n2.5 swap 3 4 4 4\n3.0 swap 2 2 2 3\n3.5 swap 5 1 6 1\n4.5 back\n5 back\n";

struct Pair {
  Run first, second;
};

void PrintTo(const Pair& p, std::ostream* out) { *out << p.first.name << " with " << p.second.name; }

class TwoRunners : public ::testing::TestWithParam<Pair> {};

TEST_P(TwoRunners, SteppedInTurnTheyDumpAsEachAlone) {
  const Pair& p = GetParam();
  const std::string first = Alone(p.first), second = Alone(p.second);
  ASSERT_NE(first, second) << "the two runs should differ, or the test shows nothing";

  HeadlessRunner a(OptionsFor(p.first));
  Start(a, p.first);
  HeadlessRunner b(OptionsFor(p.second));  // booted after a: the last one to set the play state
  Start(b, p.second);
  for (int frame = 0; frame < static_cast<int>(kUntil * 60); ++frame) {
    a.Frames(1);
    b.Frames(1);
  }
  EXPECT_EQ(a.Dump(), first);
  EXPECT_EQ(b.Dump(), second);
}

INSTANTIATE_TEST_SUITE_P(
    Worlds, TwoRunners,
    ::testing::Values(Pair{{"level 3", 1, 3, 1, kSwaps}, {"level 7", 1, 7, 2, kSwaps}},
                      Pair{{"primary world", 1, 2, 4, kSwaps}, {"secondary world", 10, 2, 4, kSwaps}},
                      Pair{{"classic", 0, 1, 5, kSwaps}, {"secondary world", 10, 5, 5, kSwaps}}),
    [](const ::testing::TestParamInfo<Pair>& param) { return "Pair" + std::to_string(param.index); });

}  // namespace
