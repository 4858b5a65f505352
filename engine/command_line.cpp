/*
 * Reads a program's arguments against a table of options and words the help and error texts from
 * that same table. Each builder packs a check and a store into a closure that holds a reference to
 * the caller's variable, so those variables must outlive every Parse. Add fills the table, Parse
 * walks the arguments and calls the closures, and Read wraps both Parse and Usage for a main,
 * turning the outcome into output and an exit status.
 */
#include "engine/command_line.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace eng {
namespace {

constexpr std::string_view kHelp = "--help";
constexpr std::string_view kShortHelp = "-h";
constexpr std::string_view kVersion = "--version";
// Plain words are shown as typed; anything else (control bytes, a whole
// paragraph) is escaped and cut short.
constexpr std::size_t kShownChars = 40;

// Spaces, control bytes and bytes from 0x7f up make a text not plain, whether char is signed or
// not. An empty text is quoted too, so that it can be seen in the message.
std::string Shown(std::string_view text) {
  const bool plain = !text.empty() && text.size() <= kShownChars &&
                     std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7f; });
  return plain ? std::string(text) : Quoted(text, kShownChars);
}

// Six significant digits, for messages only: 3600 stays "3600", while 1234567 becomes
// "1.23457e+06". The check itself uses the exact bound.
std::string FormatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// One body for both std::string and std::optional<std::string> targets; an optional left unset
// tells that the option was not given.
template <class Target>
CommandOption MakeTextOption(std::string name, std::string value, std::string help, Target& target,
                             bool nonEmpty) {
  return {.name = std::move(name),
          .value = std::move(value),
          .help = std::move(help),
          .expects = nonEmpty ? "a text that is not empty" : "",
          .take = [&target, nonEmpty](std::string_view text) {
            if (nonEmpty && text.empty()) return false;
            target = std::string(text);
            return true;
          }};
}

}  // namespace

// The empty placeholder is what marks a flag: Parse then takes no value and calls the conversion
// with an empty text.
CommandOption FlagOption(std::string name, std::string help, bool& target) {
  return {.name = std::move(name), .value = {}, .help = std::move(help), .expects = {},
          .take = [&target](std::string_view) {
            target = true;
            return true;
          }};
}

CommandOption TextOption(std::string name, std::string value, std::string help, std::string& target,
                         bool nonEmpty) {
  return MakeTextOption(std::move(name), std::move(value), std::move(help), target, nonEmpty);
}

CommandOption TextOption(std::string name, std::string value, std::string help,
                         std::optional<std::string>& target, bool nonEmpty) {
  return MakeTextOption(std::move(name), std::move(value), std::move(help), target, nonEmpty);
}

CommandOption SecondsOption(std::string name, std::string value, std::string help, double& target,
                            double maxSeconds) {
  assert(std::isfinite(maxSeconds) && maxSeconds > 0 && "SecondsOption: the bound must be a positive time");
  return {.name = std::move(name),
          .value = std::move(value),
          .help = std::move(help),
          .expects = "seconds from 0 to " + FormatNumber(maxSeconds),
          .take = [&target, maxSeconds](std::string_view text) {
            double parsed = 0;
            // The finite check is needed for NaN, which would pass both range comparisons. Parsing
            // goes into a local, so a refused value leaves the target alone.
            if (!ParseWhole(text, parsed) || !std::isfinite(parsed) || parsed < 0 || parsed > maxSeconds)
              return false;
            target = parsed;
            return true;
          }};
}

CommandOption ChoiceOption(std::string name, std::string value, std::string help, std::optional<int>& target,
                           std::vector<int> allowed) {
  assert(!allowed.empty() && "ChoiceOption: no value to choose");
  std::string expects;
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    // Builds the list for the message: 1, 2, 4 becomes "1, 2 or 4", and a single value stands
    // alone. It must be done before `allowed` is moved into the closure below.
    if (i > 0) expects += i + 1 == allowed.size() ? " or " : ", ";
    expects += std::to_string(allowed[i]);
  }
  return {.name = std::move(name),
          .value = std::move(value),
          .help = std::move(help),
          .expects = std::move(expects),
          .take = [&target, allowed = std::move(allowed)](std::string_view text) {
            int parsed = 0;
            if (!ParseWhole(text, parsed) || std::find(allowed.begin(), allowed.end(), parsed) == allowed.end())
              return false;
            target = parsed;
            return true;
          }};
}

CommandLine::CommandLine(std::string program, std::string version)
    : program_(std::move(program)), version_(std::move(version)) {}

void CommandLine::SetSynopsis(std::initializer_list<std::string> forms) {
  assert(forms.size() > 0 && "CommandLine::SetSynopsis: a usage needs a form");
  synopsis_.assign(forms);
}

// The rules are asserts, so a build with NDEBUG does not check them. There a second option of the
// same name would be stored but never found, as Find returns the first.
void CommandLine::Add(CommandOption option) {
  assert(option.name.starts_with("--") && option.name.size() > 2 && "CommandLine::Add: a name starts with --");
  assert(option.name.find('=') == std::string::npos && "CommandLine::Add: '=' ends a name");
  assert(option.name != kHelp && option.name != kVersion && "CommandLine::Add: --help and --version are built in");
  assert(!Find(option.name) && "CommandLine::Add: the option is already there");
  assert(option.take && "CommandLine::Add: an option needs a conversion");
  options_.push_back(std::move(option));
}

// Elements of an initializer_list are const, so each option is copied; the copied closures still
// refer to the same targets.
void CommandLine::Add(std::initializer_list<CommandOption> options) {
  for (const CommandOption& option : options) Add(option);
}

// The pointer goes into options_ and holds only until the next Add, which may move the vector's
// storage.
const CommandOption* CommandLine::Find(std::string_view name) const {
  for (const CommandOption& option : options_)
    if (option.name == name) return &option;
  return nullptr;
}

// Values are stored as they are read, so those before a problem, or before --help, have already
// reached their targets when this returns. Const covers the table, not the targets.
CommandOutcome CommandLine::Parse(std::span<const char* const> args) const {
  using Kind = CommandOutcome::Kind;
  const auto bad = [](std::string problem) { return CommandOutcome{Kind::BadUsage, std::move(problem)}; };
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A null entry is read as an empty argument and so refused as unexpected.
    const std::string_view arg = args[i] ? args[i] : "";
    if (arg == kHelp || arg == kShortHelp) return {Kind::Help, {}};
    if (arg == kVersion) return {Kind::Version, {}};
    if (!arg.starts_with("--") || arg.size() == 2) {
      // No program here takes words beside its options; "-x" is a mistyped option.
      const bool option = arg.size() > 1 && arg.starts_with("-") && arg != "--";
      return bad((option ? "unknown option " : "unexpected argument ") + Shown(arg));
    }
    // Only the first '=' splits: "--opt=a=b" gives the value "a=b". Without one, substr takes the
    // whole argument as the name.
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const bool joined = equals != std::string_view::npos;  // --opt=value
    const std::string_view attached = joined ? arg.substr(equals + 1) : std::string_view();
    // The bare forms returned above, so only something like "--help=x" gets here.
    if (name == kHelp || name == kVersion) return bad(std::string(name) + " takes no value");
    const CommandOption* option = Find(name);
    if (!option) return bad("unknown option " + Shown(name));
    if (option->value.empty()) {
      if (joined) return bad(option->name + " takes no value");
      option->take({});
      continue;
    }
    std::string_view value;
    if (joined) {
      // "--opt=" hands over an empty value, which counts as given; the conversion decides whether
      // to accept it.
      value = attached;
    } else if (i + 1 < args.size() && args[i + 1]) {
      // The next argument is taken whatever it looks like, so "--opt -5" works, and in "--opt
      // --help" the help word is the value.
      value = args[++i];
    } else {
      return bad(option->name + " needs a value");
    }
    if (!option->take(value)) {
      std::string problem = "bad value for " + option->name + ": " + Shown(value);
      if (!option->expects.empty()) problem += " (" + option->expects + ")";
      return bad(std::move(problem));
    }
  }
  return {};
}

// Lays the options out in two columns, in the order they were added, with the built-in ones last.
std::string CommandLine::Usage() const {
  struct Row {
    std::string left;
    std::string_view help;
  };
  std::vector<Row> rows;
  for (const CommandOption& option : options_)
    rows.push_back({option.value.empty() ? option.name : option.name + " " + option.value, option.help});
  rows.push_back({std::string(kVersion), "the program's name and version"});
  rows.push_back({std::string(kHelp), "this text"});
  std::size_t width = 0;
  for (const Row& row : rows) width = std::max(width, row.left.size());
  // Lines up continuation lines with the help column: two spaces, the widest left part, two more.
  // If "--version" is the widest, with 9 characters, that makes 13.
  const std::string indent(2 + width + 2, ' ');

  std::string out;
  for (std::size_t i = 0; i < synopsis_.size(); ++i)
    out += (i == 0 ? "usage: " : "       ") + program_ + " " + synopsis_[i] + "\n";
  for (const Row& row : rows) {
    // The padding is never under two spaces, as width is the largest left part; "--help" beside a
    // width of 9 gets 5.
    out += "  " + row.left + std::string(width + 2 - row.left.size(), ' ');
    std::string_view help = row.help;
    for (std::size_t end; (end = help.find('\n')) != std::string_view::npos; help.remove_prefix(end + 1)) {
      out += help.substr(0, end);
      out += "\n" + indent;
    }
    out += help;
    out += "\n";
  }
  return out + footer_;
}

// An empty result means run; otherwise main should return the status given.
std::optional<int> CommandLine::Read(int argc, const char* const* argv) const {
  // Without this test an argc of 0 would turn argc - 1 into a huge span length.
  const std::span<const char* const> args =
      argc > 1 ? std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1))
               : std::span<const char* const>();
  const CommandOutcome outcome = Parse(args);
  switch (outcome.kind) {
    case CommandOutcome::Kind::Run:
      return std::nullopt;
    case CommandOutcome::Kind::Help:
      std::fputs(Usage().c_str(), stdout);
      // Output to stdout may sit in a buffer, so a failed write can show up only at the flush; it
      // then turns the status into 1.
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandOutcome::Kind::Version:
      std::fputs(VersionLine().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandOutcome::Kind::BadUsage:
      break;
  }
  std::fprintf(stderr, "%s: %s\n%s", program_.c_str(), outcome.problem.c_str(), Usage().c_str());
  return kUsageStatus;
}

// "/usr/bin/tool" gives "tool". A null or empty argv0 uses the fallback, and so does a path ending
// in '/', which leaves no name.
std::string ProgramName(const char* argv0, std::string_view fallback) {
  const std::string_view path = argv0 && *argv0 ? argv0 : fallback;
  const std::size_t slash = path.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(base.empty() ? fallback : base);
}

}  // namespace eng
