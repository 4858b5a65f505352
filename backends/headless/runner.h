// One headless run of the game: scenes, services, engine and the scripted
// backend, stepped at a fixed 1/60 s. The same options and script always
// give the same dump. This is what facet-sim and the scenario tests drive.
//
//   HeadlessRunner run({.scene = "PlayScene", .mode = 1, .level = 3});
//   if (!run.Boot()) return;
//   run.LoadScript("2 swap 3 4 3 5\n", error);
//   run.RunUntil(5);
//   std::string json = run.Dump();
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "backends/headless/headless_backend.h"
#include "backends/headless/script.h"
#include "engine/engine.h"
#include "engine/scene_registry.h"
#include "platform/advertising.h"
#include "platform/settings_store.h"
#include "shell/game_services.h"

// Lays a jewel layout (docs/jewel-layout.md) over the board. Returns true
// once applied; false with an empty `error` while it cannot be applied yet
// (no board dealt), so it is asked again before the next frame; false with an
// error when the layout is refused.
using JewelLayoutHook = std::function<bool(eng::Engine&, const std::string& text, std::string& error)>;

// $FACET_ASSETS when set, else the source tree's assets folder.
std::string DefaultAssetsDir();

class HeadlessRunner {
 public:
  struct Options {
    std::string assetsDir;  // empty: DefaultAssetsDir()
    std::string prefsFile;  // empty: a fresh store in memory
    uint64_t seed = 1;
    std::string scene = "PlayScene";
    int mode = -1;  // -1 leaves the play state alone; else 0, 1 or 10
    int level = 1;
    // Fills the scene registry; empty means the game's scenes. Tests that
    // must not depend on the game pass their own.
    std::function<void(eng::SceneRegistry&)> registerScenes;
    // The game's board conversion and layouts (UseGameHooks); empty means
    // no board commands and no layouts.
    BoardToWorld boardToWorld;
    JewelLayoutHook jewelLayout;
    bool logEcho = true;  // log lines also go to stderr as they happen
    // The store starts with every first-time card and caption marked seen
    // (Tutorial::MarkEverythingSeen), so that tests, the bot and the
    // benchmarks play as a player who knows the game; facet-sim and
    // facet-shots' scene shots clear it, so a fresh store is a new player's.
    bool cardsSeen = true;
    // The pixels up and down the world is drawn over, for a picture of a
    // window taller than the 480 x 800 screen (facet-shots); 0: the screen's.
    int worldHeight = 0;
    // The frames build their draw lists (every one in which a clip plays),
    // patching the frames in which only clips move and checking each patched
    // list against a whole walk: a
    // change that did not announce itself stops the run naming the item
    // (engine/draw_list_builder.h). Code that changes what is drawn between
    // frames says so: engine().NoteShownChange(). Costs a draw list a frame,
    // so on only in builds without NDEBUG. The dump does not depend on it.
#ifdef NDEBUG
    bool checkDrawLists = false;
#else
    bool checkDrawLists = true;
#endif
  };

  enum class LayoutState : uint8_t { None, Pending, Applied, Refused };

  // Its engine has a log of its own, so a dump shows only this run's lines.
  explicit HeadlessRunner(Options options);
  ~HeadlessRunner();
  HeadlessRunner(const HeadlessRunner&) = delete;
  HeadlessRunner& operator=(const HeadlessRunner&) = delete;

  // Prepares the play state (when mode >= 0) and builds the scene (after the
  // registry's boot prelude); false, with a log line, when there is no such
  // scene.
  bool Boot();
  // Both stop early, before a frame, once the run has stopped.
  void Frames(int n);
  // Runs every frame that starts before `seconds` (unscaled, since boot).
  void RunUntil(double seconds);
  // The game asked to quit, or the script met an error (scriptError()); no
  // frame runs after that.
  bool stopped() const;
  const std::string& scriptError() const { return backend_->scriptError(); }

  void Queue(const ScriptEvent& event) { backend_->Queue(event); }
  bool LoadScript(std::string_view text, std::string& error);
  // Handed to Options::jewelLayout before each following frame until it applies
  // or refuses; a refusal is logged and kept in jewelLayoutError().
  void SetJewelLayout(std::string text);
  LayoutState jewelLayoutState() const { return layoutState_; }
  const std::string& jewelLayoutError() const { return layoutError_; }

  std::string Dump() const;

  eng::Engine& engine() { return *engine_; }
  const eng::Engine& engine() const { return *engine_; }
  HeadlessBackend& backend() { return *backend_; }
  plat::SettingsStore& settings() { return *services_.settings; }
  // The recording advertising of the run (null if the services hold another).
  const plat::RecordingAdvertising* ads() const;
  plat::RecordingAdvertising* ads();
  GameServices& services() { return services_; }

 private:
  void Step();
  void TryJewelLayout();

  Options options_;
  eng::SceneRegistry registry_;
  GameServices services_;
  std::unique_ptr<eng::Engine> engine_;
  std::unique_ptr<HeadlessBackend> backend_;
  bool booted_ = false;
  std::string layout_;
  LayoutState layoutState_ = LayoutState::None;
  std::string layoutError_;
};
