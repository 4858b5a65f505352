/*
 * Boots the game's real play scene for a test and steps it by hand at 60 frames a second. The
 * constructor prepares assets, services and play state, boots the scene and can lay out given
 * jewels; the destructor takes this down again. Input calls only fill in a pending input state,
 * which the next Frames() hands to the engine. Free helpers reach the newest living fixture's
 * engine through TestEngine().
 */
#include "play_fixture.h"

#include <gtest/gtest.h>

#include <cassert>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <utility>

#include "board/cell_obj.h"
#include "board/grib_manager.h"
#include "board/jewel_layout.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "board/player_info.h"
#include "engine/log.h"
#include "flow/tutorial.h"
#include "match/game_controller.h"
#include "scenes/play_layout.h"
#include "scenes/scenes.h"

namespace {
PlayFixture* current = nullptr;

std::string AssetsDir() {
  if (const char* env = std::getenv("FACET_ASSETS")) return env;
  return std::string(FACET_SOURCE_DIR) + "/assets";
}
}  // namespace

// The reference is good only as long as the current fixture lives.
eng::Engine& TestEngine() {
  assert(current && "TestEngine: no play fixture is alive");
  return current->engine();
}

PlayFixture::PlayFixture(Options options)
    : registry_(std::make_unique<eng::SceneRegistry>()), services_(GameServices::ForTests()) {
  scenes::RegisterAll(*registry_);
  engine_ = std::make_unique<eng::Engine>(registry_.get(), options.seed);
  engine_->log().SetEcho(false);
  // Remembers the fixture that was current, so that fixtures can be nested and the outer one comes
  // back when this one ends.
  outer_ = std::exchange(current, this);
  std::string root = AssetsDir();
  if (!options.levelText.empty()) {
    static int counter = 0;
    namespace fs = std::filesystem;
    // Process id and counter keep directories apart, both between test processes running at once
    // and between fixtures of one process.
    const fs::path dir = fs::temp_directory_path() /
                         ("facet-fixture-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(dir / "Maps");
    fs::create_directories(dir / "Maps1");
    const std::string folder = options.mode == 10 ? "Maps1" : "Maps";
    // Level 5 is written to Maps/5.txt in mode 1 and to Maps1/5.txt in mode 10; other modes use
    // Maps/classic.txt.
    const std::string name = (options.mode == 1 || options.mode == 10) ? std::to_string(options.level) : "classic";
    std::ofstream(dir / folder / (name + ".txt"), std::ios::binary) << options.levelText;
    tempAssets_ = dir.string();
    root = tempAssets_;
  }
  engine_->resources().SetRoot(root);
  if (options.cardsSeen) Tutorial::MarkEverythingSeen(*services_.settings);
  services_.ProvideTo(*engine_);
  PreparePlayState(*engine_, options.mode, options.level, *services_.settings);
  const bool booted = engine_->Boot(options.mode == 10 ? "PlayScene1" : "PlayScene");
  EXPECT_TRUE(booted) << "the play scene did not build";
  if (!options.jewels.empty()) {
    // Waits at most 600 frames, ten seconds of game time.
    for (int i = 0; i < 600 && !JewelLayoutReady(*engine_); ++i) Frames(1);
    std::string error;
    EXPECT_TRUE(ApplyJewelLayout(*engine_, options.jewels, error)) << error;
  }
}

PlayFixture::~PlayFixture() {
  if (current == this) current = outer_;
  // The engine goes before the temporary files under its asset root and before the registry it
  // points to.
  engine_.reset();
  if (!tempAssets_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(tempAssets_, ec);
  }
}

void PlayFixture::Frames(int n) {
  for (int i = 0; i < n; ++i) {
    engine_->Step(1.0 / 60.0, input_);
    // Press, release and back last a single frame, while pointerHeld and the position stay until
    // changed.
    input_.pointerPressed = input_.pointerReleased = input_.backPressed = false;
  }
}

void PlayFixture::UntilPlaying() {
  for (int i = 0; i < 600; ++i) {
    GameController* gc = GameController::action.find(*engine_);
    // PLAYING alone is not enough: NoSelect must also exist and be hidden.
    if (gc && gc->GameState == PLAYING && gc->NoSelect && !gc->NoSelect->activeSelf()) return;
    Frames(1);
  }
  ADD_FAILURE() << "play did not begin within 10 s";
}

JewelObj* PlayFixture::JewelAt(int x, int y) const {
  JewelSpawner* s = JewelSpawner::spawn.find(*engine_);
  // Null without a spawner, off the board, or where no jewel stands.
  return s && OnBoard(x, y) ? s->JewelGribScript[x][y].get() : nullptr;
}

CellObj* PlayFixture::CellAt(int x, int y) const {
  GribManager* g = GribManager::cell.find(*engine_);
  return g && OnBoard(x, y) ? g->GribCellObj[x][y].get() : nullptr;
}

eng::Vec2 PlayFixture::CellWorld(int x, int y) const {
  return {layout::kBoardOrigin.x + static_cast<float>(x), layout::kBoardOrigin.y + static_cast<float>(y)};
}

eng::Vec2 PlayFixture::CellScreen(int x, int y) const { return engine_->WorldToScreen(CellWorld(x, y)); }

void PlayFixture::Press(eng::Vec2 screen) {
  input_.pointerPressed = true;
  input_.pointerHeld = true;
  input_.pointerPosition = screen;
}

void PlayFixture::Move(eng::Vec2 screen) { input_.pointerPosition = screen; }

void PlayFixture::Release(eng::Vec2 screen) {
  input_.pointerReleased = true;
  input_.pointerHeld = false;
  input_.pointerPosition = screen;
}

void PlayFixture::Back() { input_.backPressed = true; }
