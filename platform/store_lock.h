// An advisory lock on "<store>.lock" held for as long as the object lives, so
// that one game at a time writes a store. The store itself is replaced by
// rename and cannot carry the lock; the lock file is never removed (removing
// it would let a third game lock a new file while the second holds the old).
#pragma once

#include <string>

namespace plat {

class StoreLock {
 public:
  StoreLock() = default;
  // Tries once, without waiting. `problem` says why it failed.
  explicit StoreLock(const std::string& storePath);
  ~StoreLock();
  StoreLock(StoreLock&& other) noexcept;
  StoreLock& operator=(StoreLock&& other) noexcept;
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  bool held() const { return held_; }
  // Empty when held; else "held by another game" or why the lock file failed.
  const std::string& problem() const { return problem_; }
  // True when another game holds it (as opposed to a lock file that could not be made).
  bool busy() const { return busy_; }

  static std::string LockPath(const std::string& storePath) { return storePath + ".lock"; }

 private:
  void Release();
  int fd_ = -1;
  bool held_ = false;
  bool busy_ = false;
  std::string problem_;
};

}  // namespace plat
