// A program's command line, read against a table of options.
//
// Each option has a name with its dashes ("--seed"), the placeholder of its
// value in the help ("N"; none for a flag), a help text, and a conversion
// that checks a value and stores it in the option's target. Values are given
// as "--opt value" or "--opt=value"; a flag takes none, so "--flag=x" is bad
// usage. "--help" (also "-h") and "--version" belong to every program. The
// options are read in order, a later one overriding an earlier one; the first
// problem stops the reading with one line that names the option and what is
// wrong (an unknown option, a missing value, a bad value). Outside text enters
// those lines escaped (Quoted) when it is not plain.
//
// The builders below give the checked conversions: a whole number must be the
// whole text and in its range, seconds must be finite and in theirs; on a bad
// value the target is left as it was.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/text_parse.h"

namespace eng {

// Bad usage: the exit status of a command line that cannot be read.
constexpr int kUsageStatus = 2;

struct CommandOption {
  std::string name;     // "--seed"
  std::string value;    // the value's placeholder ("N"); empty for a flag
  std::string help;     // lines after the first are indented under it
  std::string expects;  // a good value, for the message ("a whole number from 1 to 9")
  // Checks and stores a value (a flag is given none); false for a bad value.
  std::function<bool(std::string_view)> take;
};

CommandOption FlagOption(std::string name, std::string help, bool& target);
// Any text; with `nonEmpty`, an empty value is bad.
CommandOption TextOption(std::string name, std::string value, std::string help, std::string& target,
                         bool nonEmpty = false);
CommandOption TextOption(std::string name, std::string value, std::string help,
                         std::optional<std::string>& target, bool nonEmpty = false);
// Finite seconds from 0 to `maxSeconds`, in the syntax of ParseWhole<double>.
CommandOption SecondsOption(std::string name, std::string value, std::string help, double& target,
                            double maxSeconds);
// One of `allowed`; the message lists them.
CommandOption ChoiceOption(std::string name, std::string value, std::string help, std::optional<int>& target,
                           std::vector<int> allowed);

// A whole number from `min` to `max`; `Target` is T or std::optional<T>.
template <class T, class Target>
CommandOption WholeOption(std::string name, std::string value, std::string help, Target& target, T min,
                          T max = std::numeric_limits<T>::max()) {
  CommandOption option{.name = std::move(name),
                       .value = std::move(value),
                       .help = std::move(help),
                       .expects = "a whole number from " + std::to_string(min) + " to " + std::to_string(max),
                       .take = {}};
  option.take = [&target, min, max](std::string_view text) {
    T parsed{};
    if (!ParseWhole(text, parsed) || parsed < min || parsed > max) return false;
    target = parsed;
    return true;
  };
  return option;
}

struct CommandOutcome {
  enum class Kind { Run, Help, Version, BadUsage };
  Kind kind = Kind::Run;
  std::string problem;  // for BadUsage: "unknown option --foo"
};

class CommandLine {
 public:
  // `program` as the user typed it (ProgramName); `version` for --version.
  CommandLine(std::string program, std::string version);

  // The forms the usage shows after the program's name, one line each;
  // "[options]" by default.
  void SetSynopsis(std::initializer_list<std::string> forms);
  // Lines after the option list (exit statuses, notes); ends with '\n'.
  void SetFooter(std::string footer) { footer_ = std::move(footer); }
  // An option's name must be new and start with "--".
  void Add(CommandOption option);
  void Add(std::initializer_list<CommandOption> options);

  // Reads the arguments after the program's name, storing each value.
  CommandOutcome Parse(std::span<const char* const> args) const;
  std::string Usage() const;
  std::string VersionLine() const { return program_ + " " + version_ + "\n"; }

  // All of it for a main: prints the help or the version to stdout (status
  // 0), or the problem and the usage to stderr (kUsageStatus); nothing
  // printed and no status when the program is to run.
  std::optional<int> Read(int argc, const char* const* argv) const;

  const std::string& program() const { return program_; }

 private:
  const CommandOption* Find(std::string_view name) const;

  std::string program_;
  std::string version_;
  std::vector<std::string> synopsis_{"[options]"};
  std::string footer_;
  std::vector<CommandOption> options_;
};

// The command as the user typed it (argv[0] without its folder), for usage
// lines and messages; `fallback` when there is none.
std::string ProgramName(const char* argv0, std::string_view fallback);

}  // namespace eng
