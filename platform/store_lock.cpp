#include "platform/store_lock.h"

#include <fcntl.h>
#include <unistd.h>
#if !defined(__EMSCRIPTEN__)
#include <sys/file.h>
#endif

#include <cerrno>
#include <cstring>
#include <utility>

namespace plat {
namespace {

// The web build's file system belongs to one page; its tabs are kept apart by
// the browser's own lock, so here there is nothing to exclude.
#if defined(__EMSCRIPTEN__)
int TryLock(int) { return 0; }
#else
int TryLock(int fd) {
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  return r;
}
#endif

}  // namespace

StoreLock::StoreLock(const std::string& storePath) {
  const std::string path = LockPath(storePath);
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    problem_ = "cannot open '" + path + "': " + std::strerror(errno);
    return;
  }
  if (TryLock(fd_) != 0) {
    const int err = errno;
    busy_ = err == EWOULDBLOCK || err == EAGAIN;
    problem_ = busy_ ? "another game holds '" + path + "'" : "cannot lock '" + path + "': " + std::strerror(err);
    ::close(fd_);
    fd_ = -1;
    return;
  }
  held_ = true;
}

void StoreLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  fd_ = -1;
  held_ = false;
}

StoreLock::~StoreLock() { Release(); }

StoreLock::StoreLock(StoreLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      held_(std::exchange(other.held_, false)),
      busy_(other.busy_),
      problem_(std::move(other.problem_)) {}

StoreLock& StoreLock::operator=(StoreLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    held_ = std::exchange(other.held_, false);
    busy_ = other.busy_;
    problem_ = std::move(other.problem_);
  }
  return *this;
}

}  // namespace plat
