/*
 * Resumes coroutine tasks as the frame clock moves. Awaiting one of the wait types writes the kind
 * of wait and the earliest frame for resuming into the task's promise; RunPhase later tests those
 * values against the clock set by SetClock and resumes what is due. Stopping only marks a record,
 * and Sweep frees the coroutine frames once no task is executing.
 */
#include "engine/task.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "engine/component.h"
#include "engine/entity.h"

namespace eng {

void WaitSeconds::await_suspend(Task::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = WaitKind::Seconds;
  p.quiet = false;
  // At time 2.0 in frame 10, a wait of 0.5 gives wakeAt 2.5 and readyFrame 11, so even a wait of
  // zero seconds skips the current frame.
  p.wakeAt = p.scheduler->Now() + seconds;
  p.readyFrame = p.scheduler->Frame() + 1;
}

void NextFrame::await_suspend(Task::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = WaitKind::NextFrame;
  p.quiet = quiet;
  p.readyFrame = p.scheduler->Frame() + 1;
}

void EndOfFrame::await_suspend(Task::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = WaitKind::EndOfFrame;
  p.quiet = false;
  // Awaited during the end-of-frame phase of frame 10, the task is ready in frame 11; awaited
  // earlier in frame 10, it is still ready in 10.
  const bool passed = p.scheduler->Phase() == FramePhase::EndOfFrame;
  p.readyFrame = p.scheduler->Frame() + (passed ? 1 : 0);
}

Scheduler::~Scheduler() {
  for (auto& r : tasks_)
    if (r.handle) r.handle.destroy();
}

void Scheduler::Start(Behaviour* owner, Task task) {
  assert(owner && "a task needs an owner behaviour");
  // Release takes the handle out of the Task, so its destructor frees nothing and the scheduler
  // owns the frame from here.
  Task::Handle h = task.Release();
  if (!h) return;
  // Must be set before the first Resume, because the wait types read the clock through this
  // pointer.
  h.promise().scheduler = this;
  tasks_.push_back(Record{h, owner, EntityRef(&owner->entity())});
  Resume(tasks_.size() - 1);
  Sweep();
}

void Scheduler::StopOwner(const Behaviour* owner) {
  for (auto& r : tasks_)
    if (r.owner == owner) r.stopped = true;
  Sweep();
}

bool Scheduler::Ready(const Record& r, FramePhase phase) const {
  if (r.stopped || r.running || r.handle.done()) return false;
  const auto& p = r.handle.promise();
  if (frame_ < p.readyFrame) return false;
  switch (p.wait) {
    case WaitKind::Seconds:
      // The small tolerance keeps rounding in the summed clock from delaying a wake by a whole
      // frame.
      return phase == FramePhase::Tasks && time_ + 1e-6 >= p.wakeAt;
    case WaitKind::NextFrame:
      return phase == FramePhase::Tasks;
    case WaitKind::EndOfFrame:
      return phase == FramePhase::EndOfFrame;
    case WaitKind::None:
      return false;
  }
  return false;
}

void Scheduler::Resume(size_t index) {
  if (!tasks_[index].ownerEntity) {  // owner destroyed: the task dies with it
    tasks_[index].stopped = true;
    return;
  }
  // The handle is copied because the resumed task may start others, which can reallocate tasks_;
  // afterwards the record is reached by index again.
  Task::Handle h = tasks_[index].handle;
  const Task::promise_type& p = h.promise();
  // Tested before resuming, since the task overwrites its wait at the next co_await.
  if (!(p.wait == WaitKind::NextFrame && p.quiet)) ++shownResumes_;
  tasks_[index].running = true;
  ++depth_;
  h.resume();
  --depth_;
  tasks_[index].running = false;  // index is stable: Sweep never runs while depth_ > 0
}

void Scheduler::RunPhase(FramePhase phase) {
  phase_ = phase;
  const size_t n = tasks_.size();  // tasks started during this phase wait for the next
  for (size_t i = 0; i < n && i < tasks_.size(); ++i)
    if (Ready(tasks_[i], phase)) Resume(i);
  phase_ = FramePhase::Other;
  Sweep();
}

void Scheduler::Sweep() {
  // A nested Start or StopOwner must not erase records or free a frame that is still executing;
  // the outermost call sweeps later.
  if (depth_ > 0) return;
  auto dead = [](const Record& r) { return r.stopped || r.handle.done(); };
  for (auto& r : tasks_)
    if (dead(r)) {
      r.handle.destroy();
      r.handle = {};
    }
  std::erase_if(tasks_, [](const Record& r) { return !r.handle; });
}

double Scheduler::UntilNextWake() const {
  double first = std::numeric_limits<double>::infinity();
  for (const Record& r : tasks_) {
    if (r.stopped || r.handle.done()) continue;
    const Task::promise_type& p = r.handle.promise();
    switch (p.wait) {
      case WaitKind::Seconds:
        // With the clock at 3.0, waits ending at 5.0 and 3.5 give 0.5; an overdue wait counts as
        // 0.
        first = std::min(first, std::max(0.0, p.wakeAt - time_));
        break;
      case WaitKind::NextFrame:
        if (!p.quiet) return 0;
        break;
      case WaitKind::EndOfFrame:
        return 0;
      case WaitKind::None:
        break;
    }
  }
  return first;
}

size_t Scheduler::Count() const {
  return static_cast<size_t>(std::count_if(tasks_.begin(), tasks_.end(),
                                           [](const Record& r) { return !r.stopped && !r.handle.done(); }));
}

size_t Scheduler::CountFor(const Behaviour* owner) const {
  return static_cast<size_t>(std::count_if(tasks_.begin(), tasks_.end(), [owner](const Record& r) {
    return r.owner == owner && !r.stopped && !r.handle.done();
  }));
}

}  // namespace eng
