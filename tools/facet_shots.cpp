// facet-shots: renders the README's screenshots without a display.
//
// Each shot is a headless run that plays real moves (the move finder picks
// them, the scripted input path makes the swap), then draws the last frame
// through the SDL backend into a memory surface and saves it as a PNG. The
// win and lose shots end the game the way the clock and the star would, by
// running the timer down or calling the win, so they need no long play.
//
// With --scene, one shot of any scene instead: booted by name (the
// persistent controllers first, as in facet-sim), an optional input script
// played, the last frame saved to --shot.
//
//   facet-shots --out docs/shots [--assets DIR] [--width 480 --height 800]
//   facet-shots --scene HomeScene --shot docs/shots/home.png [--script FILE]
//               [--until 2] [--prefs FILE] [--seed N]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "backends/headless/game_hooks.h"
#include "backends/headless/runner.h"
#include "backends/sdl/sdl_backend.h"
#include "backends/sdl/stage_area.h"
#include "engine/command_line.h"
#include "engine/log.h"
#include "platform/data_folder.h"
#include "flow/timer.h"
#include "match/game_controller.h"
#include "scenes/boot_options.h"
#include "scenes/boot_scene.h"
#include "scenes/scenes.h"

namespace {

struct Shot {
  const char* file;
  int mode;
  int level;
  uint64_t seed;
  int moves;  // swaps played before the picture
  enum class End { Playing, Falling, Star, LowTime, Win, Lose } end;
};

constexpr Shot kShots[] = {
    {"world1-level8.png", 1, 8, 11, 6, Shot::End::Playing},
    {"world2-level5.png", 10, 5, 5, 6, Shot::End::Playing},
    {"classic.png", 0, 1, 3, 8, Shot::End::Playing},
    {"cascade.png", 1, 8, 11, 2, Shot::End::Falling},
    {"goal-star.png", 1, 1, 4, 40, Shot::End::Star},
    {"low-time.png", 10, 4, 6, 4, Shot::End::LowTime},
    {"win.png", 1, 3, 7, 5, Shot::End::Win},
    {"lose.png", 10, 2, 9, 4, Shot::End::Lose},
};

// After the swap (0.2 s), the clear (0.5 s) and part of the fall.
constexpr double kFallingAt = 0.95;

double Now(HeadlessRunner& run) { return HeadlessBackend::FrameStart(run.backend().frameIndex()); }

// The height a picture of this shape shows the world over, in the 800-pixel
// screen's pixels: a tall phone's picture shows more of it, up and down.
int WorldHeight(int width, int height) {
  const stage::DrawArea area = stage::StageArea(width, height);
  return area.playH > 0 ? area.h * HeadlessBackend::kScreenHeight / area.playH : 0;
}

bool Save(HeadlessRunner& run, const plat::DataFolder& data, const std::string& path, int width, int height) {
  SdlBackend::Options so;
  so.assetsDir = data.dir;
  so.fontFile = data.font;
  so.offscreenSurface = true;
  so.width = width;
  so.height = height;
  SdlBackend sdl(so);
  if (!sdl.ok()) {
    std::fprintf(stderr, "facet-shots: no renderer: %s\n", sdl.error().c_str());
    return false;
  }
  sdl.Render(run.backend().lastDrawList(), true);
  if (!sdl.SaveScreenshot(path)) return false;
  std::printf("%s\n", path.c_str());
  return true;
}

struct SceneShot {
  std::string scene;
  std::string script;  // a file; empty for none
  std::string jewels;  // a jewel layout file (docs/jewel-layout.md); empty for none
  std::string prefs;
  uint64_t seed = 1;
  double until = 2;
  std::string shot;
};

// Exit status: 0 saved, 1 the scene or the picture failed, 2 bad input.
int TakeScene(const SceneShot& s, const plat::DataFolder& data, int width, int height) {
  std::string script;
  if (!s.script.empty()) {
    std::ifstream in(s.script, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "facet-shots: cannot read the script %s\n", s.script.c_str());
      return 2;
    }
    script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  eng::SceneRegistry registry;
  scenes::RegisterAll(registry);
  scenes::BootOptions boot;
  boot.scene = s.scene;
  const scenes::BootPlan plan = scenes::PlanBoot(registry, boot);
  HeadlessRunner::Options o;
  o.worldHeight = WorldHeight(width, height);
  o.assetsDir = data.dir;
  o.prefsFile = s.prefs;
  o.cardsSeen = false;  // as facet-sim: a fresh store is a new player's
  o.seed = s.seed;
  o.scene = plan.scene;
  o.mode = plan.playState ? plan.mode : -1;
  o.level = plan.level;
  o.logEcho = true;  // the scene's own complaints help here
  UseGameHooks(o);
  HeadlessRunner run(o);
  run.backend().KeepDrawLists(true);  // the last frame is drawn below
  if (!run.Boot()) return 1;  // the engine has logged why
  std::string error;
  if (!run.LoadScript(script, error)) {
    std::fprintf(stderr, "facet-shots: %s: %s\n", s.script.c_str(), error.c_str());
    return 2;
  }
  if (!s.jewels.empty()) {
    std::ifstream in(s.jewels, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "facet-shots: cannot read the jewel layout %s\n", s.jewels.c_str());
      return 2;
    }
    run.SetJewelLayout(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  run.RunUntil(s.until);
  if (run.jewelLayoutState() == HeadlessRunner::LayoutState::Refused) {
    std::fprintf(stderr, "facet-shots: %s: %s\n", s.jewels.c_str(), run.jewelLayoutError().c_str());
    return 2;
  }
  if (!run.scriptError().empty()) {
    std::fprintf(stderr, "facet-shots: %s: %s\n", s.script.c_str(), run.scriptError().c_str());
    return 2;
  }
  return Save(run, data, s.shot, width, height) ? 0 : 1;
}

bool Take(const Shot& shot, const plat::DataFolder& data, const std::filesystem::path& out, int width,
          int height) {
  HeadlessRunner::Options o;
  o.worldHeight = WorldHeight(width, height);
  o.assetsDir = data.dir;
  o.seed = shot.seed;
  o.scene = shot.mode == 10 ? "PlayScene1" : "PlayScene";
  o.mode = shot.mode;
  o.level = shot.level;
  o.logEcho = false;
  UseGameHooks(o);
  HeadlessRunner run(o);
  run.backend().KeepDrawLists(true);  // the last frame is drawn below
  if (!run.Boot()) return false;
  run.RunUntil(2.5);  // dealt, shown, playing

  // Moves 1.6 s apart: long enough for the lines, falls and cascades to settle.
  const GameController& gc = GameController::action(run.engine());
  for (int played = 0; played < shot.moves;) {
    // The star shot plays on until the star is on the board.
    if (shot.end == Shot::End::Star && gc.isStar) break;
    if (gc.GameState == PLAYING && QueueFinderMove(run)) ++played;
    run.RunUntil(Now(run) + 1.6);
  }
  switch (shot.end) {
    case Shot::End::Playing:
      run.RunUntil(Now(run) + 0.4);
      break;
    case Shot::End::Falling:  // one more move, caught while the refill jewels come in at the top
      QueueFinderMove(run);
      run.RunUntil(Now(run) + kFallingAt);
      break;
    case Shot::End::Star:  // the star has flown in and shows
      run.RunUntil(Now(run) + 2.0);
      break;
    case Shot::End::LowTime:  // 7.5 s left: the warning's pulse at its height
      Timer::timer(run.engine()).GameTime = 8.0f;
      run.RunUntil(Now(run) + 0.5);
      break;
    case Shot::End::Lose:
      Timer::timer(run.engine()).GameTime = 0.5f;
      run.RunUntil(Now(run) + 2.0);  // the clock runs out, the lose screen comes 0.75 s later
      break;
    case Shot::End::Win:
      Timer::timer(run.engine()).GameTime = 130;  // a win with a good part of the clock left
      Timer::timer(run.engine()).Win();
      run.RunUntil(Now(run) + 4.0);  // the stars come in one by one
      break;
  }

  return Save(run, data, (out / shot.file).string(), width, height);
}

// A picture's side: a phone's screen fits many times over, memory for it does not run out.
constexpr int kMaxSide = 8192;
// A scene shot waits for its moment, never for long.
constexpr double kMaxSceneSeconds = 60 * 60;

}  // namespace

int main(int argc, char** argv) {
  std::string assets;
  std::string outDir = "docs/shots";
  int width = 480, height = 800;
  SceneShot one;
  eng::CommandLine line("facet-shots", std::string(scenes::GameVersion()));
  line.SetSynopsis({"[--out DIR] [--assets DIR] [--width N] [--height N]", "--scene NAME --shot FILE [options]"});
  line.Add({
      eng::TextOption("--out", "DIR", "folder for the README's shots (default: " + outDir + ")", outDir),
      scenes::AssetsOption(assets, scenes::kInstalledAssetsDefault),
      eng::WholeOption<int>("--width", "N", "picture width (default: " + std::to_string(width) + ")", width, 1, kMaxSide),
      eng::WholeOption<int>("--height", "N", "picture height (default: " + std::to_string(height) + ")", height, 1,
                            kMaxSide),
      scenes::SceneOption(one.scene, "one shot of this scene instead, booted by name (with --shot)"),
      eng::TextOption("--shot", "FILE", "the scene's PNG", one.shot, true),
      scenes::ScriptOption(one.script),
      scenes::JewelsOption(one.jewels),
      scenes::UntilOption(one.until, kMaxSceneSeconds),
      scenes::PrefsOption(one.prefs, "a fresh store in memory"),
      scenes::SeedOption(one.seed),
  });
  if (const std::optional<int> status = line.Read(argc, argv)) return *status;
  const plat::DataFolder data = plat::FindDataFolder(plat::OwnDataPlaces(assets));
  if (!data.ok()) {
    std::fprintf(stderr, "facet-shots: %s\n", data.error.c_str());
    return 1;
  }
  const std::filesystem::path out = outDir;
  if (!one.scene.empty() || !one.shot.empty()) {
    if (one.scene.empty() || one.shot.empty()) {
      std::fprintf(stderr, "facet-shots: --scene and --shot go together\n%s", line.Usage().c_str());
      return eng::kUsageStatus;
    }
    return TakeScene(one, data, width, height);
  }
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "facet-shots: cannot make %s: %s\n", out.string().c_str(), ec.message().c_str());
    return 1;
  }
  for (const Shot& shot : kShots)
    if (!Take(shot, data, out, width, height)) {
      std::fprintf(stderr, "facet-shots: %s failed\n", shot.file);
      return 1;
    }
  return 0;
}
