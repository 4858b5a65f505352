// An audio out that makes its clips on a worker thread, so that synthesis
// never delays a frame. It wraps the output that plays them and forwards
// every call to it under one lock (the worker adds clips to it too).
//
// Contract:
// - AddClipsLater returns the ids at once; the clips are made in the order
//   asked for, except that effect batches go before music batches.
// - Nothing is made before Start(): the app calls it once the first frame is
//   shown, so start-up does not compete with synthesis. Batches asked for
//   later start at once.
// - PlayEffect of a clip not made yet plays it when it is made, if that is
//   within kEffectWait of the request; later it is dropped.
// - PlayMusic of a clip not made yet starts it when it is made, unless
//   another PlayMusic came in between.
// - Without an audible output nothing is made: clips are only named.
// - The destructor waits for the batch being made and drops the rest.
// - Made with Worker::Caller (a platform without threads), it starts no
//   thread: the owner calls Work between frames, after Start, and each call
//   makes clips on the caller's thread within the time it is given. A batch
//   added in steps (AddClipsInSteps) is made in pieces: a step, then each of
//   its clips handed to the output apart. Each piece is timed; a call does
//   at least one, and no further one once a piece as long as the last one,
//   or the fourth longest of the last 16, would end past its time, so it
//   keeps to its time
//   as long as pieces do not suddenly grow (a few slices overrun until four
//   longer ones have been seen) and the system does not hold it up. Any
//   other batch is made whole in the call that starts it.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_out.h"

namespace plat {

class BackgroundAudioOut final : public AudioOut {
 public:
  static constexpr double kEffectWait = 0.1;  // seconds
  using Clock = std::function<double()>;       // seconds, steady

  enum class Worker { Thread, Caller };

  explicit BackgroundAudioOut(std::unique_ptr<AudioOut> out, Clock clock = {}, Worker worker = Worker::Thread);
  ~BackgroundAudioOut() override;
  BackgroundAudioOut(const BackgroundAudioOut&) = delete;
  BackgroundAudioOut& operator=(const BackgroundAudioOut&) = delete;

  void Start();
  // Worker::Caller: makes clips until `seconds` have passed by the clock
  // (at least one step); false when nothing waits (or before Start).
  bool Work(double seconds);

  int AddClip(AudioClip clip) override;
  std::vector<int> AddClipsLater(AudioSource source, const std::vector<std::string>& names,
                                 const ClipMaker& make) override;
  std::vector<int> AddClipsInSteps(AudioSource source, const std::vector<std::string>& names,
                                   const ClipStepsMaker& make) override;
  void PlayMusic(int clip) override;
  void PlayEffect(int clip, float volume) override;
  void SetMuted(AudioSource source, bool muted) override;
  bool IsMuted(AudioSource source) const override;
  void SetPaused(bool paused) override;
  bool Audible() const override { return audible_; }

  // True once every batch asked for has been made (for tools and tests).
  bool Idle() const;
  // Blocks until Idle() or `seconds` have passed; true when idle.
  bool WaitIdle(double seconds) const;
  AudioOut& output() { return *out_; }

 private:
  struct Batch {
    AudioSource source;
    std::vector<std::string> names;
    std::vector<int> ids;
    ClipMaker make;         // one of the two
    ClipStepsMaker steps;
  };
  struct Waiting {
    int clip;
    float volume;
    double deadline;
  };
  static constexpr int kNotMade = -1;
  static constexpr size_t kRecentPieces = 16, kOutliers = 3;
  void Work();
  double PieceEstimate() const;
  void WorkPiece();
  void InstallOne(Batch& batch, size_t index, AudioClip clip);
  void PlayWaiting();
  void MakeFront(std::unique_lock<std::mutex>& lock);
  std::vector<int> Queue(Batch batch);
  void Install(Batch& batch, std::vector<AudioClip> clips);
  bool Made(int clip) const;

  std::unique_ptr<AudioOut> out_;
  Clock clock_;
  const bool audible_;
  const Worker workerKind_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<int> inner_;  // our id -> the output's id, kNotMade until made
  std::deque<Batch> queue_;
  std::vector<Waiting> waitingEffects_;
  int waitingMusic_ = -1;
  std::optional<Batch> current_;         // Worker::Caller: the batch being made in steps
  std::unique_ptr<ClipSteps> currentSteps_;
  bool currentMade_ = false;  // its last step is done; its clips go to the output piece by piece
  std::vector<AudioClip> currentClips_;
  size_t installed_ = 0;
  std::array<double, kRecentPieces> recentPieces_{};  // seconds each of the last pieces took (Worker::Caller)
  size_t nextPiece_ = 0;
  bool started_ = false;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace plat
