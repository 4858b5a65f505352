// Tasks: C++20 coroutines that run on the main thread between frames.
//
//   eng::Task Blink(Entity* e) { e->SetActive(false); co_await eng::WaitSeconds(0.5); ... }
//   behaviour->StartTask(Blink(e));
//
// Contract:
// - Starting a task runs it at once up to its first co_await.
// - WaitSeconds counts scaled time: at time scale 0 it stands still. It never
//   resumes in the frame it was started; it resumes in the tasks phase of the
//   first frame whose scaled clock has reached the wake time.
// - NextFrame resumes in the tasks phase of the next frame, whatever the scale.
//   A task that waits a frame may change the picture in it, so a backend
//   that sleeps through still frames steps for it; NextFrame{.quiet = true}
//   says this task's frames change nothing shown (a countdown in a field).
// - EndOfFrame resumes after this frame has been drawn (next frame's, if
//   awaited from within the end-of-frame phase).
// - Every task has an owner behaviour. It is stopped when the owner calls
//   StopAllTasks or the owner's entity is destroyed; a stopped task never
//   resumes. A task may stop itself (its frame is freed once it suspends).
// - Parameters are copied into the coroutine frame: pass values or
//   references (Ref/EntityRef), never references to locals.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "engine/handle.h"

namespace eng {

class Behaviour;
class Scheduler;

enum class WaitKind : uint8_t { None, Seconds, NextFrame, EndOfFrame };

class Task {
 public:
  struct promise_type {
    Scheduler* scheduler = nullptr;
    WaitKind wait = WaitKind::None;
    bool quiet = false;  // a NextFrame wait that changes nothing shown
    double wakeAt = 0;
    uint64_t readyFrame = 0;

    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() {
    if (h_) h_.destroy();
  }
  Handle Release() { return std::exchange(h_, {}); }

 private:
  explicit Task(Handle h) : h_(h) {}
  Handle h_;
};

struct WaitSeconds {
  double seconds;
  explicit WaitSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool quiet = false;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

enum class FramePhase : uint8_t { Other, Tasks, EndOfFrame };

class Scheduler {
 public:
  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  void Start(Behaviour* owner, Task task);
  void StopOwner(const Behaviour* owner);
  // Runs the tasks whose wait ends in this phase.
  void RunPhase(FramePhase phase);
  void SetClock(double scaledTime, uint64_t frame) {
    time_ = scaledTime;
    frame_ = frame;
  }
  double Now() const { return time_; }
  uint64_t Frame() const { return frame_; }
  FramePhase Phase() const { return phase_; }
  size_t Count() const;
  size_t CountFor(const Behaviour* owner) const;
  // Scaled seconds until a task may next change something: 0 while one
  // waits for the next frame (not quietly) or the end of this one, else until
  // the first timed wait ends (0 when one is due now); infinity when no
  // task waits.
  double UntilNextWake() const;
  // Counts every resume of a task, its first run included, but those of
  // quiet next-frame waits: while it stands still no task has changed what
  // the screen shows.
  uint64_t shownResumes() const { return shownResumes_; }

 private:
  struct Record {
    Task::Handle handle;
    Behaviour* owner;
    EntityRef ownerEntity;
    bool stopped = false;
    bool running = false;
  };
  bool Ready(const Record& r, FramePhase phase) const;
  uint64_t shownResumes_ = 0;
  void Resume(size_t index);
  void Sweep();

  std::vector<Record> tasks_;
  double time_ = 0;
  uint64_t frame_ = 0;
  FramePhase phase_ = FramePhase::Other;
  int depth_ = 0;
};

}  // namespace eng
