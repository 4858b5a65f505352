// The runner as an app: clicks by name path, drags, the wheel, window
// events, quitting, and the boot prelude.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/headless/runner.h"
#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/scene_registry.h"
#include "engine/ui.h"
#include "flow/timer.h"
#include "json_value.h"
#include "match/game_controller.h"

namespace {

using scenario_test::Json;
using scenario_test::JsonReader;

// Where a run's scene reports to, kept in its engine's run registry: what
// each frame saw (seen[k] is frame k's input) and the buttons clicked.
struct Recorders {
  std::vector<eng::InputState>* seen = nullptr;
  std::vector<std::string>* clicks = nullptr;
};

class InputLog : public eng::BehaviourOf<InputLog> {
 public:
  void Update() override {
    if (const Recorders* r = engine().runRegistry().Find<Recorders>(); r && r->seen)
      r->seen->push_back(engine().input());
  }
};

// Quits on the back key, and asks for another scene in the same frame.
class Quitter : public eng::BehaviourOf<Quitter> {
 public:
  void Update() override {
    if (!engine().input().backPressed) return;
    engine().LoadScene("Buttons");
    engine().Quit();
  }
};

eng::Entity* Button(eng::Engine& e, const char* name, eng::Entity* parent, eng::Vec2 offset, bool counts = true) {
  eng::Entity* b = e.Create(name, parent);
  b->Add<eng::UIRect>(eng::Vec2{0.5f, 0.5f}, offset, eng::Vec2{100, 60});
  auto* button = b->Add<eng::UIButton>();
  std::vector<std::string>* clicks = e.runRegistry().Get<Recorders>().clicks;
  if (counts) button->onClick = [name, clicks] { clicks->push_back(name); };
  return b;
}

// A 480 by 800 canvas (one canvas unit per screen pixel) and a camera with
// 100 screen pixels per world unit.
void BuildButtons(eng::Engine& e) {
  eng::Entity* cam = e.Create("Main Camera");
  cam->Add<eng::Camera>()->orthographicSize = 4;
  cam->localPosition = {0, 0, -10};
  e.Create("Input")->Add<InputLog>();
  e.Create("Quitter")->Add<Quitter>();
  eng::Entity* canvas = e.Create("Canvas");
  canvas->Add<eng::UIRect>(eng::Vec2{0.5f, 0.5f}, eng::Vec2{}, eng::Vec2{480, 800});
  eng::Entity* home = e.Create("Home", canvas);
  home->Add<eng::UIRect>(eng::Vec2{0.5f, 0.5f}, eng::Vec2{}, eng::Vec2{480, 800});
  Button(e, "Play", home, {0, -200});
  Button(e, "Hidden", home, {0, 0})->SetActive(false);
  Button(e, "Covered", home, {0, 200});
  Button(e, "Blocker", home, {0, 200}, false);  // made later: on top
  Button(e, "Far", home, {1000, 0});
  Button(e, "Twin", home, {-150, 0});
  Button(e, "Twin", home, {150, 0});
  eng::Entity* crate = e.Create("Crate");
  crate->localPosition = {1, 1, 0};
  crate->Add<eng::BoxCollider2D>();
}

class AppInput : public ::testing::Test {
 protected:
  HeadlessRunner::Options Options() {
    HeadlessRunner::Options o;
    o.scene = "Buttons";
    o.logEcho = false;
    o.registerScenes = [this](eng::SceneRegistry& r) {
      r.Add("Buttons", [this](eng::Engine& e) {
        e.runRegistry().Get<Recorders>() = {&seen, &clicks};
        BuildButtons(e);
      });
      r.Add("Other", [](eng::Engine& e) { e.Create("Other"); });
      if (prelude) r.SetBootPrelude(prelude);
    };
    return o;
  }
  // Runs a script on the button scene until `seconds`.
  void Run(const std::string& script, double seconds) {
    run = std::make_unique<HeadlessRunner>(Options());
    ASSERT_TRUE(run->Boot());
    std::string error;
    ASSERT_TRUE(run->LoadScript(script, error)) << error;
    run->RunUntil(seconds);
  }

  std::vector<eng::InputState> seen;
  std::vector<std::string> clicks;
  eng::SceneRegistry::Builder prelude;
  std::unique_ptr<HeadlessRunner> run;
};

TEST_F(AppInput, ClickPressesAtTheCentreAndReleasesOnTheNextFrame) {
  Run("0.5 click Canvas/Home/Play\n1 click Crate\n", 1.5);
  EXPECT_EQ(clicks, std::vector<std::string>{"Play"});
  ASSERT_EQ(seen.size(), 90u);
  EXPECT_FALSE(seen[29].pointerPressed);
  EXPECT_TRUE(seen[30].pointerPressed);
  EXPECT_EQ(seen[30].pointerPosition, eng::Vec2(240, 200));
  EXPECT_TRUE(seen[31].pointerReleased);
  EXPECT_EQ(seen[31].pointerPosition, eng::Vec2(240, 200));
  // A world entity: its position through the camera.
  EXPECT_TRUE(seen[60].pointerPressed);
  EXPECT_EQ(seen[60].pointerPosition, eng::Vec2(340, 300));
  EXPECT_TRUE(seen[61].pointerReleased);
  EXPECT_TRUE(run->scriptError().empty());
}

TEST_F(AppInput, HiddenCoveredAndOffScreenButtonsAreNotClicked) {
  Run("0.5 click Canvas/Home/Hidden\n"
      "0.6 click Canvas/Home/Covered\n"
      "0.7 click Canvas/Home/Far\n"
      "0.8 click Canvas/Home/Play\n",
      1);
  EXPECT_EQ(clicks, std::vector<std::string>{"Play"});  // the run went on past the three
  EXPECT_TRUE(seen[30].pointerPressed);  // the hidden button's place was pressed
  EXPECT_TRUE(seen[36].pointerPressed);  // so was the covered one's, into the blocker
  EXPECT_FALSE(seen[42].pointerPressed);  // nobody can press off the screen
  ASSERT_EQ(run->engine().log().lines().size(), 1u);
  EXPECT_NE(run->engine().log().lines()[0].find("click Canvas/Home/Far: the entity is off the screen"), std::string::npos)
      << run->engine().log().lines()[0];
}

TEST_F(AppInput, APathNamingNoEntityOrSeveralStopsTheRun) {
  struct Case {
    std::string path;
    std::string problem;
  };
  const Case cases[] = {
      {"Canvas/Home/Nothing", "no entity has this name path in scene \"Buttons\""},
      {"Home/Play", "no entity has this name path"},  // names start at a root
      {"Canvas/Home/Twin", "2 entities have this name path"},
  };
  for (const Case& c : cases) {
    seen.clear();
    Run("0.5 click " + c.path + "\n0.6 click Canvas/Home/Play\n", 2);
    EXPECT_NE(run->scriptError().find("script line 1: click " + c.path + ": " + c.problem), std::string::npos)
        << run->scriptError();
    EXPECT_TRUE(run->stopped());
    EXPECT_EQ(run->backend().frameIndex(), 31u) << c.path;  // the frame it was due on, and no more
    EXPECT_TRUE(clicks.empty()) << c.path;
    ASSERT_FALSE(run->engine().log().lines().empty());
    EXPECT_EQ(run->engine().log().lines().back(), run->scriptError());
  }
}

TEST_F(AppInput, DragPressesMovesAcrossFramesAndReleasesAtTheEnd) {
  Run("0.5 drag 240 600 240 200\n1 drag 0 0 100 0 0.05\n", 1.5);
  // 0.25 s: press on frame 30, moves on 31..44, release on 45 at the end point.
  EXPECT_TRUE(seen[30].pointerPressed);
  EXPECT_EQ(seen[30].pointerPosition, eng::Vec2(240, 600));
  for (int f = 31; f < 45; ++f) {
    EXPECT_TRUE(seen[static_cast<size_t>(f)].pointerHeld) << f;
    EXPECT_LT(seen[static_cast<size_t>(f)].pointerPosition.y, seen[static_cast<size_t>(f - 1)].pointerPosition.y) << f;
  }
  EXPECT_NEAR(seen[37].pointerPosition.y, 600 - 400 * 7 / 15.0f, 1e-3);
  EXPECT_TRUE(seen[45].pointerReleased);
  EXPECT_EQ(seen[45].pointerPosition, eng::Vec2(240, 200));
  EXPECT_FALSE(seen[46].pointerHeld);
  // 0.05 s is three frames.
  EXPECT_TRUE(seen[60].pointerPressed);
  EXPECT_TRUE(seen[62].pointerHeld);
  EXPECT_TRUE(seen[63].pointerReleased);
  EXPECT_EQ(seen[63].pointerPosition, eng::Vec2(100, 0));
}

// However long a drag, the run ends at its time: the finger is still down,
// close to where it started, and the release is the one event not applied.
TEST_F(AppInput, ALongDragEndsWithTheRun) {
  for (const char* seconds : {"1e4", "1e30", "3.4e38"}) {
    SCOPED_TRACE(seconds);
    seen.clear();
    Run(std::string("0.5 drag 0 0 1000 1000 ") + seconds + "\n", 2);
    ASSERT_EQ(seen.size(), 120u);
    EXPECT_EQ(run->backend().frameIndex(), 120u);
    EXPECT_TRUE(seen[30].pointerPressed);
    for (std::size_t f = 31; f < 120; ++f) {
      EXPECT_TRUE(seen[f].pointerHeld && !seen[f].pointerReleased) << f;
      EXPECT_GE(seen[f].pointerPosition.x, seen[f - 1].pointerPosition.x) << f;
    }
    EXPECT_LT(seen[119].pointerPosition.x, 1.0f);
    EXPECT_EQ(run->backend().pendingEvents(), 1u);
  }
}

TEST_F(AppInput, WheelAndFocusLossLastOneFrameMinimisingLastsUntilRestored) {
  Run("0.5 wheel 2\n0.5 wheel -0.5\n0.6 focus-lost\n1 minimize\n1.5 restore\n", 2);
  EXPECT_FLOAT_EQ(seen[30].wheelSteps, 1.5f);  // notches of one frame add up
  EXPECT_EQ(seen[31].wheelSteps, 0);
  EXPECT_FALSE(seen[35].focusLost);
  EXPECT_TRUE(seen[36].focusLost);
  EXPECT_FALSE(seen[37].focusLost);
  EXPECT_FALSE(seen[59].minimized);
  EXPECT_TRUE(seen[60].minimized && seen[60].focusLost);
  EXPECT_TRUE(seen[89].minimized);
  EXPECT_FALSE(seen[61].focusLost);
  EXPECT_FALSE(seen[90].minimized);
}

TEST_F(AppInput, QuitEndsTheRunAfterTheFrameAndShowsInTheDump) {
  Run("1 back\n1.5 press 1 1\n", 3);
  EXPECT_TRUE(run->stopped());
  EXPECT_EQ(run->backend().frameIndex(), 61u);
  EXPECT_EQ(run->backend().pendingEvents(), 1u);
  const std::string dump = run->Dump();
  JsonReader reader(dump);
  const auto doc = reader.Document();
  ASSERT_TRUE(doc) << reader.error();
  EXPECT_TRUE((*doc)["quit"].boolean);
  EXPECT_EQ((*doc)["scene"].text, "Buttons");  // the load asked for with the quit is dropped
  run->Frames(5);
  EXPECT_EQ(run->backend().frameIndex(), 61u);
}

TEST(EngineQuit, AClosedWindowIsAQuitRequestToo) {
  eng::SceneRegistry registry;
  registry.Add("A", [](eng::Engine&) {});
  registry.Add("B", [](eng::Engine&) {});
  eng::Engine engine(&registry);
  ASSERT_TRUE(engine.Boot("A"));
  engine.Step(1.0 / 60, eng::InputState{});
  EXPECT_FALSE(engine.quitRequested());
  eng::InputState closed;
  closed.quit = true;
  engine.LoadScene("B");
  engine.Step(1.0 / 60, closed);
  EXPECT_TRUE(engine.quitRequested());
  EXPECT_EQ(engine.sceneName(), "A");
}

TEST_F(AppInput, TheBootPreludeRunsOnceBeforeTheFirstSceneInTheSameBuild) {
  int preludes = 0;
  prelude = [&preludes](eng::Engine& e) {
    ++preludes;
    e.Create("Keeper")->DontDestroyOnLoad();
    // Built together with the scene: the scene's entities are not there yet.
    EXPECT_EQ(e.Find("Canvas"), nullptr);
  };
  HeadlessRunner missing([this] {
    HeadlessRunner::Options o = Options();
    o.scene = "Nowhere";
    return o;
  }());
  EXPECT_FALSE(missing.Boot());
  EXPECT_EQ(preludes, 0);

  Run("", 0.1);
  EXPECT_EQ(preludes, 1);
  run->engine().LoadScene("Other");
  run->Frames(1);
  EXPECT_EQ(run->engine().sceneName(), "Other");
  EXPECT_EQ(preludes, 1);  // scene loads do not run it
  EXPECT_NE(run->engine().Find("Keeper"), nullptr);
}

// The real play scene through its own buttons.
TEST(AppInputInPlay, ThePauseButtonsWorkThroughClicks) {
  HeadlessRunner::Options o;
  o.logEcho = false;
  o.mode = 1;
  o.level = 1;
  HeadlessRunner run(o);
  ASSERT_TRUE(run.Boot());
  std::string error;
  ASSERT_TRUE(run.LoadScript("1.9 click PauseUI/Panel/Resume\n"  // hidden: nothing
                             "2.5 click HUD/PauseButton\n",
                             error))
      << error;
  run.RunUntil(2.2);
  ASSERT_TRUE(GameController::action.find(run.engine()));
  EXPECT_EQ(GameController::action(run.engine()).GameState, PLAYING);
  run.RunUntil(3);
  EXPECT_EQ(GameController::action(run.engine()).GameState, PAUSE);
  ASSERT_TRUE(run.LoadScript("3.2 click PauseUI/Panel/Resume\n", error)) << error;
  run.RunUntil(3.5);
  EXPECT_EQ(GameController::action(run.engine()).GameState, PLAYING);
  EXPECT_TRUE(run.scriptError().empty()) << run.scriptError();
}

}  // namespace
