// facet: the game in an SDL window.
#define SDL_MAIN_HANDLED  // plain main on every platform
#include <SDL.h>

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
#include "engine/scene_registry.h"
#include "engine/text_parse.h"
#include "platform/advertising.h"
#include "platform/settings_store.h"
#include "platform/url_opener.h"
#include "scenes/scenes.h"
#include "shell/game_services.h"

namespace {

constexpr const char* kUsage =
    "usage: facet [options]\n"
    "  --assets DIR        game assets (default $FACET_ASSETS, else the source tree's assets)\n"
    "  --prefs FILE        settings file (default in the user's data folder)\n"
    "  --seed N            random seed (default: from the clock)\n"
    "  --scene NAME        first scene (default PlayScene; PlayScene1 with --mode 10)\n"
    "  --mode 0|1|10       0 classic, 1 first world, 10 second world (default 1)\n"
    "  --level N           level to open in a play scene (default 1)\n"
    "  --screenshot FILE   save a PNG of the screen after --after-frames frames and quit\n"
    "  --after-frames N    frames before the screenshot (default 1)\n"
    "  --help              this text\n";

struct Args {
  std::string assets;
  std::string prefs;
  std::optional<uint64_t> seed;
  std::string scene;
  int mode = 1;
  int level = 1;
  std::string screenshot;
  long afterFrames = 1;
};

// Returns 0 to run, otherwise the exit status (help: 0 through `help`).
int ParseArgs(int argc, char** argv, Args& args, bool& help) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      help = true;
      return 0;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "facet: %s needs a value or is unknown\n%s", argv[i], kUsage);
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
      args.scene = value;
    } else if (opt == "--mode") {
      good = eng::ParseWhole(value, args.mode) && (args.mode == 0 || args.mode == 1 || args.mode == 10);
    } else if (opt == "--level") {
      good = eng::ParseWhole(value, args.level) && args.level >= 1;
    } else if (opt == "--screenshot") {
      args.screenshot = value;
    } else if (opt == "--after-frames") {
      good = eng::ParseWhole(value, args.afterFrames) && args.afterFrames >= 1;
    } else {
      std::fprintf(stderr, "facet: unknown option %s\n%s", argv[i - 1], kUsage);
      return 2;
    }
    if (!good) {
      std::fprintf(stderr, "facet: bad value for %s: %s\n%s", argv[i - 1], argv[i], kUsage);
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
  const std::string scene = !args.scene.empty() ? args.scene
                            : args.mode == 10   ? std::string("PlayScene1")
                                                : std::string(scenes::kFirstScene);

  eng::SceneRegistry registry;
  scenes::RegisterAll(registry);

  GameServices services;
  services.settings = std::make_unique<plat::SettingsStore>(prefs);
  services.ads = std::make_unique<plat::RecordingAdvertising>();
  services.url = std::make_unique<plat::DesktopUrlOpener>();
  services.audio = std::make_unique<SdlAudioOut>();

  SdlBackend::Options options;
  options.assetsDir = assets;
  SdlBackend backend(options);
  if (!backend.ok()) {
    std::fprintf(stderr, "facet: cannot open the game window: %s\n", backend.error().c_str());
    return 1;
  }

  eng::Engine engine(&registry, seed);
  engine.resources().SetRoot(assets);
  services.ProvideTo(engine);
  if (scene.starts_with("PlayScene")) PreparePlayState(engine, args.mode, args.level, *services.settings);
  if (!engine.Boot(scene)) return 1;  // the engine has logged why

  for (long frame = 1; !engine.input().quit; ++frame) {
    engine.Frame(backend);
    if (!args.screenshot.empty() && frame >= args.afterFrames) {
      if (!backend.SaveScreenshot(args.screenshot)) return 1;
      break;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  bool help = false;
  if (const int status = ParseArgs(argc, argv, args, help); status != 0) return status;
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const int status = Run(args);
  SDL_Quit();
  return status;
}
