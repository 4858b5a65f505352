// Behaviour lifecycle: Awake before Start, deferred Start, the update switch,
// destruction at the flush point and scene loads after the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/log.h"
#include "engine/scene_registry.h"
#include "engine/task.h"
#include "tests/engine/engine_test_support.h"

namespace {

using enginetest::CountNamed;
using enginetest::FrameOf;
using enginetest::Journal;
using enginetest::Recorder;
using enginetest::RunFrames;

// The tests run an engine frame by frame while recorders write each lifecycle event, with their
// tag and the frame number, into a journal; the checks then ask which lines are there, how often
// and in what order. Frame 0 stands for everything before the first step, so an awake stamped 0
// came from setup and a start stamped 1 from the first frame. Hooks on the recorders change the
// scene in the middle of an update, which is how a test acts at a chosen point of a chosen frame.
Recorder* AddRecorder(eng::Entity* e, Journal& journal, std::string tag) {
  return e->Add<Recorder>(&journal, std::move(tag));
}

// Asserts that the lines appear in the journal in this order.
void ExpectInOrder(const Journal& journal, const std::vector<std::string>& lines) {
  // Starts below index 0 so that the first expected line may be the very first in the journal.
  int previous = -1;
  for (const std::string& line : lines) {
    // Finds the first occurrence only, so the order is meaningful for lines that carry a frame
    // number and appear once.
    const int at = journal.IndexOf(line);
    // A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_GE(at, 0) << "missing: " << line;
    EXPECT_GT(at, previous) << "out of order: " << line;
    previous = at;
  }
}

// Marks the point in each frame where tasks resume, so that other events can be placed before or
// after it. It loops without end and holds plain pointers, so the journal and engine must be there
// whenever it resumes.
eng::Task NoteEveryTasksPhase(Journal* journal, const eng::Engine* engine) {
  for (;;) {
    co_await eng::NextFrame{};
    journal->Add("tasks " + std::to_string(FrameOf(*engine)));
  }
}

// ---- creation before start ------------------------------------------------------

TEST(Lifecycle, EveryAwakeOfASceneRunsBeforeAnyStartAndSeesTheWholeScene) {
  Journal journal;
  eng::SceneRegistry scenes;
  bool firstSawLast = false;
  scenes.Add("Level", [&](eng::Engine& e) {
    Recorder* first = AddRecorder(e.Create("first"), journal, "first");
    // "last" is created at the end of the builder, so this lookup succeeds only if Awake waits
    // until the whole scene is built.
    first->onAwake = [&](Recorder& r) { firstSawLast = r.engine().Find("last") != nullptr; };
    eng::Entity* middle = e.Create("middle");
    AddRecorder(middle, journal, "middle-a");
    AddRecorder(e.Create("middle-child", middle), journal, "middle-child");
    AddRecorder(middle, journal, "middle-b");
    AddRecorder(e.Create("last"), journal, "last");
    EXPECT_TRUE(journal.lines.empty()) << "nothing awakes while the scene is being built";
  });
  eng::Engine engine(&scenes);
  ASSERT_TRUE(engine.Boot("Level"));
  EXPECT_TRUE(firstSawLast);
  // Awake follows the order in which the behaviours were added, not entity by entity: middle-child
  // was added between the two on its parent and awakes between them.
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"awake first 0", "awake middle-a 0", "awake middle-child 0",
                                                     "awake middle-b 0", "awake last 0"}));
  RunFrames(engine, 1);
  for (const char* tag : {"first", "middle-a", "middle-child", "middle-b", "last"}) {
    const std::string t(tag);
    EXPECT_EQ(journal.Count("awake " + t + " 0"), 1) << t;
    EXPECT_EQ(journal.Count("start " + t + " 1"), 1) << t;
    // Start comes before Update for each recorder by itself; nothing is asked about the order
    // between different recorders.
    EXPECT_LT(journal.IndexOf("start " + t + " 1"), journal.IndexOf("update " + t + " 1")) << t;
  }
}

TEST(Lifecycle, HiddenBehaviourStartsInTheFrameAfterItIsFirstShown) {
  eng::Engine engine;
  Journal journal;
  eng::Entity* hidden = engine.Create("hidden");
  hidden->SetActive(false);
  AddRecorder(hidden, journal, "hidden");
  eng::Entity* box = engine.Create("box");
  box->SetActive(false);
  AddRecorder(engine.Create("boxed", box), journal, "boxed");

  Recorder* shower = AddRecorder(engine.Create("shower"), journal, "shower");
  // Shows the entity in 3, hides it in 6 and shows it again in 8, so the first start must fall in
  // 4 and the second showing must not cause another.
  shower->onUpdate = [&](Recorder& r) {
    if (r.frame() == 3) hidden->SetActive(true);
    if (r.frame() == 6) hidden->SetActive(false);
    if (r.frame() == 8) hidden->SetActive(true);
  };
  RunFrames(engine, 3);
  EXPECT_FALSE(journal.Has("start hidden 3")) << "shown during this frame's update: too late to start in it";
  EXPECT_FALSE(journal.Has("update hidden 3"));
  RunFrames(engine, 2);
  EXPECT_TRUE(journal.Has("start hidden 4"));
  ExpectInOrder(journal, {"start hidden 4", "update hidden 4"});

  // Shown between frames (a parent becoming active counts): starts in the next one.
  box->SetActive(true);
  RunFrames(engine, 1);
  EXPECT_FALSE(journal.Has("start boxed 5"));
  ExpectInOrder(journal, {"start boxed 6", "update boxed 6"});

  // Runs frames 7 to 10. Hidden during 6, the entity has no update in 7; shown during 8, it has
  // one in 9.
  RunFrames(engine, 4);
  int starts = 0;
  // Matches the start line of any frame, so a second start would be counted whenever it came.
  for (const std::string& line : journal.lines) starts += line.starts_with("start hidden");
  EXPECT_EQ(starts, 1) << "hiding and showing again does not start it twice";
  EXPECT_FALSE(journal.Has("update hidden 7"));
  EXPECT_TRUE(journal.Has("update hidden 9"));
}

TEST(Lifecycle, EnabledFalseSwitchesUpdateOffAndDefersStart) {
  eng::Engine engine;
  Journal journal;
  Recorder* switched = AddRecorder(engine.Create("switched"), journal, "switched");
  Recorder* lazy = AddRecorder(engine.Create("lazy"), journal, "lazy");
  lazy->enabled = false;

  RunFrames(engine, 2);
  // Set between frames 2 and 3 and undone between 4 and 5, so updates are expected in 1, 2 and 5
  // only.
  switched->enabled = false;
  RunFrames(engine, 2);
  switched->enabled = true;
  lazy->enabled = true;
  RunFrames(engine, 1);

  for (int f : {1, 2, 5}) EXPECT_TRUE(journal.Has("update switched " + std::to_string(f))) << f;
  for (int f : {3, 4}) EXPECT_FALSE(journal.Has("update switched " + std::to_string(f))) << f;
  EXPECT_EQ(journal.Count("start switched 1"), 1);
  // The switch holds back Start and Update but not Awake, which is stamped 0, before any frame
  // ran.
  EXPECT_TRUE(journal.Has("awake lazy 0"));
  for (int f : {1, 2, 3, 4}) {
    EXPECT_FALSE(journal.Has("start lazy " + std::to_string(f))) << f;
    EXPECT_FALSE(journal.Has("update lazy " + std::to_string(f))) << f;
  }
  ExpectInOrder(journal, {"start lazy 5", "update lazy 5"});
}


// Most behaviours of a scene have no Update; the update phase passes them
// over, and nothing else of their lifecycle may go with it.
class Quiet : public eng::BehaviourOf<Quiet> {
 public:
  explicit Quiet(Journal* journal) : journal_(journal) {}
  void Awake() override { journal_->Add("awake quiet"); }
  void Start() override { journal_->Add("start quiet"); }
  void OnDestroy() override { journal_->Add("destroy quiet"); }
  bool OnMessage(std::string_view name) override {
    journal_->Add("msg quiet " + std::string(name));
    return true;
  }

 private:
  // Not owned. A clone writes to the same journal, and the lines carry no tag, so counts add up
  // original and clone.
  Journal* journal_;
};

// Defines Update of its own.
class Ticker : public eng::BehaviourOf<Ticker> {
 public:
  void Update() override { ++ticks; }
  int ticks = 0;
};

TEST(Lifecycle, BehaviourWithoutUpdateKeepsTheRestOfItsLifecycle) {
  eng::Engine engine;
  Journal journal;
  eng::Entity* e = engine.Create("both");
  e->Add<Quiet>(&journal);
  Ticker* ticker = e->Add<Ticker>();
  AddRecorder(e, journal, "rec");
  // Cloned before the first frame, while ticks is still 0, so from here on both tickers should
  // count the same frames.
  eng::Entity* cloned = engine.Clone(*e);

  EXPECT_FALSE(e->Get<Quiet>()->DefinesUpdate());
  EXPECT_TRUE(ticker->DefinesUpdate());
  EXPECT_TRUE(e->Get<Recorder>()->DefinesUpdate());
  // This also adds a camera to the original, but not to the clone, which was made earlier.
  EXPECT_FALSE(e->Add<eng::Camera>()->DefinesUpdate());

  RunFrames(engine, 3);
  EXPECT_EQ(ticker->ticks, 3);
  EXPECT_EQ(cloned->Get<Ticker>()->ticks, 3) << "a clone's updates";
  // One start from the original and one from its clone.
  EXPECT_EQ(journal.Count("start quiet"), 2);
  EXPECT_TRUE(e->SendMessage("ping"));
  EXPECT_TRUE(journal.Has("msg quiet ping"));
  engine.Destroy(e);
  RunFrames(engine, 2);
  EXPECT_EQ(journal.Count("destroy quiet"), 1);
  // Three frames together and two more after the original went. Only the clone is read here, since
  // the original's ticker is gone after the flush.
  EXPECT_EQ(cloned->Get<Ticker>()->ticks, 5);
  // Both recorders carry the tag "rec", so the count would be 2 if the original still updated in
  // frame 5.
  EXPECT_EQ(journal.Count("update rec 5"), 1) << "the clone's recorder, alone";
}
// ---- destruction ------------------------------------------------------------------

TEST(Destroy, TakesEffectAtTheFlushAndTakesChildrenAlong) {
  eng::Engine engine;
  Journal journal;
  enginetest::RecordingBackend backend(journal, engine);
  eng::Entity* root = engine.Create("root");
  Recorder* killer = AddRecorder(engine.Create("killer"), journal, "killer");
  eng::Entity* parent = engine.Create("parent", root);
  AddRecorder(parent, journal, "parent");
  eng::Entity* child = engine.Create("child", parent);
  AddRecorder(child, journal, "child");
  eng::Entity* grandchild = engine.Create("grandchild", child);
  Recorder* watcher = AddRecorder(engine.Create("watcher"), journal, "watcher");
  // Gives the journal a "tasks" line between the updates and the flush, to show that destruction
  // waits for the tasks too.
  watcher->StartTask(NoteEveryTasksPhase(&journal, &engine));

  // The killer is created before the watcher and so updates first. In frame 2 it checks that the
  // whole subtree is marked at once, though only the parent was named.
  killer->onUpdate = [&](Recorder& r) {
    if (r.frame() != 2) return;
    r.engine().Destroy(parent);
    EXPECT_TRUE(parent->destroyed());
    EXPECT_TRUE(child->destroyed());
    EXPECT_TRUE(grandchild->destroyed());
    EXPECT_EQ(r.engine().Find("child"), nullptr) << "a destroyed entity is not live";
  };
  // Runs later in the same frame: the marked entities are still owned by the engine and still
  // linked under root, and no OnDestroy has run yet.
  watcher->onUpdate = [&](Recorder& r) {
    if (r.frame() != 2) return;
    EXPECT_TRUE(enginetest::Contains(r.engine(), parent));
    EXPECT_TRUE(enginetest::Contains(r.engine(), child));
    EXPECT_TRUE(enginetest::Contains(r.engine(), grandchild));
    EXPECT_EQ(root->childCount(), 1);
    EXPECT_FALSE(journal.Has("destroy parent 2"));
  };
  // Uses Frame with a backend instead of RunFrames, because the render line is needed to show that
  // the flush comes before drawing.
  for (int i = 0; i < 3; ++i) engine.Frame(backend);

  EXPECT_EQ(journal.Count("destroy parent 2"), 1);
  EXPECT_EQ(journal.Count("destroy child 2"), 1);
  ExpectInOrder(journal, {"update watcher 2", "tasks 2", "destroy parent 2", "render 2"});
  ExpectInOrder(journal, {"tasks 2", "destroy child 2", "render 2"});
  // Looks the entities up by name, since the pointers no longer point to anything after the flush.
  // The grandchild has no recorder, so this is its only check.
  for (const char* name : {"parent", "child", "grandchild"}) EXPECT_EQ(CountNamed(engine, name), 0) << name;
  EXPECT_EQ(root->childCount(), 0);
  EXPECT_FALSE(journal.Has("update parent 3"));
  EXPECT_TRUE(journal.Has("update killer 3"));
}

TEST(Destroy, EntityPlacedUnderADoomedParentGoesWithIt) {
  eng::Engine engine;
  Journal journal;
  eng::Entity* parent = engine.Create("parent");
  engine.Destroy(parent);
  // Placed under it after the call but before the flush.
  eng::Entity* late = engine.Create("late", parent);
  AddRecorder(late, journal, "late");
  eng::Entity* moved = engine.Create("moved");
  moved->SetParent(parent);
  // The copy takes the template's names, so a copy that outlived the doomed parent would make the
  // counts below 2 instead of 1.
  eng::Entity* tpl = engine.CreateTemplate("tpl");
  engine.Create("tpl-child", tpl);
  engine.Clone(*tpl, parent);

  RunFrames(engine, 2);
  for (const char* name : {"parent", "late", "moved"}) EXPECT_EQ(CountNamed(engine, name), 0) << name;
  EXPECT_EQ(CountNamed(engine, "tpl"), 1) << "the template stays, its copy goes";
  EXPECT_EQ(CountNamed(engine, "tpl-child"), 1);
  // The flush falls in frame 1, the first one run after the Destroy call.
  EXPECT_EQ(journal.Count("destroy late 1"), 1);
  // The moved entity was a root once; it must not turn up here again when its new parent goes.
  EXPECT_EQ(engine.Roots(), std::vector<eng::Entity*>{tpl});
}

// ---- scene loads ------------------------------------------------------------------

eng::Task RecordSceneAtEndOfFrame(Journal* journal, const eng::Engine* engine) {
  // The name and the lookup are read after the task resumes, so the line describes the end of the
  // frame, not the moment the load was requested.
  co_await eng::EndOfFrame{};
  journal->Add("eof scene " + engine->sceneName() + (engine->Find("title") ? " title live" : " title gone"));
}

// Sets up two scenes: in "Title" one behaviour asks for a load at a chosen frame and a second one,
// updated after it, reports which scene it still sees. The builders capture the fixture, so a test
// can change the request before the frame comes.
class SceneLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    scenes.Add("Title", [this](eng::Engine& e) {
      Recorder* title = AddRecorder(e.Create("title"), journal, "title");
      title->onUpdate = [this](Recorder& r) {
        if (r.frame() != loadAt) return;
        // Only files the request: the lines after it still run in the old scene, and a task can
        // still be started on this behaviour.
        r.engine().LoadScene(requested);
        r.StartTask(RecordSceneAtEndOfFrame(&journal, &r.engine()));
      };
      Recorder* later = AddRecorder(e.Create("later"), journal, "later");
      later->onUpdate = [this](Recorder& r) {
        if (r.frame() == loadAt) journal.Add("later sees " + r.engine().sceneName());
      };
    });
    scenes.Add("Play", [this](eng::Engine& e) { AddRecorder(e.Create("play"), journal, "play"); });
  }
  Journal journal;
  eng::SceneRegistry scenes;
  uint64_t loadAt = 3;
  // Read when the load frame comes, not when the scene is registered.
  std::string requested = "Play";
};

TEST_F(SceneLoad, RestOfTheFrameRunsInTheOldSceneAndPersistentEntitiesSurvive) {
  eng::Engine engine(&scenes);
  ASSERT_TRUE(engine.Boot("Title"));
  eng::Entity* keeper = engine.Create("keeper");
  // Created after Boot and so part of the running scene; without this call it would go with the
  // title. Its child is not marked itself and survives through its parent.
  keeper->DontDestroyOnLoad();
  engine.Create("keeper-child", keeper);
  Recorder* kept = AddRecorder(keeper, journal, "keeper");
  int keeperFrames = 0;
  // The counter is passed as an argument, not captured: parameters are copied into the coroutine,
  // while captures would live in the lambda object, which is gone after this statement.
  kept->StartTask([](int* n) -> eng::Task {
    for (;;) {
      co_await eng::NextFrame{};
      ++*n;
    }
  }(&keeperFrames));

  RunFrames(engine, 3);
  EXPECT_EQ(engine.sceneName(), "Play");
  EXPECT_TRUE(journal.Has("later sees Title"));
  EXPECT_TRUE(journal.Has("eof scene Title title live"));
  EXPECT_EQ(journal.Count("destroy title 3"), 1);
  EXPECT_EQ(journal.Count("destroy later 3"), 1);
  // All in frame 3: the old scene finishes its updates and tasks, is destroyed, and only then does
  // the new scene awake. Its Start waits for frame 4.
  ExpectInOrder(journal, {"update later 3", "eof scene Title title live", "destroy title 3", "awake play 3"});
  EXPECT_FALSE(journal.Has("start play 3"));

  RunFrames(engine, 1);
  ExpectInOrder(journal, {"start play 4", "update play 4"});
  EXPECT_FALSE(journal.Has("update title 4"));
  EXPECT_EQ(CountNamed(engine, "title"), 0);
  EXPECT_EQ(CountNamed(engine, "keeper-child"), 1);
  // The same entity, not one built anew under the same name.
  EXPECT_EQ(engine.Find("keeper"), keeper);
  EXPECT_TRUE(journal.Has("update keeper 4"));
  EXPECT_EQ(journal.Count("awake keeper 0"), 1);
  EXPECT_FALSE(journal.Has("awake keeper 3"));
  EXPECT_FALSE(journal.Has("destroy keeper 3"));
  // One count for each of the four frames, with none lost or doubled in the frame of the load.
  EXPECT_EQ(keeperFrames, 4) << "a survivor's tasks go on";
}

TEST_F(SceneLoad, UnknownSceneLogsOneLineAndKeepsTheRunningScene) {
  // No builder has this name, so the request made in frame 3 must fail and leave the title
  // updating in frame 4.
  requested = "Nowhere";
  eng::Engine engine(&scenes);
  engine.log().SetEcho(false);
  ASSERT_TRUE(engine.Boot("Title"));
  RunFrames(engine, 4);
  EXPECT_EQ(engine.sceneName(), "Title");
  ASSERT_EQ(engine.log().lines().size(), 1u);
  EXPECT_NE(engine.log().lines()[0].find("Nowhere"), std::string::npos) << engine.log().lines()[0];
  EXPECT_TRUE(journal.Has("update title 4"));
  EXPECT_FALSE(journal.Has("destroy title 3"));

  // Drops the line from the failed load, so that the failed Boot is counted alone.
  engine.log().Clear();
  EXPECT_FALSE(engine.Boot("Nowhere"));
  EXPECT_EQ(engine.log().lines().size(), 1u);
  EXPECT_EQ(engine.sceneName(), "Title");

  eng::Engine bare;  // no registry at all
  bare.log().SetEcho(false);
  EXPECT_FALSE(bare.Boot("Title"));
  EXPECT_EQ(bare.log().lines().size(), 1u);
}

}  // namespace
