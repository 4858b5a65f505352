// A play scene in a test: the real scene builder, the test services and a
// fixed 1/60 s step. Level text, when given, replaces the level file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/input.h"
#include "shell/game_services.h"

class JewelObj;
class CellObj;

// The engine of the play fixture made last and still alive, for the tests'
// small helpers that reach the scene's controllers.
eng::Engine& TestEngine();

class PlayFixture {
 public:
  struct Options {
    int mode = 1;          // 0 classic, 1 primary level, 10 secondary level
    int level = 1;
    uint64_t seed = 1;
    std::string levelText;  // when set: written as this level's file in a temporary assets folder
    std::string jewels;     // when set: jewel layout applied right after the deal (see board/jewel_layout.h)
    bool cardsSeen = true;  // a player who has seen every first-time card and caption
  };
  explicit PlayFixture(Options options);
  PlayFixture(const PlayFixture&) = delete;
  PlayFixture& operator=(const PlayFixture&) = delete;
  PlayFixture() : PlayFixture(Options{}) {}
  ~PlayFixture();

  eng::Engine& engine() { return *engine_; }
  GameServices& services() { return services_; }

  void Frames(int n);
  void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
  // Runs until play has begun (the start task's 1.5 s and the deal are done).
  void UntilPlaying();

  JewelObj* JewelAt(int x, int y) const;
  CellObj* CellAt(int x, int y) const;
  // The world point of a board cell's centre and its screen pixel.
  eng::Vec2 CellWorld(int x, int y) const;
  eng::Vec2 CellScreen(int x, int y) const;

  // Pointer input for the next frame.
  void Press(eng::Vec2 screen);
  void Move(eng::Vec2 screen);
  void Release(eng::Vec2 screen);
  void Back();

 private:
  std::unique_ptr<eng::SceneRegistry> registry_;
  GameServices services_;
  std::unique_ptr<eng::Engine> engine_;
  std::string tempAssets_;
  PlayFixture* outer_ = nullptr;  // the fixture that was current before this one
  eng::InputState input_;
};
