// facet: the game in an SDL window.
#define SDL_MAIN_HANDLED  // plain main on every platform
#include <SDL.h>
#include <malloc.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backends/sdl/raster_disk_cache.h"
#include "backends/sdl/sdl_audio.h"
#include "backends/sdl/sdl_backend.h"
#include "engine/command_line.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "engine/scene_registry.h"
#include "platform/advertising.h"
#include "platform/background_audio_out.h"
#include "platform/data_folder.h"
#include "platform/settings_store.h"
#include "platform/url_opener.h"
#include "scenes/boot_options.h"
#include "scenes/boot_scene.h"
#include "scenes/scenes.h"
#include "shell/game_services.h"

namespace {

// Pictures are rasterised into blocks of tens to hundreds of kilobytes (a
// jewel at 1080x1920 is 94 KB) that live briefly (the loader's surface, the
// rasteriser's buffers) or until evicted.
// A fixed threshold keeps every such block mapped on its own, so freeing it
// gives the memory back; glibc would otherwise raise the threshold after the
// first free and keep later blocks in its heap for good.
constexpr int kOwnMappingBytes = 64 * 1024;

// Freed rasters leave holes in the heap that glibc keeps mapped; once the
// heap holds this much free memory, a pause in the frames gives it back.
constexpr size_t kTrimFreeBytes = 1024 * 1024;
// The look ahead's threads would each keep an arena of their own (several
// MiB of freed rasteriser buffers apiece); two are enough for the few
// threads left after start-up.
constexpr int kArenas = 2;

// Gives the heap's free pages back when enough of it is free; mallinfo2
// only sums the free lists, so checking costs a few microseconds.
void TrimHeapIfWorthIt() {
  if (mallinfo2().fordblks >= kTrimFreeBytes) malloc_trim(0);
}

constexpr const char* kExitStatus =
    "exit status: 0 done, 1 the game could not start, 2 bad usage (a level that does not exist)\n";

struct Args {
  std::string program;
  std::string assets;
  std::string prefs;
  std::optional<uint64_t> seed;
  scenes::BootOptions boot;
  std::string screenshot;
  long afterFrames = 1;
  bool frameStats = false;
  int windowW = 480, windowH = 800;
};

// "WxH" in points, each side from 64 to 8192; a phone's size on a desktop
// (the measuring scripts open the window at 1080x1920).
eng::CommandOption WindowOption(int& w, int& h) {
  return {.name = "--window",
          .value = "WxH",
          .help = "the window's size in points (default: " + std::to_string(w) + "x" + std::to_string(h) + ")",
          .expects = "a size such as 1080x1920, each side from 64 to 8192",
          .take = [&w, &h](std::string_view text) {
            const size_t x = text.find('x');
            if (x == std::string_view::npos) return false;
            int pw = 0, ph = 0;
            if (!eng::ParseWhole(text.substr(0, x), pw) || !eng::ParseWhole(text.substr(x + 1), ph)) return false;
            if (pw < 64 || ph < 64 || pw > 8192 || ph > 8192) return false;
            w = pw;
            h = ph;
            return true;
          }};
}

// Fills `args` and returns nothing to run, otherwise the exit status.
std::optional<int> ParseArgs(int argc, char** argv, Args& args) {
  args.program = eng::ProgramName(argc > 0 ? argv[0] : nullptr, "facet");
  eng::CommandLine line(args.program, std::string(scenes::GameVersion()));
  line.SetFooter(kExitStatus);
  line.Add({
      scenes::AssetsOption(args.assets, scenes::kInstalledAssetsDefault),
      scenes::PrefsOption(args.prefs, "a file in the user's data folder"),
      scenes::SeedOption(args.seed, "from the clock"),
      scenes::SceneOption(args.boot.scene,
                          "first scene (default: the start-up scene, or a play scene\n"
                          "when --mode or --level is given)"),
      scenes::ModeOption(args.boot),
      scenes::LevelOption(args.boot),
      eng::TextOption("--screenshot", "FILE", "save a PNG of the screen after --after-frames frames and quit",
                      args.screenshot),
      eng::WholeOption<long>("--after-frames", "N",
                             "frames before the screenshot (default: " + std::to_string(args.afterFrames) + ")",
                             args.afterFrames, 1),
      eng::FlagOption("--frame-stats", "log once a second how many frames were stepped and drawn", args.frameStats),
      WindowOption(args.windowW, args.windowH),
  });
  return line.Read(argc, argv);
}

// With no window system to answer, SDL falls back to drivers that show
// nothing; a game running there would look like a hang. They serve only when
// asked for by name (tests and tools set SDL_VIDEODRIVER).
std::string InvisibleWindowProblem() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return {};
  const std::string_view name(driver);
  if (name != "offscreen" && name != "dummy") return {};
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && *asked) return {};
  return "no display to show the game on (DISPLAY and WAYLAND_DISPLAY are unset or unreachable; "
         "SDL_VIDEODRIVER=offscreen runs it without a window)";
}

// Without a session bus, libdbus forks dbus-launch to start one each time
// SDL connects (its audio and its video start: about 6 ms before the first
// picture), for nothing the game needs (screen-saver inhibition, input
// methods). A session that has one names it, or has it in the runtime folder.
void SkipBusAutolaunch() {
  if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); bus && *bus) return;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
    struct stat st {};
    if (::stat((std::string(run) + "/bus").c_str(), &st) == 0) return;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

int Run(const Args& args) {
  const plat::DataFolder data = plat::FindDataFolder(plat::OwnDataPlaces(args.assets));
  if (data.dir.empty()) {
    std::fprintf(stderr, "%s: %s\n", args.program.c_str(), data.error.c_str());
    return 1;
  }
  const std::string& assets = data.dir;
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
  // Then what every start needs: without it the window would stay blank or text-less.
  if (!data.ok()) {
    std::fprintf(stderr, "%s: %s\n", args.program.c_str(), data.error.c_str());
    return 1;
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
  options.fontFile = data.font;
  options.frameStats = args.frameStats;
  options.deferWindow = true;
  options.rasterCacheDir = DefaultRasterCacheDir();
  options.rasterCacheBuild = std::string(scenes::GameVersion());
  options.width = args.windowW;
  options.height = args.windowH;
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
  // What the start-up and the first frame set (a first run's progress, the
  // scene's own marks) goes to disk in one write, not one for each key, and
  // once that frame is shown: a start stopped before it makes them again.
  std::optional<plat::SettingsStore::Batch> once(std::in_place, *services.settings);
  if (plan.playState) PreparePlayState(engine, plan.mode, plan.level, *services.settings);
  if (!engine.Boot(plan.scene)) return 1;  // the engine has logged why
  {
    // The first frame's pictures are rasterised (or read from the disk
    // cache) while the window system starts up and the window opens.
    eng::DrawList first;
    const SdlBackend::Viewport v = backend.viewport();
    engine.PreviewDrawList(first, v.w, v.h);
    backend.LookAhead(first);
  }
  if (!backend.OpenWindow()) {
    std::fprintf(stderr, "%s: cannot open the game window: %s\n", args.program.c_str(), backend.error().c_str());
    return 1;
  }
  if (const std::string problem = InvisibleWindowProblem(); !problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", args.program.c_str(), problem.c_str());
    return 1;
  }

  // The settings store writes each change through at once, so stopping
  // after any whole frame leaves nothing half-written.
  for (long frame = 1; !engine.quitRequested(); ++frame) {
    engine.Frame(backend);
    // The sounds are made, and the settings written, once the first picture is up.
    if (frame == 1) {
      once.reset();
      sounds.Start();
    }
    if (backend.TakeHeapSettled()) TrimHeapIfWorthIt();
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
  mallopt(M_ARENA_MAX, kArenas);
  Args args;
  if (const std::optional<int> status = ParseArgs(argc, argv, args)) return *status;
  SkipBusAutolaunch();  // before SDL starts, while this is the only thread
  const int status = Run(args);
  SDL_Quit();
  return status;
}
