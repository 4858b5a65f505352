/*
 * Owns one engine with its services and a scripted backend, and steps them by hand. The
 * constructor wires the parts together, Boot builds the scene, and Frames and RunUntil then call
 * Step, which offers a waiting jewel layout to its hook before it runs the engine's frame. Both
 * loops ask stopped() before each step, so a quit request or a script error ends them early.
 */
#include "backends/headless/runner.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "backends/headless/dump.h"
#include "engine/log.h"
#include "flow/tutorial.h"
#include "scenes/scenes.h"

std::string DefaultAssetsDir() {
  // A variable that is set but empty counts as not set.
  if (const char* env = std::getenv("FACET_ASSETS"); env && *env) return env;
  return std::string(FACET_SOURCE_DIR) + "/assets";
}

HeadlessRunner::HeadlessRunner(Options options) : options_(std::move(options)) {
  if (options_.registerScenes)
    options_.registerScenes(registry_);
  else
    scenes::RegisterAll(registry_);
  // Made before the settings store, which is given this engine's log.
  engine_ = std::make_unique<eng::Engine>(&registry_, options_.seed);
  engine_->log().SetEcho(options_.logEcho);
  services_ = GameServices::ForTests();
  if (!options_.prefsFile.empty()) services_.settings = std::make_unique<plat::SettingsStore>(options_.prefsFile, &engine_->log());
  if (options_.cardsSeen) Tutorial::MarkEverythingSeen(*services_.settings);
  engine_->resources().SetRoot(options_.assetsDir.empty() ? DefaultAssetsDir() : options_.assetsDir);
  // Follows the possible swap of the settings store above, so that the engine is not given the one
  // that was replaced.
  services_.ProvideTo(*engine_);
  backend_ = std::make_unique<HeadlessBackend>(engine_.get());
  backend_->SetWorldHeight(options_.worldHeight);
  backend_->SetBoardToWorld(options_.boardToWorld);
  if (options_.checkDrawLists) {
    backend_->BuildDrawLists(true);
    engine_->SetPatchClipFrames(true);
    engine_->SetCheckPatchedFrames(true);
  }
}

// The engine goes first: its behaviours may still reach the services.
HeadlessRunner::~HeadlessRunner() {
  // The backend holds a plain pointer to the engine, so it is dropped before it.
  backend_.reset();
  engine_.reset();
}

bool HeadlessRunner::Boot() {
  assert(!booted_ && "HeadlessRunner: Boot runs once");
  if (options_.mode >= 0) PreparePlayState(*engine_, options_.mode, options_.level, *services_.settings);
  booted_ = engine_->Boot(options_.scene);
  return booted_;
}

void HeadlessRunner::Step() {
  assert(booted_ && "HeadlessRunner: frames run only after a successful Boot");
  TryJewelLayout();
  engine_->Frame(*backend_);
}

bool HeadlessRunner::stopped() const { return engine_->quitRequested() || !backend_->scriptError().empty(); }

void HeadlessRunner::Frames(int n) {
  for (int i = 0; i < n && !stopped(); ++i) Step();
}

void HeadlessRunner::RunUntil(double seconds) {
  // The limit counts from boot, not from this call: RunUntil(5) stops at 300 frames, and a second
  // RunUntil(5) runs none.
  const uint64_t end = HeadlessBackend::FramesIn(seconds);
  while (backend_->frameIndex() < end && !stopped()) Step();
}

bool HeadlessRunner::LoadScript(std::string_view text, std::string& error) {
  std::vector<ScriptEvent> events;
  // Without a board conversion tap and swap are refused here. One bad line fails the whole script,
  // and nothing is queued.
  if (!ParseScript(text, events, error, static_cast<bool>(options_.boardToWorld))) return false;
  for (const ScriptEvent& ev : events) backend_->Queue(ev);
  return true;
}

void HeadlessRunner::SetJewelLayout(std::string text) {
  layout_ = std::move(text);
  // Starts over even after an earlier layout was applied or refused; the hook is first asked in
  // the next Step.
  layoutState_ = LayoutState::Pending;
  layoutError_.clear();
}

void HeadlessRunner::TryJewelLayout() {
  if (layoutState_ != LayoutState::Pending) return;
  if (!options_.jewelLayout) {
    layoutState_ = LayoutState::Refused;
    layoutError_ = "jewel layouts are not available in this build";
    engine_->log().Line(layoutError_);
    return;
  }
  std::string error;
  const bool applied = options_.jewelLayout(*engine_, layout_, error);
  // Announced before the result is looked at, so that it covers every outcome of the hook.
  engine_->NoteShownChange();  // the hook writes jewels between frames
  if (applied) {
    layoutState_ = LayoutState::Applied;
    return;
  }
  if (error.empty()) return;  // no board yet: ask again next frame
  layoutState_ = LayoutState::Refused;
  layoutError_ = "jewel layout refused: " + error;
  engine_->log().Line(layoutError_);
}

std::string HeadlessRunner::Dump() const { return DumpJson(*engine_, services_.settings.get(), ads()); }

// A dynamic_cast of a null pointer gives null as well, so services without advertising need no
// check of their own.
const plat::RecordingAdvertising* HeadlessRunner::ads() const {
  return dynamic_cast<const plat::RecordingAdvertising*>(services_.ads.get());
}

plat::RecordingAdvertising* HeadlessRunner::ads() {
  return dynamic_cast<plat::RecordingAdvertising*>(services_.ads.get());
}
