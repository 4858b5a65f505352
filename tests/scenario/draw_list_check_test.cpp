// Headless runs can build every frame's draw list, patch the frames in which
// only clips move and check each patched list against a whole walk (on by
// default in builds without NDEBUG). The game must play exactly as without:
// the dump cannot tell whether lists were built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/game_hooks.h"
#include "backends/headless/runner.h"
#include "engine/engine.h"

namespace {

struct Played {
  const char* what;
  const char* scene;
  int mode;
  int level;
  uint64_t seed;
  const char* script;
  double until;
};

HeadlessRunner::Options OptionsOf(const Played& r, bool check) {
  HeadlessRunner::Options o;
  o.scene = r.scene;
  o.mode = r.mode;
  o.level = r.level;
  o.seed = r.seed;
  o.logEcho = false;
  o.checkDrawLists = check;
  UseGameHooks(o);
  return o;
}

TEST(DrawListCheck, PatchesAndChecksPlayWithoutChangingIt) {
  const std::vector<Played> runs = {
      {"swaps in a level", "PlayScene", 1, 3, 5,
       "2.0 swap 0 0 0 1\n2.5 swap 3 4 4 4\n3.0 swap 2 2 2 3\n5.0 tap 3 3\n5.2 tap 3 4\n8.0 back\n8.5 back\n", 10},
      {"the second world standing still", "PlayScene1", 10, 2, 3, "", 8},
      {"classic play", "PlayScene", 0, 1, 42, "2.5 swap 3 4 4 4\n4.0 swap 1 5 1 6\n", 7},
  };
  for (const Played& r : runs) {
    SCOPED_TRACE(r.what);
    std::string dumps[2];
    for (const bool check : {false, true}) {
      HeadlessRunner run(OptionsOf(r, check));
      ASSERT_TRUE(run.Boot());
      std::string error;
      ASSERT_TRUE(run.LoadScript(r.script, error)) << error;
      run.RunUntil(r.until);
      dumps[check] = run.Dump();
      if (check) {
        EXPECT_GT(run.engine().patchedFrames(), 0u) << "no frame was patched, so none was checked";
      } else {
        EXPECT_EQ(run.engine().patchedFrames(), 0u);
      }
    }
    EXPECT_EQ(dumps[0], dumps[1]) << "the dump depends on whether draw lists were built";
  }
}

}  // namespace
