// Task waits, end-of-frame ordering and task lifetime.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/handle.h"
#include "engine/task.h"
#include "tests/engine/engine_test_support.h"

namespace {

using enginetest::FrameOf;
using enginetest::Journal;
using enginetest::RunFrames;

// Drives engines for a counted number of frames and checks in which frame, and at which point of
// it, a coroutine task resumes. The tasks write frame numbers, counters or journal lines through
// pointers into the test's locals, and the test compares these once the frames have run.
// Everything rests on the order within a frame: updates, then the tasks phase, then the flush that
// removes destroyed entities, then rendering, then the end-of-frame waits. Tasks belong to the
// behaviour they are started on, and the lifetime tests check that they end with it. The last test
// asks the scheduler how long it could sleep before a task needs it.
class Host : public eng::BehaviourOf<Host> {};
class Marker : public eng::ComponentOf<Marker> {};

// Sets a flag when the coroutine frame holding it is freed.
struct FrameFreed {
  // Written when the guard dies, which also happens if a suspended coroutine is destroyed without
  // resuming, so the bool must outlive the task.
  bool* flag;
  ~FrameFreed() { *flag = true; }
};

// The wait counts from the moment the task is started. The frame number is stored only on
// resuming, and frames count from 1, so a result of 0 means the task is still waiting.
eng::Task WaitThenRecord(double seconds, const eng::Engine* engine, uint64_t* resumedAt) {
  co_await eng::WaitSeconds(seconds);
  *resumedAt = FrameOf(*engine);
}

// The count equals the number of tasks phases that resumed the task: started between frames and
// left alone, it gains one per frame.
eng::Task CountFrames(int* count) {
  for (;;) {
    co_await eng::NextFrame{};
    ++*count;
  }
}

// The guard is a local of an endless coroutine, so the flag can only be set by the scheduler
// destroying the frame, not by the body running to its end.
eng::Task CountFramesUntilFreed(int* count, bool* freed) {
  FrameFreed guard{freed};
  for (;;) {
    co_await eng::NextFrame{};
    ++*count;
  }
}

// ---- timed and next-frame waits ----------------------------------------------

TEST(TaskWaits, TimedWaitResumesOnExactlyTheTwelfthFrameAtSixtyHertz) {
  eng::Engine engine;
  Host* host = engine.Create("host")->Add<Host>();

  // Started between frames.
  RunFrames(engine, 5);
  uint64_t between = 0;
  // Frames 1 to 5 are over, so the twelve steps that make up 0.2 s are frames 6 to 17.
  host->StartTask(WaitThenRecord(0.2, &engine, &between));

  // Started from an Update, before that frame's tasks phase.
  uint64_t fromUpdate = 0;
  enginetest::Recorder* starter = engine.Create("starter")->Add<enginetest::Recorder>(nullptr, "starter");
  starter->onUpdate = [&](enginetest::Recorder& r) {
    // The clock has already advanced for frame 6 when its updates run, so the twelve steps are
    // frames 7 to 18, one later than for the task started between frames.
    if (r.frame() == 6) r.StartTask(WaitThenRecord(0.2, &engine, &fromUpdate));
  };

  // Started from inside a task, during the tasks phase.
  uint64_t fromTask = 0;
  // The lambda takes its pointers as parameters because those are copied into the coroutine frame.
  // Captures would live in the closure, a temporary that is gone after this statement while the
  // task is still waiting.
  host->StartTask([](const eng::Engine* e, uint64_t* out) -> eng::Task {
    co_await eng::NextFrame{};  // frame 6
    co_await eng::WaitSeconds(0.2);
    *out = FrameOf(*e);
  }(&engine, &fromTask));

  RunFrames(engine, 11);  // frame 16
  EXPECT_EQ(between, 0u) << "a 0.2 s wait must not end after 11 steps of 1/60";
  RunFrames(engine, 1);
  EXPECT_EQ(between, 17u);
  EXPECT_EQ(fromUpdate, 0u);
  EXPECT_EQ(fromTask, 0u);
  RunFrames(engine, 1);
  EXPECT_EQ(fromUpdate, 18u);
  EXPECT_EQ(fromTask, 18u);
}

TEST(TaskWaits, ZeroSecondWaitFromUpdateResumesNextFrameNotTheSameOne) {
  eng::Engine engine;
  uint64_t resumed = 0;
  enginetest::Recorder* starter = engine.Create("starter")->Add<enginetest::Recorder>(nullptr, "starter");
  starter->onUpdate = [&](enginetest::Recorder& r) {
    // A wait of no length is already due when the tasks phase of frame 2 comes, so only a rule
    // that a new wait skips the current phase puts it off to frame 3.
    if (r.frame() == 2) r.StartTask(WaitThenRecord(0, &engine, &resumed));
  };
  RunFrames(engine, 2);
  EXPECT_EQ(resumed, 0u) << "the tasks phase of the starting frame must not resume it";
  RunFrames(engine, 1);
  EXPECT_EQ(resumed, 3u);
}

TEST(TaskWaits, TimeScaleZeroStopsTimedWaitsWhileNextFrameGoesOn) {
  eng::Engine engine;
  Host* host = engine.Create("host")->Add<Host>();
  uint64_t startedBeforePause = 0, startedDuringPause = 0;
  int frames = 0;
  // The pause splits this wait in two: six steps before it and six after it, ending in frame 106 +
  // 6 = 112.
  host->StartTask(WaitThenRecord(0.2, &engine, &startedBeforePause));
  host->StartTask(CountFrames(&frames));

  RunFrames(engine, 6);  // 0.1 s of the 0.2 s have passed
  engine.time().timeScale = 0;
  const double pausedAt = engine.time().time;
  RunFrames(engine, 50);
  // Started after frame 56 with the clock standing still, so it falls due 0.05 s after the paused
  // time, however many paused frames follow.
  host->StartTask(WaitThenRecord(0.05, &engine, &startedDuringPause));
  RunFrames(engine, 50);

  EXPECT_EQ(frames, 106) << "NextFrame ignores the time scale";
  EXPECT_EQ(startedBeforePause, 0u);
  EXPECT_EQ(startedDuringPause, 0u);
  // Compared exactly, since a paused frame has to add zero and not merely something small.
  EXPECT_EQ(engine.time().time, pausedAt);
  EXPECT_EQ(engine.time().deltaTime, 0.0f);
  EXPECT_EQ(engine.time().smoothDeltaTime, 0.0f);

  engine.time().timeScale = 1;
  RunFrames(engine, 3);
  EXPECT_EQ(startedDuringPause, 109u) << "0.05 s counted from the pause, i.e. 3 frames after it";
  RunFrames(engine, 2);
  EXPECT_EQ(startedBeforePause, 0u) << "the remaining 0.1 s are 6 frames";
  RunFrames(engine, 1);
  EXPECT_EQ(startedBeforePause, 112u);
  EXPECT_EQ(frames, 112);
}

// ---- end of frame --------------------------------------------------------------

class DestroyNote : public eng::BehaviourOf<DestroyNote> {
 public:
  explicit DestroyNote(Journal* j) : journal(j) {}
  // The frame number is taken when the component is really destroyed. This places the flush in the
  // journal between the updates and the render of the same frame.
  void OnDestroy() override { journal->Add("destroyed " + std::to_string(FrameOf(engine()))); }
  Journal* journal;
};

// The second pass awaits the end of frame while that very phase is running. It must be put off to
// the next frame, or both lines would carry the same number.
eng::Task EndOfFrameTwice(Journal* journal, const eng::Engine* engine) {
  for (int i = 0; i < 2; ++i) {
    co_await eng::EndOfFrame{};
    journal->Add("eof " + std::to_string(FrameOf(*engine)) + " victims " +
                 std::to_string(enginetest::CountNamed(*engine, "victim")));
  }
}

// Started in the Update of frame 2, it first resumes in the tasks phase of frame 3 and from there
// asks for the end of frame 3, which is still ahead.
eng::Task NextFrameThenEndOfFrame(Journal* journal, const eng::Engine* engine) {
  co_await eng::NextFrame{};
  journal->Add("tasks " + std::to_string(FrameOf(*engine)));
  co_await eng::EndOfFrame{};
  journal->Add("late eof " + std::to_string(FrameOf(*engine)));
}

TEST(EndOfFrame, ResumesAfterFlushAndRenderAndAgainOnlyInTheNextFrame) {
  eng::Engine engine;
  Journal journal;
  enginetest::RecordingBackend backend(journal, engine);
  eng::Entity* victim = engine.Create("victim");
  victim->Add<DestroyNote>(&journal);
  enginetest::Recorder* probe = engine.Create("probe")->Add<enginetest::Recorder>(&journal, "probe");
  probe->onUpdate = [&](enginetest::Recorder& r) {
    if (r.frame() != 2) return;
    r.engine().Destroy(victim);
    r.StartTask(EndOfFrameTwice(&journal, &engine));
    r.StartTask(NextFrameThenEndOfFrame(&journal, &engine));
  };
  for (int i = 0; i < 4; ++i) engine.Frame(backend);

  // Only the relative order of these lines matters: others may stand between them. \"late eof 3\"
  // is checked apart because its place relative to \"eof 3\" is left open.
  const std::vector<std::string> expected = {
      "update probe 2", "destroyed 2", "render 2", "eof 2 victims 0", "update probe 3",
      "tasks 3",        "render 3",    "eof 3 victims 0",               "update probe 4"};
  // Starts below the first index, so a line found at index 0 counts as in order.
  int previous = -1;
  for (const std::string& line : expected) {
    const int at = journal.IndexOf(line);
    ASSERT_GE(at, 0) << "missing: " << line;
    EXPECT_GT(at, previous) << "out of order: " << line;
    previous = at;
  }
  // Awaited from the tasks phase, it still belongs to that frame.
  EXPECT_GT(journal.IndexOf("late eof 3"), journal.IndexOf("render 3"));
  EXPECT_LT(journal.IndexOf("late eof 3"), journal.IndexOf("update probe 4"));
  EXPECT_EQ(journal.Count("eof 2 victims 0") + journal.Count("eof 3 victims 0"), 2);
  EXPECT_FALSE(journal.Has("eof 4 victims 0"));
  // Both tasks have run to their end by now, and finished tasks must not stay in the scheduler.
  EXPECT_EQ(engine.scheduler().Count(), 0u);
}

// ---- task lifetime ------------------------------------------------------------

eng::Task Watch(eng::EntityRef target, eng::Ref<Marker> marker, const eng::Entity* raw, const eng::Engine* engine,
                Journal* journal) {
  for (;;) {
    co_await eng::NextFrame{};
    // The references and the engine's own list are read side by side, because between Destroy and
    // the flush they disagree: the reference is already none while the entity is still listed.
    journal->Add(std::to_string(FrameOf(*engine)) + (target == nullptr ? " ref none" : " ref live") +
                 (marker == nullptr ? " comp none" : " comp live") +
                 (enginetest::CountNamed(*engine, "target") ? " listed" : " gone"));
    // The raw pointer dangles once the flush has freed the entity, so nothing below may run after
    // the reference reads none.
    if (target == nullptr) continue;
    // While it reads as live it must be the same, usable entity.
    EXPECT_EQ(target.get(), raw);
    EXPECT_EQ(marker.get(), raw->Get<Marker>());
  }
}

TEST(TaskLifetime, TaskReadsDestroyedEntityAsNoneFromDestroyOnwards) {
  eng::Engine engine;
  Journal journal;
  eng::Entity* target = engine.Create("target");
  target->Add<Marker>();
  eng::EntityRef targetRef = target;
  eng::Ref<Marker> markerRef = target->Get<Marker>();

  enginetest::Recorder* destroyer = engine.Create("destroyer")->Add<enginetest::Recorder>(nullptr, "destroyer");
  destroyer->onUpdate = [&](enginetest::Recorder& r) {
    if (r.frame() != 3) return;
    r.engine().Destroy(target);
    // Immediately, though the entity is still owned by the engine.
    EXPECT_TRUE(enginetest::Contains(r.engine(), target));
    EXPECT_TRUE(targetRef == nullptr);
    EXPECT_TRUE(markerRef == nullptr);
    EXPECT_FALSE(targetRef);
    EXPECT_FALSE(markerRef);
    EXPECT_TRUE(markerRef.entity() == nullptr);
  };
  // The references are copied into the coroutine frame, so the task holds its own across the
  // destruction and does not depend on the test's variables.
  engine.Create("watcher")->Add<Host>()->StartTask(Watch(target, markerRef, target, &engine, &journal));

  RunFrames(engine, 5);
  // Destroy comes in the Update of frame 3, ahead of the tasks phase, so frame 3 already reads
  // none. The flush follows later in that frame, which is why \"gone\" first shows in frame 4.
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"1 ref live comp live listed", "2 ref live comp live listed",
                                                     "3 ref none comp none listed", "4 ref none comp none gone",
                                                     "5 ref none comp none gone"}));

  // Reused slots must not bring an old reference back to life.
  for (int i = 0; i < 8; ++i) engine.Create("newcomer")->Add<Marker>();
  EXPECT_TRUE(targetRef == nullptr);
  EXPECT_TRUE(markerRef == nullptr);
}

TEST(TaskLifetime, TasksDieWithTheirOwnerEvenBeforeTheFlush) {
  eng::Engine engine;
  Journal journal;
  eng::Entity* parent = engine.Create("parent");
  eng::Entity* owner = engine.Create("owner", parent);
  Host* host = owner->Add<Host>();
  int counted = 0;
  bool freed = false;
  host->StartTask(CountFramesUntilFreed(&counted, &freed));

  // Destroying the parent (in an Update, before the tasks phase) takes the
  // owner along; its task must not resume again, not even later in that frame.
  enginetest::Recorder* killer = engine.Create("killer")->Add<enginetest::Recorder>(nullptr, "killer");
  killer->onUpdate = [&](enginetest::Recorder& r) {
    if (r.frame() == 3) r.engine().Destroy(parent);
  };
  RunFrames(engine, 6);
  // Resumed in frames 1 and 2 only: in frame 3 the parent is destroyed before the tasks phase is
  // reached.
  EXPECT_EQ(counted, 2);
  EXPECT_TRUE(freed);
  EXPECT_EQ(engine.scheduler().Count(), 0u);

  // A task that destroys its own owner keeps running only up to its next wait.
  enginetest::Recorder* self = engine.Create("self")->Add<enginetest::Recorder>(&journal, "self");
  bool selfFreed = false;
  self->StartTask([](enginetest::Recorder* me, Journal* j, bool* freedFlag) -> eng::Task {
    FrameFreed guard{freedFlag};
    co_await eng::NextFrame{};
    // Marks the entity only. The component and this coroutine frame stay valid until the task
    // suspends again, which lets the next line run.
    me->engine().Destroy(&me->entity());
    j->Add("after destroy");
    co_await eng::NextFrame{};
    j->Add("never");
  }(self, &journal, &selfFreed));
  RunFrames(engine, 3);
  EXPECT_TRUE(journal.Has("after destroy"));
  EXPECT_FALSE(journal.Has("never"));
  // Six frames ran before this task was started, so it first resumes in frame 7, and the flush of
  // that same frame destroys the entity, once.
  EXPECT_EQ(journal.Count("destroy self 7"), 1);
  EXPECT_TRUE(selfFreed);
  EXPECT_EQ(enginetest::CountNamed(engine, "self"), 0);
}

// StopAllTasks also covers the task that calls it, but a running coroutine cannot be destroyed
// under its own feet. It therefore goes on to its next co_await and is freed from there.
eng::Task StopAllThenRestart(Host* owner, Journal* journal, bool* freed, int* restarted) {
  FrameFreed guard{freed};
  co_await eng::NextFrame{};
  co_await eng::NextFrame{};
  owner->StopAllTasks();
  journal->Add("stopped in frame " + std::to_string(FrameOf(owner->engine())));
  // Started after the stop but before this task has suspended, so the stop must apply to the tasks
  // present at the call and not to the owner from then on.
  owner->StartTask(CountFrames(restarted));
  journal->Add("still running until the next wait");
  co_await eng::NextFrame{};
  journal->Add("resumed after its own stop");
}

TEST(TaskLifetime, StopAllTasksFromInsideATaskStopsItAndItsSiblings) {
  eng::Engine engine;
  Journal journal;
  Host* host = engine.Create("host")->Add<Host>();
  Host* stranger = engine.Create("stranger")->Add<Host>();
  int before = 0, after = 0, other = 0, restarted = 0;
  bool stopperFreed = false, beforeFreed = false, afterFreed = false;
  // The order of these starts matters: tasks resume in the order they were queued, so one counter
  // runs before the stopper in frame 2 and the other would run after it.
  host->StartTask(CountFramesUntilFreed(&before, &beforeFreed));
  host->StartTask(StopAllThenRestart(host, &journal, &stopperFreed, &restarted));
  host->StartTask(CountFramesUntilFreed(&after, &afterFreed));
  stranger->StartTask(CountFrames(&other));

  RunFrames(engine, 7);
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"stopped in frame 2", "still running until the next wait"}));
  EXPECT_EQ(before, 2) << "ran ahead of the stopper in frame 2";
  EXPECT_EQ(after, 1) << "queued behind the stopper in frame 2: must not run then";
  // First resumed in the frame after its start, so it counts frames 3 to 7.
  EXPECT_EQ(restarted, 5) << "a task started after the stop lives on";
  EXPECT_EQ(other, 7) << "another owner's tasks are untouched";
  EXPECT_TRUE(stopperFreed);
  EXPECT_TRUE(beforeFreed);
  EXPECT_TRUE(afterFreed);
  EXPECT_EQ(engine.scheduler().CountFor(host), 1u);
  EXPECT_EQ(engine.scheduler().CountFor(stranger), 1u);
}

}  // namespace

// ---- what a sleeping backend is told ---------------------------------------------

namespace {

eng::Task WaitFrames(bool quiet) {
  for (;;) co_await eng::NextFrame{.quiet = quiet};
}
eng::Task WaitEndsOfFrames() {
  for (;;) co_await eng::EndOfFrame{};
}
eng::Task WaitSecondsThenFrames(double seconds) {
  co_await eng::WaitSeconds(seconds);
  for (;;) co_await eng::NextFrame{};
}

// A task that waits a frame may change the picture in it: the scheduler says
// so, unless the task said its frames change nothing shown.
TEST(TaskWaits, TheNextWakeCountsTasksThatWaitAFrameUnlessQuiet) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // call makes a new task for that case's own engine.
    eng::Task (*start)();
    double expected;  // scaled seconds after the first frame
  };
  const Case cases[] = {
      {"a frame", [] { return WaitFrames(false); }, 0},
      {"a frame, quietly", [] { return WaitFrames(true); }, std::numeric_limits<double>::infinity()},
      {"the end of frames", [] { return WaitEndsOfFrames(); }, 0},
      {"a second, then frames", [] { return WaitSecondsThenFrames(1); }, 1 - enginetest::kStep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::Engine engine;
    Host* host = engine.Create("host")->Add<Host>();
    RunFrames(engine, 1);
    EXPECT_TRUE(std::isinf(engine.scheduler().UntilNextWake())) << "no task yet";
    host->StartTask(c.start());
    // This frame uses up one step of the wait begun just before it, hence the expected 1 - kStep
    // for the timed case.
    RunFrames(engine, 1);
    const double wake = engine.scheduler().UntilNextWake();
    if (std::isinf(c.expected))
      EXPECT_TRUE(std::isinf(wake)) << wake;
    else
      EXPECT_NEAR(wake, c.expected, 1e-9);
  }
  // The timed one goes on to wait frames.
  eng::Engine engine;
  // The 0.1 s end in frame 6, and from then on the task waits frame by frame, so after frame 8 the
  // next wake is due at once.
  engine.Create("host")->Add<Host>()->StartTask(WaitSecondsThenFrames(0.1));
  RunFrames(engine, 8);
  EXPECT_EQ(engine.scheduler().UntilNextWake(), 0);
}

}  // namespace
