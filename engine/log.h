// The diagnostic log: one line per event worth telling a person about.
// Lines go to stderr (unless echo is off) and are kept in memory so the
// headless runner can dump them and tests can assert on them. Each engine
// owns one (Engine::log()), so two engines in one process keep apart what
// they tell. A worker thread (sound synthesis) may write a line; the lines
// are read on the main thread.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Log {
 public:
  void Line(std::string_view line);
  const std::vector<std::string>& lines() const { return lines_; }
  void Clear();
  // Tests silence the stderr echo while still collecting lines.
  void SetEcho(bool echo) { echo_ = echo; }
  bool echo() const { return echo_; }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  bool echo_ = true;
};

}  // namespace eng
