// The shared boot options as the programs read them: what a command line
// asks for reaches the boot plan, and a mode outside the play modes never
// gets that far.
#include "scenes/boot_options.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/command_line.h"
#include "engine/scene_registry.h"
#include "scenes/boot_scene.h"

namespace {

// Keeps the parser's verdict beside the values the options filled in, so a test can check both
// that a value was refused and that its field stayed unset.
struct Read {
  eng::CommandOutcome outcome;
  scenes::BootOptions boot;
  std::string jewels;
};

// Builds a new parser and a new result for every call, so nothing carries over from an earlier
// command line. The options are given fields of `r` to fill, so `r` is declared before them and
// returned after Parse. `args` leaves out the program name.
Read ReadLine(const std::vector<const char*>& args) {
  Read r;
  eng::CommandLine line("prog", std::string(scenes::GameVersion()));
  line.Add({scenes::SceneOption(r.boot.scene, "scene"), scenes::ModeOption(r.boot), scenes::LevelOption(r.boot),
            scenes::JewelsOption(r.jewels, &r.boot)});
  r.outcome = line.Parse(args);
  return r;
}

TEST(BootOptions, TheCommandLineReachesTheBootPlan) {
  struct Case {
    std::vector<const char*> args;
    scenes::BootPlan want;
  };
  // The wanted plan reads scene, play state, mode, level. Without arguments mode and level are
  // both 1. Mode 10 leads to PlayScene1, and naming PlayScene1 leads back to mode 10. A named
  // HomeScene wins over --mode 1.
  const Case cases[] = {
      {{}, {"LoadWaiting", false, 1, 1}},
      {{"--mode=10", "--level", "3"}, {"PlayScene1", true, 10, 3}},
      {{"--mode", "0"}, {"PlayScene", true, 0, 1}},
      {{"--level=2000"}, {"PlayScene", true, 1, 2000}},
      {{"--jewels", "layout.txt"}, {"PlayScene", true, 1, 1}},
      {{"--scene=PlayScene1"}, {"PlayScene1", true, 10, 1}},
      {{"--scene", "HomeScene", "--mode", "1"}, {"HomeScene", false, 1, 1}},
  };
  eng::SceneRegistry registry;
  registry.Add("PlayScene", [](eng::Engine&) {});
  registry.Add(scenes::kStartScene, [](eng::Engine&) {});
  for (const Case& c : cases) {
    const std::string shown = c.args.empty() ? "(none)" : c.args[0];
    const Read r = ReadLine(c.args);
    ASSERT_EQ(r.outcome.kind, eng::CommandOutcome::Kind::Run) << shown << ": " << r.outcome.problem;
    const scenes::BootPlan plan = scenes::PlanBoot(registry, r.boot);
    EXPECT_EQ(plan.scene, c.want.scene) << shown;
    EXPECT_EQ(plan.playState, c.want.playState) << shown;
    EXPECT_EQ(plan.mode, c.want.mode) << shown;
    EXPECT_EQ(plan.level, c.want.level) << shown;
  }
}

TEST(BootOptions, ModeIsOneOfThePlayModesAndLevelIsFromOne) {
  for (const int mode : scenes::PlayModes()) {
    const std::string text = std::to_string(mode);
    // `text` has to be a named variable: the argument list holds a bare pointer into it.
    const Read r = ReadLine({"--mode", text.c_str()});
    EXPECT_EQ(r.outcome.kind, eng::CommandOutcome::Kind::Run) << r.outcome.problem;
    EXPECT_EQ(r.boot.mode, mode);
  }
  // The empty value is shown as a pair of quotes in the message, so the expected text swaps it in.
  for (const char* mode : {"2", "-1", "11", "100", "1.0", ""}) {
    const Read r = ReadLine({"--mode", mode});
    EXPECT_EQ(r.outcome.problem, "bad value for --mode: " + std::string(*mode ? mode : "\"\"") + " (0, 1 or 10)");
    EXPECT_EQ(r.boot.mode, std::nullopt);
  }
  // 2147483648 is one more than a 32-bit int can hold.
  for (const char* level : {"0", "-3", "2147483648"}) {
    const Read r = ReadLine({"--level", level});
    EXPECT_EQ(r.outcome.kind, eng::CommandOutcome::Kind::BadUsage) << level;
    EXPECT_EQ(r.boot.level, std::nullopt) << level;
  }
  EXPECT_EQ(ReadLine({"--scene="}).outcome.kind, eng::CommandOutcome::Kind::BadUsage);
}

TEST(BootOptions, GameVersionIsTheProjectsNumber) {
  // regex_match has to cover the whole string, so "1.2" or "1.2.3-rc" would fail.
  EXPECT_TRUE(std::regex_match(std::string(scenes::GameVersion()), std::regex(R"(\d+\.\d+\.\d+)")))
      << scenes::GameVersion();
}

}  // namespace
