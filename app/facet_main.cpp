// facet: the game in an SDL window.
#define SDL_MAIN_HANDLED  // plain main on every platform
#include <SDL.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backends/sdl/sdl_audio.h"
#include "backends/sdl/sdl_backend.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "engine/scene_registry.h"
#include "engine/text_parse.h"
#include "platform/advertising.h"
#include "platform/background_audio_out.h"
#include "platform/settings_store.h"
#include "platform/url_opener.h"
#include "scenes/boot_scene.h"
#include "scenes/scenes.h"
#include "shell/game_services.h"

namespace {

// Pictures are rasterised into blocks of hundreds of kilobytes that live
// briefly (the loader's surface, the rasteriser's buffers) or until evicted.
// A fixed threshold keeps every such block mapped on its own, so freeing it
// gives the memory back; glibc would otherwise raise the threshold after the
// first free and keep later blocks in its heap for good.
constexpr int kOwnMappingBytes = 128 * 1024;

constexpr const char* kOptions =
    " [options]\n"
    "  --assets DIR        game assets (default $FACET_ASSETS, else the source tree's assets)\n"
    "  --prefs FILE        settings file (default in the user's data folder)\n"
    "  --seed N            random seed (default: from the clock)\n"
    "  --scene NAME        first scene (default: the start-up scene, or a play scene\n"
    "                      when --mode or --level is given)\n"
    "  --mode 0|1|10       open a play scene: 0 classic, 1 first world, 10 second world\n"
    "  --level N           level to open in a play scene (default 1)\n"
    "  --screenshot FILE   save a PNG of the screen after --after-frames frames and quit\n"
    "  --after-frames N    frames before the screenshot (default 1)\n"
    "  --frame-stats       log once a second how many frames were stepped and drawn\n"
    "  --help              this text\n"
    "exit status: 0 done, 1 the game could not start, 2 bad usage (a level that does not exist)\n";

std::string Usage(const std::string& program) { return "usage: " + program + kOptions; }

struct Args {
  std::string program;
  std::string assets;
  std::string prefs;
  std::optional<uint64_t> seed;
  scenes::BootOptions boot;
  std::string screenshot;
  long afterFrames = 1;
  bool frameStats = false;
};

// Returns 0 to run, otherwise the exit status (help: 0 through `help`).
int ParseArgs(int argc, char** argv, Args& args, bool& help) {
  args.program = scenes::ProgramName(argc > 0 ? argv[0] : nullptr, "facet");
  const char* program = args.program.c_str();
  const std::string usage = Usage(args.program);
  for (int i = 1; i < argc; ++i) {
    const std::string_view opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      help = true;
      return 0;
    }
    if (opt == "--frame-stats") {
      args.frameStats = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s: %s needs a value or is unknown\n%s", program, argv[i], usage.c_str());
      return 2;
    }
    const std::string_view value = argv[++i];
    bool good = true;
    if (opt == "--assets") {
      args.assets = value;
    } else if (opt == "--prefs") {
      args.prefs = value;
    } else if (opt == "--seed") {
      uint64_t s = 0;
      good = eng::ParseWhole(value, s);
      args.seed = s;
    } else if (opt == "--scene") {
      args.boot.scene = std::string(value);
      good = !value.empty();
    } else if (opt == "--mode") {
      int mode = 0;
      good = eng::ParseWhole(value, mode) && (mode == 0 || mode == 1 || mode == 10);
      args.boot.mode = mode;
    } else if (opt == "--level") {
      int level = 0;
      good = eng::ParseWhole(value, level) && level >= 1;
      args.boot.level = level;
    } else if (opt == "--screenshot") {
      args.screenshot = value;
    } else if (opt == "--after-frames") {
      good = eng::ParseWhole(value, args.afterFrames) && args.afterFrames >= 1;
    } else {
      std::fprintf(stderr, "%s: unknown option %s\n%s", program, argv[i - 1], usage.c_str());
      return 2;
    }
    if (!good) {
      std::fprintf(stderr, "%s: bad value for %s: %s\n%s", program, argv[i - 1], argv[i], usage.c_str());
      return 2;
    }
  }
  return 0;
}

int Run(const Args& args) {
  std::string assets = args.assets;
  if (assets.empty()) {
    const char* env = std::getenv("FACET_ASSETS");
    assets = env && *env ? env : std::string(FACET_SOURCE_DIR) + "/assets";
  }
  const std::string prefs = args.prefs.empty() ? plat::DefaultSettingsPath() : args.prefs;
  const uint64_t seed = args.seed ? *args.seed
                                  : static_cast<uint64_t>(
                                        std::chrono::system_clock::now().time_since_epoch().count());
  eng::SceneRegistry registry;
  scenes::RegisterAll(registry);
  const scenes::BootPlan plan = scenes::PlanBoot(registry, args.boot);
  // Refused before the window opens: the game itself would show an empty board.
  if (const std::string problem = scenes::BootLevelProblem(plan, eng::Resources(assets)); !problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", args.program.c_str(), problem.c_str());
    return 2;
  }

  // Declared before the engine, so that the engine's behaviours go first;
  // the store is opened once the engine's log can take its reports.
  GameServices services;
  services.ads = std::make_unique<plat::RecordingAdvertising>();
  services.url = std::make_unique<plat::DesktopUrlOpener>();
  auto audio = std::make_unique<plat::BackgroundAudioOut>(std::make_unique<SdlAudioOut>());
  plat::BackgroundAudioOut& sounds = *audio;
  services.audio = std::move(audio);

  SdlBackend::Options options;
  options.assetsDir = assets;
  options.frameStats = args.frameStats;
  options.deferWindow = true;
  SdlBackend backend(options);
  if (!backend.ok()) {
    std::fprintf(stderr, "%s: cannot open the game window: %s\n", args.program.c_str(), backend.error().c_str());
    return 1;
  }
  backend.SetAudioOut(services.audio.get());

  eng::Engine engine(&registry, seed);
  engine.SetPatchClipFrames(true);  // everything here changes inside frames
  services.settings = std::make_unique<plat::SettingsStore>(prefs, &engine.log());
  engine.resources().SetRoot(assets);
  services.ProvideTo(engine);
  {
    // What the start-up sets (a first run's progress, the scene's own marks)
    // goes to disk in one write, not one for each key.
    plat::SettingsStore::Batch once(*services.settings);
    if (plan.playState) PreparePlayState(engine, plan.mode, plan.level, *services.settings);
    if (!engine.Boot(plan.scene)) return 1;  // the engine has logged why
    // The first frame's pictures are rasterised while the settings are
    // written, the window system starts up and the window opens.
    eng::DrawList first;
    const SdlBackend::Viewport v = backend.viewport();
    engine.PreviewDrawList(first, v.w, v.h);
    backend.LookAhead(first);
  }
  if (!backend.OpenWindow()) {
    std::fprintf(stderr, "%s: cannot open the game window: %s\n", args.program.c_str(), backend.error().c_str());
    return 1;
  }

  // The settings store writes each change through at once, so stopping
  // after any whole frame leaves nothing half-written.
  for (long frame = 1; !engine.quitRequested(); ++frame) {
    engine.Frame(backend);
    // The sounds are made once the first picture is up.
    if (frame == 1) sounds.Start();
    if (!args.screenshot.empty() && frame >= args.afterFrames) {
      if (!backend.SaveScreenshot(args.screenshot)) return 1;
      break;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
  Args args;
  bool help = false;
  if (const int status = ParseArgs(argc, argv, args, help); status != 0) return status;
  if (help) {
    std::fputs(Usage(args.program).c_str(), stdout);
    return 0;
  }
  const int status = Run(args);
  SDL_Quit();
  return status;
}
