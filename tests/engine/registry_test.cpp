// The engine's two registries: scene values go with their scene, run values
// stay; instances read none once their entity goes; a required one that is
// missing stops the program with its name.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/instance.h"
#include "engine/registry.h"
#include "tests/wasm/skip.h"

namespace {

class Board : public eng::BehaviourOf<Board> {
 public:
  // The key holds no Board itself. The engine is passed on every call, which lets one static key
  // serve several engines.
  static constexpr eng::SceneInstance<Board> board{"Board.board"};
  void Awake() override { board.Register(engine(), this); }
};

// The first Music to wake in an engine registers itself and outlives scene loads; a later one
// finds it and leaves the slot alone.
class Music : public eng::BehaviourOf<Music> {
 public:
  static constexpr eng::RunInstance<Music> music{"Music.music"};
  // Only a tag, so it needs no definition. Nothing registers under it, which leaves second empty
  // even while music is set.
  struct Second;
  static constexpr eng::RunInstance<Music, Second> second{"Music.second"};
  void Awake() override {
    if (!music.find(engine())) {
      entity().DontDestroyOnLoad();
      music.Register(engine(), this);
    }
  }
};

struct Counter {
  int value = 0;
};

class Registries : public ::testing::Test {
 protected:
  // Engines take a pointer to scenes. As a fixture member it outlives the engines local to each
  // test body.
  Registries() {
    scenes.Add("A", [](eng::Engine& e) {
      e.Create("Board")->Add<Board>();
      e.Create("Music")->Add<Music>();
    });
    scenes.Add("B", [](eng::Engine& e) { e.Create("Empty"); });
  }
  eng::SceneRegistry scenes;
};

TEST_F(Registries, SceneValuesGoWithTheSceneRunValuesStay) {
  eng::Engine engine(&scenes);
  ASSERT_TRUE(engine.Boot("A"));
  // Neither registry was given a Counter beforehand: Get makes one on first use. The different
  // values, 3 and 5, show that the same type is stored separately in each.
  engine.sceneRegistry().Get<Counter>().value = 3;
  engine.runRegistry().Get<Counter>().value = 5;
  Board* board = Board::board.find(engine);
  Music* music = Music::music.find(engine);
  ASSERT_NE(board, nullptr);
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(&Board::board(engine), board);
  EXPECT_EQ(Music::second.find(engine), nullptr) << "a tag makes a slot of its own";

  engine.LoadScene("B");
  // The scene change is checked only after a step, not straight after LoadScene.
  engine.Step(1.0 / 60, {});
  // Find is needed here, since Get would create a new Counter and hide whether the old one went.
  // In the run registry a fresh Counter would read 0, so 5 proves the value was kept.
  EXPECT_EQ(engine.sceneRegistry().Find<Counter>(), nullptr);
  EXPECT_EQ(Board::board.find(engine), nullptr);
  EXPECT_EQ(engine.runRegistry().Get<Counter>().value, 5);
  const eng::Engine& reader = engine;
  static_assert(std::is_same_v<decltype(reader.runRegistry().Find<Counter>()), const Counter*>,
                "a const registry hands out values read only");
  ASSERT_NE(reader.runRegistry().Find<Counter>(), nullptr);
  EXPECT_EQ(reader.runRegistry().Find<Counter>()->value, 5);
  EXPECT_EQ(Music::music.find(engine), music) << "the persistent controller survives";

  engine.Destroy(&music->entity());
  EXPECT_EQ(Music::music.find(engine), nullptr) << "a destroyed controller reads none at once";
}

TEST_F(Registries, TwoEnginesKeepTheirOwnValues) {
  eng::Engine a(&scenes), b(&scenes);
  ASSERT_TRUE(a.Boot("A"));
  ASSERT_TRUE(b.Boot("A"));
  // Both engines are written before either is read; with shared storage, a would read back 2.
  a.runRegistry().Get<Counter>().value = 1;
  b.runRegistry().Get<Counter>().value = 2;
  EXPECT_EQ(a.runRegistry().Get<Counter>().value, 1);
  EXPECT_NE(Board::board.find(a), Board::board.find(b));
  EXPECT_EQ(&Board::board.find(a)->engine(), &a);
}

TEST_F(Registries, ARequiredInstanceThatIsMissingStopsWithItsName) {
  eng::Engine engine(&scenes);
  ASSERT_TRUE(engine.Boot("B"));
  // Scene B creates no Board, so find returns null, while the call form used below treats the same
  // absence as fatal.
  EXPECT_EQ(Board::board.find(engine), nullptr);
#if GTEST_HAS_DEATH_TEST
  EXPECT_DEATH(Board::board(engine), "Board.board is required");
#else
  FACET_SKIP_WITHOUT_DEATH_TESTS();
#endif
}

}  // namespace
