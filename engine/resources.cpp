/*
 * Turns a resource path into a file's text, or into a refusal. LoadText checks the path's
 * characters, resolves links, confirms that the result still lies under the resolved root, and
 * only then hands the resolved path to ReadRegularFile. That function reports failure through a
 * status and a phrase, which LoadText completes into a log line; a missing file yields nullopt
 * without one.
 */
#include "engine/resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/log.h"
#include "engine/text_parse.h"

namespace eng {
namespace {

std::string Describe(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISFIFO(mode)) return "it is a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a regular file";
}

std::optional<std::string> RealPath(const std::string& path) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

}  // namespace

FileText ReadRegularFile(const std::string& path, std::size_t maxBytes) {
  FileText r;
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    // ENOTDIR means that a parent in the path is itself not a directory, so the file cannot exist
    // either.
    r.status = err == ENOENT || err == ENOTDIR ? FileText::Status::Missing : FileText::Status::Unreadable;
    r.problem = r.status == FileText::Status::Missing ? std::string("it does not exist")
                                                      : std::string("it cannot be opened: ") + std::strerror(err);
    return r;
  }
  struct stat st {};
  // The open descriptor is examined, not the path, so the file checked is the one read even if the
  // path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    r.status = FileText::Status::NotAFile;
    r.problem = Describe(st.st_mode);
    ::close(fd);
    return r;
  }
  auto tooLarge = [&] {
    r.status = FileText::Status::TooLarge;
    r.problem = "it is larger than " + std::to_string(maxBytes) + " bytes";
    r.text.clear();
    r.text.shrink_to_fit();
    ::close(fd);
    return r;
  };
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return tooLarge();
  r.text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the read before any data arrived; trying again loses nothing.
      if (errno == EINTR) continue;
      r.status = FileText::Status::Unreadable;
      r.problem = std::string("it cannot be read: ") + std::strerror(errno);
      r.text.clear();
      ::close(fd);
      return r;
    }
    if (n == 0) break;
    // The size was checked above, but a file can grow while it is read.
    if (r.text.size() + static_cast<std::size_t>(n) > maxBytes) return tooLarge();
    r.text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  r.status = FileText::Status::Ok;
  return r;
}

// A dot is not among the accepted characters, which rules out ".." as well as a caller's own
// extension; LoadText adds ".txt" after this check.
bool Resources::IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  char prev = '/';
  for (char c : path) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '/';
    if (!ok || (c == '/' && prev == '/')) return false;
    prev = c;
  }
  return true;
}

std::optional<std::string> Resources::LoadText(std::string_view path, std::size_t maxBytes) const {
  if (!IsSafePath(path)) {
    if (log_) log_->Line("resource path refused: " + Quoted(path));
    return std::nullopt;
  }
  const std::string file = root_ + "/" + std::string(path) + ".txt";
  const std::optional<std::string> real = RealPath(file);
  if (!real) return std::nullopt;  // missing: the caller says what was missing
  const std::optional<std::string> realRoot = RealPath(root_);
  // The slash is part of the comparison: with a root of /game/assets, a file under /game/assets2
  // shares the bare prefix but must not pass.
  if (!realRoot || real->compare(0, realRoot->size() + 1, *realRoot + "/") != 0) {
    if (log_) log_->Line("resource " + Quoted(path) + " refused: it leads outside the assets folder");
    return std::nullopt;
  }
  FileText read = ReadRegularFile(*real, maxBytes);
  // The file can vanish between resolving and opening, so this counts as missing too.
  if (read.status == FileText::Status::Missing) return std::nullopt;
  if (!read.ok()) {
    if (log_) log_->Line("resource " + Quoted(path) + " refused: " + read.problem);
    return std::nullopt;
  }
  // A member is not moved implicitly on return; without the move the whole text would be copied.
  return std::move(read.text);
}

}  // namespace eng
