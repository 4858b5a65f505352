#include "platform/background_audio_out.h"

#include <algorithm>
#include <utility>

namespace plat {

namespace {
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

BackgroundAudioOut::BackgroundAudioOut(std::unique_ptr<AudioOut> out, Clock clock, Worker worker)
    : out_(std::move(out)),
      clock_(clock ? std::move(clock) : Clock(SteadySeconds)),
      audible_(out_->Audible()),
      workerKind_(worker) {}

// The join happens after the lock is released, since the worker needs the mutex to install its
// batch and to see stopping_. If Start was not called there is no thread to join.
BackgroundAudioOut::~BackgroundAudioOut() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void BackgroundAudioOut::Start() {
  const std::lock_guard lock(mutex_);
  if (started_) return;
  started_ = true;
  if (workerKind_ == Worker::Thread) worker_ = std::thread([this] { Work(); });
}

bool BackgroundAudioOut::Work(double seconds) {
  std::unique_lock lock(mutex_);
  if (workerKind_ != Worker::Caller || !started_ || (queue_.empty() && !current_)) return false;
  const double end = clock_() + seconds;
  // Every piece but the slice's first must fit by what the last pieces
  // took: a slow phone's pieces are several times this machine's, and a
  // slice that runs over is a frame that comes late.
  for (bool first = true; (current_ || !queue_.empty()) && (first || clock_() + PieceEstimate() < end);
       first = false) {
    const double began = clock_();
    if (!current_ && !queue_.front().steps) {
      MakeFront(lock);
    } else {
      WorkPiece();
    }
    recentPieces_[nextPiece_++ % recentPieces_.size()] = clock_() - began;
  }
  return true;
}

// The last piece, or the fourth longest of the last 16 if longer: a piece
// the system held up now and then (a browser throttling its page stops it
// for a millisecond or two every few hundred microseconds; a loaded machine
// preempts it) must not leave every slice making one piece, yet pieces that
// grow for good count from the fourth, and the first ones at once.
double BackgroundAudioOut::PieceEstimate() const {
  std::array<double, kRecentPieces> sorted = recentPieces_;
  std::nth_element(sorted.begin(), sorted.end() - kOutliers - 1, sorted.end());
  const double last = recentPieces_[(nextPiece_ + kRecentPieces - 1) % kRecentPieces];
  return std::max(last, sorted[kRecentPieces - kOutliers - 1]);
}

// One piece of the batch made in steps: starting it, a step, or handing one
// of its clips to the output (a loop is a megabyte to move). Lock held.
void BackgroundAudioOut::WorkPiece() {
  if (!current_) {
    current_ = std::move(queue_.front());
    queue_.pop_front();
    currentSteps_ = current_->steps();
    busy_ = true;
  }
  if (!currentMade_) {
    if (currentSteps_->Step()) return;
    currentMade_ = true;
    currentClips_ = MatchClips(current_->names, currentSteps_->Take());
    currentSteps_.reset();
    return;
  }
  if (installed_ < currentClips_.size()) {
    InstallOne(*current_, installed_, std::move(currentClips_[installed_]));
    ++installed_;
  }
  if (installed_ < currentClips_.size()) return;
  PlayWaiting();
  current_.reset();
  currentClips_.clear();
  currentMade_ = false;
  installed_ = 0;
  busy_ = false;
  changed_.notify_all();
}

int BackgroundAudioOut::AddClip(AudioClip clip) {
  const std::lock_guard lock(mutex_);
  inner_.push_back(out_->AddClip(std::move(clip)));
  return static_cast<int>(inner_.size()) - 1;
}

std::vector<int> BackgroundAudioOut::AddClipsLater(AudioSource source, const std::vector<std::string>& names,
                                                   const ClipMaker& make) {
  if (!audible_ || !make) return AudioOut::AddClipsLater(source, names, nullptr);
  return Queue(Batch{source, names, {}, make, {}});
}

std::vector<int> BackgroundAudioOut::AddClipsInSteps(AudioSource source, const std::vector<std::string>& names,
                                                     const ClipStepsMaker& make) {
  if (!audible_ || !make) return AudioOut::AddClipsLater(source, names, nullptr);
  // A thread makes the batch whole: its time is its own.
  if (workerKind_ == Worker::Thread) return AudioOut::AddClipsInSteps(source, names, make);
  return Queue(Batch{source, names, {}, {}, make});
}

std::vector<int> BackgroundAudioOut::Queue(Batch batch) {
  const std::lock_guard lock(mutex_);
  for (size_t i = 0; i < batch.names.size(); ++i) {
    batch.ids.push_back(static_cast<int>(inner_.size()));
    inner_.push_back(kNotMade);
  }
  std::vector<int> ids = batch.ids;
  // Effects go before any music still waiting: a missing click is heard,
  // music a moment late is not.
  auto at = batch.source == AudioSource::Effects
                ? std::find_if(queue_.begin(), queue_.end(), [](const Batch& b) { return b.source == AudioSource::Music; })
                : queue_.end();
  queue_.insert(at, std::move(batch));
  changed_.notify_all();
  return ids;
}

// The caller holds the lock. A negative id gives false, so an empty waitingMusic_ can be passed as
// it is.
bool BackgroundAudioOut::Made(int clip) const {
  return clip >= 0 && static_cast<size_t>(clip) < inner_.size() && inner_[static_cast<size_t>(clip)] != kNotMade;
}

void BackgroundAudioOut::PlayMusic(int clip) {
  const std::lock_guard lock(mutex_);
  const bool known = clip >= 0 && static_cast<size_t>(clip) < inner_.size();
  if (known && !Made(clip)) {
    // One slot: a later request replaces this one, and the current music plays on meanwhile.
    waitingMusic_ = clip;
    return;
  }
  // Without this an older waiting request would start over the music chosen now.
  waitingMusic_ = -1;
  out_->PlayMusic(known ? inner_[static_cast<size_t>(clip)] : -1);  // an unknown id is the output's to report
}

void BackgroundAudioOut::PlayEffect(int clip, float volume) {
  const std::lock_guard lock(mutex_);
  const bool known = clip >= 0 && static_cast<size_t>(clip) < inner_.size();
  if (known && !Made(clip)) {
    waitingEffects_.push_back({clip, volume, clock_() + kEffectWait});
    return;
  }
  out_->PlayEffect(known ? inner_[static_cast<size_t>(clip)] : -1, volume);
}

void BackgroundAudioOut::SetMuted(AudioSource source, bool muted) {
  const std::lock_guard lock(mutex_);
  out_->SetMuted(source, muted);
}

void BackgroundAudioOut::SetPaused(bool paused) {
  const std::lock_guard lock(mutex_);
  out_->SetPaused(paused);
}

bool BackgroundAudioOut::IsMuted(AudioSource source) const {
  const std::lock_guard lock(mutex_);
  return out_->IsMuted(source);
}

bool BackgroundAudioOut::Idle() const {
  const std::lock_guard lock(mutex_);
  // busy_ covers the batch that has left the queue but is not installed yet.
  return queue_.empty() && !busy_;
}

bool BackgroundAudioOut::WaitIdle(double seconds) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return queue_.empty() && !busy_; });
}

void BackgroundAudioOut::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    MakeFront(lock);
  }
}

// Called with the lock held and a batch waiting; makes it without the lock.
void BackgroundAudioOut::MakeFront(std::unique_lock<std::mutex>& lock) {
  Batch batch = std::move(queue_.front());
  queue_.pop_front();
  busy_ = true;
  lock.unlock();
  std::vector<AudioClip> clips = MatchClips(batch.names, batch.make());
  lock.lock();
  Install(batch, std::move(clips));
  busy_ = false;
  changed_.notify_all();
}

// Called with the lock held.
void BackgroundAudioOut::Install(Batch& batch, std::vector<AudioClip> clips) {
  for (size_t i = 0; i < clips.size(); ++i) InstallOne(batch, i, std::move(clips[i]));
  PlayWaiting();
}

void BackgroundAudioOut::InstallOne(Batch& batch, size_t index, AudioClip clip) {
  inner_[static_cast<size_t>(batch.ids[index])] = out_->AddClip(std::move(clip));
}

// What was asked to play before its clip was made. Lock held.
void BackgroundAudioOut::PlayWaiting() {
  const double now = clock_();
  std::erase_if(waitingEffects_, [&](const Waiting& w) {
    if (now > w.deadline) return true;  // too late to belong to what asked for it
    if (!Made(w.clip)) return false;
    out_->PlayEffect(inner_[static_cast<size_t>(w.clip)], w.volume);
    return true;
  });
  if (Made(waitingMusic_)) {
    out_->PlayMusic(inner_[static_cast<size_t>(waitingMusic_)]);
    waitingMusic_ = -1;
  }
}

}  // namespace plat
