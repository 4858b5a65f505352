#include "platform/url_opener.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plat {
namespace {

void LogFailure(const std::string& url, const char* what, int err) {
  std::fprintf(stderr, "facet: could not open '%s': %s: %s\n", url.c_str(), what, std::strerror(err));
}

}  // namespace

// Double fork: the middle child exits at once and is reaped here, so what it
// leaves behind is adopted by init and never lingers as our zombie. Below it
// a watcher runs xdg-open as its own child and waits for it: when xdg-open
// finds nothing that opens the address (a desktop has no program for a
// phone store's market: address), the watcher writes one line to our stderr
// while the game goes on. A close-on-exec pipe tells the parent, at once,
// whether exec itself failed (xdg-open missing).
void DesktopUrlOpener::Open(const std::string& url) {
  // Everything the children need is built before fork; after it they only
  // make async-signal-safe calls.
  std::vector<char> program = {'x', 'd', 'g', '-', 'o', 'p', 'e', 'n', '\0'};
  std::vector<char> arg(url.begin(), url.end());
  arg.push_back('\0');
  char* argv[] = {program.data(), arg.data(), nullptr};
  std::string shown;  // the address as the log line shows it: no control characters
  for (char c : url) shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  const std::string unopened = "facet: nothing on this system opens '" + shown +
                               "' (xdg-open found no program for it); the game goes on without it\n";

  int status[2];
  if (::pipe2(status, O_CLOEXEC) != 0) {
    LogFailure(url, "pipe failed", errno);
    return;
  }
  pid_t child = ::fork();
  if (child < 0) {
    int err = errno;
    ::close(status[0]);
    ::close(status[1]);
    LogFailure(url, "fork failed", err);
    return;
  }
  if (child == 0) {
    ::close(status[0]);
    pid_t watcher = ::fork();
    if (watcher < 0) {
      int err = errno;
      (void)!::write(status[1], &err, sizeof err);
      ::_exit(1);
    }
    if (watcher > 0) ::_exit(0);
    pid_t opener = ::fork();
    if (opener < 0) {
      int err = errno;
      (void)!::write(status[1], &err, sizeof err);
      ::_exit(1);
    }
    if (opener == 0) {
      int devnull = ::open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        ::dup2(devnull, STDIN_FILENO);
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
        if (devnull > STDERR_FILENO) ::close(devnull);
      }
      ::execvp(argv[0], argv);
      int err = errno;
      (void)!::write(status[1], &err, sizeof err);
      ::_exit(127);
    }
    ::close(status[1]);  // the parent reads on until xdg-open has started
    int st = 0;
    while (::waitpid(opener, &st, 0) < 0 && errno == EINTR) {
    }
    const bool failed = WIFSIGNALED(st) || (WIFEXITED(st) && WEXITSTATUS(st) != 0 && WEXITSTATUS(st) != 127);
    if (failed) (void)!::write(STDERR_FILENO, unopened.data(), unopened.size());
    ::_exit(0);
  }

  ::close(status[1]);
  int childErr = 0;
  ssize_t got;
  do {
    got = ::read(status[0], &childErr, sizeof childErr);
  } while (got < 0 && errno == EINTR);
  ::close(status[0]);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof childErr)) LogFailure(url, "cannot run xdg-open", childErr);
}

}  // namespace plat
