// facet-sim: the game without a window, stepped at a fixed 1/60 s from an
// input script, ending with a JSON dump of its state (docs/headless.md).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backends/headless/game_hooks.h"
#include "backends/headless/runner.h"
#include "backends/headless/script.h"
#include "engine/command_line.h"
#include "engine/resources.h"
#include "engine/scene_registry.h"
#include "platform/settings_store.h"
#include "scenes/boot_options.h"
#include "scenes/boot_scene.h"
#include "scenes/scenes.h"

namespace {

constexpr const char* kExitStatus =
    "exit status: 0 done, 1 the run failed (unknown scene, unwritable dump), 2 bad usage or input\n"
    "(a script line that cannot be carried out, or a level that does not exist, counts as bad input)\n";

// An empty string here means the option was not given: no script, no layout, no dump, the default
// assets folder and a store in memory. The seed is a fixed number, not the clock, so two runs with
// the same inputs start alike.
struct Args {
  std::string program;
  std::string assets;
  std::string prefs;
  uint64_t seed = 1;
  scenes::BootOptions boot;
  std::string script;
  std::string jewels;
  double until = 3;
  std::string dump;
};

// Bad input files: the message alone, without the usage text.
int Fail(const Args& args, const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n", args.program.c_str(), problem.c_str());
  return 2;
}

// Fills `args` and returns nothing to run, otherwise the exit status.
std::optional<int> ParseArgs(int argc, char** argv, Args& args) {
  // A caller may start a program with no arguments at all, so argv[0] is read only when argc says
  // it is there.
  args.program = eng::ProgramName(argc > 0 ? argv[0] : nullptr, "facet-sim");
  eng::CommandLine line(args.program, std::string(scenes::GameVersion()));
  line.SetFooter(kExitStatus);
  line.Add({
      scenes::AssetsOption(args.assets),
      scenes::PrefsOption(args.prefs, "a fresh store in memory"),
      scenes::SeedOption(args.seed),
      scenes::SceneOption(args.boot.scene,
                          "scene to boot (default: the start-up scene, or a play scene\n"
                          "when --mode, --level or --jewels is given)"),
      scenes::ModeOption(args.boot),
      scenes::LevelOption(args.boot),
      scenes::ScriptOption(args.script),
      scenes::JewelsOption(args.jewels, &args.boot),
      scenes::UntilOption(args.until),
      eng::TextOption("--dump", "FILE", "write the final state as JSON; - for standard output", args.dump),
  });
  return line.Read(argc, argv);
}

// Scripts run to thousands of lines; a layout is 9 short ones.
constexpr std::size_t kMaxScriptBytes = 16u << 20;
constexpr std::size_t kMaxLayoutBytes = 64u << 10;

// A directory, a FIFO or a huge file is an unreadable input, not a crash.
bool ReadFile(const std::string& path, std::size_t maxBytes, std::string& out, std::string& problem) {
  // The caller gets one result or the other: `out` is filled only on success and `problem` only on
  // failure.
  eng::FileText read = eng::ReadRegularFile(path, maxBytes);
  if (!read.ok()) {
    problem = read.problem;
    return false;
  }
  out = std::move(read.text);
  return true;
}

// Files and the level are checked before the runner is built, so bad input ends with status 2 and
// no frame stepped. What only a running game can show, such as a name path matching no entity, is
// checked after RunUntil and before the dump, so a failed run writes none.
int Run(const Args& args) {
  std::vector<ScriptEvent> events;
  if (!args.script.empty()) {
    std::string text, error;
    if (!ReadFile(args.script, kMaxScriptBytes, text, error))
      return Fail(args, "cannot read the script " + args.script + ": " + error);
    if (!ParseScript(text, events, error)) return Fail(args, args.script + ": " + error);
  }
  if (!args.prefs.empty()) {
    // The game itself plays on without saving; here an unreadable file is bad input.
    std::error_code ec;
    // The link itself is looked at, not its target, so a dangling link still goes on to be read
    // and reported. A path that does not exist passes: the store then starts fresh. The text read
    // here is dropped, as the runner is given the path.
    if (std::filesystem::exists(std::filesystem::symlink_status(args.prefs, ec))) {
      const eng::FileText read = eng::ReadRegularFile(args.prefs, plat::SettingsStore::kMaxFileBytes);
      if (!read.ok()) return Fail(args, "cannot read the settings file " + args.prefs + ": " + read.problem);
    }
  }
  std::string jewels;
  if (!args.jewels.empty()) {
    std::string problem;
    if (!ReadFile(args.jewels, kMaxLayoutBytes, jewels, problem))
      return Fail(args, "cannot read the jewel layout " + args.jewels + ": " + problem);
  }

  HeadlessRunner::Options options;
  options.assetsDir = args.assets;
  options.prefsFile = args.prefs;
  options.cardsSeen = false;  // a fresh store is a new player's
  options.seed = args.seed;
  eng::SceneRegistry registry;  // the scenes the runner will have, to choose among
  scenes::RegisterAll(registry);
  const scenes::BootPlan plan = scenes::PlanBoot(registry, args.boot);
  const eng::Resources assets(args.assets.empty() ? DefaultAssetsDir() : args.assets);
  if (const std::string problem = scenes::BootLevelProblem(plan, assets); !problem.empty()) return Fail(args, problem);
  options.scene = plan.scene;
  // The plan's mode counts only when it asks for a play state; otherwise the runner gets -1 in its
  // place.
  options.mode = plan.playState ? plan.mode : -1;
  options.level = plan.level;
  // The hooks go into the options, so this must come before the runner is constructed from them.
  UseGameHooks(options);
  HeadlessRunner runner(options);
  if (!runner.Boot()) return 1;  // the engine has logged why
  for (const ScriptEvent& ev : events) runner.Queue(ev);
  // The test is on the option, not on the text, so an empty layout file is still handed over and
  // judged rather than taken for no layout.
  if (!args.jewels.empty()) runner.SetJewelLayout(jewels);
  runner.RunUntil(args.until);
  if (!runner.scriptError().empty()) {
    std::fprintf(stderr, "%s: %s: %s\n", args.program.c_str(), args.script.c_str(), runner.scriptError().c_str());
    return 2;
  }

  // A refused layout is bad input, hence 2. One still pending was never tried, because the run
  // ended before a board was dealt, hence 1 below.
  if (runner.jewelLayoutState() == HeadlessRunner::LayoutState::Refused) {
    std::fprintf(stderr, "%s: %s: %s\n", args.program.c_str(), args.jewels.c_str(), runner.jewelLayoutError().c_str());
    return 2;
  }
  if (runner.jewelLayoutState() == HeadlessRunner::LayoutState::Pending) {
    std::fprintf(stderr, "%s: no board was dealt before %g s; the jewel layout was not applied\n", args.program.c_str(), args.until);
    return 1;
  }
  // Leftover events only earn a warning; the dump is still written and the status can be 0. With
  // --until 3 and one event left it reads "1 scripted event at or after 3 s was not applied", with
  // two "2 scripted events at or after 3 s were not applied".
  if (const size_t left = runner.backend().pendingEvents(); left > 0) {
    if (runner.engine().quitRequested())
      std::fprintf(stderr, "%s: the game quit at %g s; %zu scripted event%s not applied\n", args.program.c_str(),
                   HeadlessBackend::FrameStart(runner.backend().frameIndex()), left, left == 1 ? " was" : "s were");
    else
      std::fprintf(stderr, "%s: %zu scripted event%s at or after %g s %s not applied\n", args.program.c_str(), left,
                   left == 1 ? "" : "s", args.until, left == 1 ? "was" : "were");
  }

  if (args.dump.empty()) return 0;
  const std::string json = runner.Dump();
  if (args.dump == "-") {
    std::fwrite(json.data(), 1, json.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::ofstream out(args.dump, std::ios::binary | std::ios::trunc);
  out << json;
  // Closing flushes the last buffered bytes, and a failure there sets the stream's fail bit. The
  // one test below therefore covers opening, writing and closing; without the explicit close, a
  // disk filling up at the end would go unnoticed.
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write the dump to %s\n", args.program.c_str(), args.dump.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (const std::optional<int> status = ParseArgs(argc, argv, args)) return *status;
  return Run(args);
}
