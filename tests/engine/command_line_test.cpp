// The command-line parser: both value forms, flags, the built-in options, the
// three kinds of bad usage with their messages, and the checked conversions
// at and past their bounds.
#include "engine/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using Kind = eng::CommandOutcome::Kind;

// The variables the options write to. The starting values are ones the tests can tell from a value
// that was read, and an empty optional means the option was never given.
struct Targets {
  bool flag = false;
  std::string text = "unset";
  std::optional<std::string> name;
  int count = 3;
  std::optional<uint64_t> seed;
  double until = 2;
  std::optional<int> mode;
};

// Builds a parser with one option of each sort. The options write straight into the given Targets,
// so it must outlive the returned parser. The final true on --name refuses an empty text, which
// --text accepts; --seed names no upper bound and so gets the largest its type holds.
eng::CommandLine MakeLine(Targets& t) {
  eng::CommandLine line("prog", "9.8.7");
  line.Add({
      eng::FlagOption("--flag", "a flag", t.flag),
      eng::TextOption("--text", "T", "any text", t.text),
      eng::TextOption("--name", "NAME", "a name\nthat is not empty", t.name, true),
      eng::WholeOption<int>("--count", "N", "from 1 to 10", t.count, 1, 10),
      eng::WholeOption<uint64_t>("--seed", "N", "any seed", t.seed, 0),
      eng::SecondsOption("--until", "SECONDS", "a time", t.until, 86400),
      eng::ChoiceOption("--mode", "0|1|10", "a mode", t.mode, {0, 1, 10}),
  });
  return line;
}

// Takes the arguments without a program name in front. The parser is new for each call, but the
// Targets keep what earlier calls wrote.
eng::CommandOutcome Parse(Targets& t, const std::vector<const char*>& args) { return MakeLine(t).Parse(args); }

TEST(CommandLine, ReadsBothValueFormsFlagsAndBuiltIns) {
  struct Case {
    std::vector<const char*> args;
    Kind kind;
    Targets want;
  };
  // Gives the starting values with one edit made, so each case states only what its arguments
  // should change and the checks catch any other field that was touched.
  const auto with = [](auto edit) {
    Targets t;
    edit(t);
    return t;
  };
  // The --help case followed by --nope shows that parsing stops at the first built-in: the 4
  // before it is stored and the unknown option after it is never reported.
  const Case cases[] = {
      {{}, Kind::Run, {}},
      {{"--count", "5"}, Kind::Run, with([](Targets& t) { t.count = 5; })},
      {{"--count=5"}, Kind::Run, with([](Targets& t) { t.count = 5; })},
      {{"--count", "1", "--count=10"}, Kind::Run, with([](Targets& t) { t.count = 10; })},  // the last one wins
      {{"--flag"}, Kind::Run, with([](Targets& t) { t.flag = true; })},
      {{"--text="}, Kind::Run, with([](Targets& t) { t.text = ""; })},
      {{"--text", ""}, Kind::Run, with([](Targets& t) { t.text = ""; })},
      {{"--text=a=b"}, Kind::Run, with([](Targets& t) { t.text = "a=b"; })},  // the first '=' ends the name
      {{"--text", "--flag"}, Kind::Run, with([](Targets& t) { t.text = "--flag"; })},  // a value is taken as is
      {{"--name=Home"}, Kind::Run, with([](Targets& t) { t.name = "Home"; })},
      {{"--seed", "0"}, Kind::Run, with([](Targets& t) { t.seed = 0; })},
      {{"--seed=18446744073709551615"}, Kind::Run, with([](Targets& t) { t.seed = UINT64_MAX; })},
      {{"--until", "0"}, Kind::Run, with([](Targets& t) { t.until = 0; })},
      {{"--until=2.5"}, Kind::Run, with([](Targets& t) { t.until = 2.5; })},
      {{"--until", "86400"}, Kind::Run, with([](Targets& t) { t.until = 86400; })},
      {{"--until", "1e2"}, Kind::Run, with([](Targets& t) { t.until = 100; })},
      {{"--mode", "0"}, Kind::Run, with([](Targets& t) { t.mode = 0; })},
      {{"--mode=10"}, Kind::Run, with([](Targets& t) { t.mode = 10; })},
      {{"--help"}, Kind::Help, {}},
      {{"-h"}, Kind::Help, {}},
      {{"--count", "4", "--help", "--nope"}, Kind::Help, with([](Targets& t) { t.count = 4; })},
      {{"--version"}, Kind::Version, {}},
  };
  for (const Case& c : cases) {
    // The arguments joined into one line, so that a failure names its case.
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    // New for each case, so nothing carries over from the one before.
    Targets t;
    const eng::CommandOutcome outcome = Parse(t, c.args);
    EXPECT_EQ(outcome.kind, c.kind) << shown << outcome.problem;
    EXPECT_EQ(outcome.problem, "") << shown;
    EXPECT_EQ(t.flag, c.want.flag) << shown;
    EXPECT_EQ(t.text, c.want.text) << shown;
    EXPECT_EQ(t.name, c.want.name) << shown;
    EXPECT_EQ(t.count, c.want.count) << shown;
    EXPECT_EQ(t.seed, c.want.seed) << shown;
    EXPECT_EQ(t.until, c.want.until) << shown;
    EXPECT_EQ(t.mode, c.want.mode) << shown;
  }
}

TEST(CommandLine, NamesWhatIsWrongAndLeavesTheTargetAsItWas) {
  struct Case {
    std::vector<const char*> args;
    std::string problem;
  };
  // The messages are compared in full. An argument is shown bare, but in quotes when it is empty
  // or holds a space or a control character, which is itself written as an escape. Numbers too
  // large for the type, such as 99999999999 for an int or 18446744073709551616 for the seed, get
  // the same message as those just out of bounds.
  const Case cases[] = {
      {{"--nope"}, "unknown option --nope"},
      {{"--nope=3"}, "unknown option --nope"},
      {{"--count", "2", "--nope", "--help"}, "unknown option --nope"},  // read in order
      {{"-x"}, "unknown option -x"},
      {{"--\x1b[2J"}, "unknown option \"--\\x1b[2J\""},
      {{"stray"}, "unexpected argument stray"},
      {{"--"}, "unexpected argument --"},
      {{"--count"}, "--count needs a value"},
      {{"--flag", "--text"}, "--text needs a value"},
      {{"--flag=1"}, "--flag takes no value"},
      {{"--flag="}, "--flag takes no value"},
      {{"--help=1"}, "--help takes no value"},
      {{"--version="}, "--version takes no value"},
      {{"--count", "x"}, "bad value for --count: x (a whole number from 1 to 10)"},
      {{"--count="}, "bad value for --count: \"\" (a whole number from 1 to 10)"},
      {{"--count", "0"}, "bad value for --count: 0 (a whole number from 1 to 10)"},
      {{"--count", "11"}, "bad value for --count: 11 (a whole number from 1 to 10)"},
      {{"--count", "99999999999"}, "bad value for --count: 99999999999 (a whole number from 1 to 10)"},
      {{"--count", "+5"}, "bad value for --count: +5 (a whole number from 1 to 10)"},
      {{"--count", " 5"}, "bad value for --count: \" 5\" (a whole number from 1 to 10)"},
      {{"--count", "5.0"}, "bad value for --count: 5.0 (a whole number from 1 to 10)"},
      {{"--seed", "-1"}, "bad value for --seed: -1 (a whole number from 0 to 18446744073709551615)"},
      {{"--seed", "18446744073709551616"},
       "bad value for --seed: 18446744073709551616 (a whole number from 0 to 18446744073709551615)"},
      {{"--until", "1e18"}, "bad value for --until: 1e18 (seconds from 0 to 86400)"},
      {{"--until", "86400.5"}, "bad value for --until: 86400.5 (seconds from 0 to 86400)"},
      {{"--until", "-1"}, "bad value for --until: -1 (seconds from 0 to 86400)"},
      {{"--until", "nan"}, "bad value for --until: nan (seconds from 0 to 86400)"},
      {{"--until", "inf"}, "bad value for --until: inf (seconds from 0 to 86400)"},
      {{"--until", "1e99999"}, "bad value for --until: 1e99999 (seconds from 0 to 86400)"},
      {{"--until", "3s"}, "bad value for --until: 3s (seconds from 0 to 86400)"},
      {{"--mode", "2"}, "bad value for --mode: 2 (0, 1 or 10)"},
      {{"--name", ""}, "bad value for --name: \"\" (a text that is not empty)"},
  };
  for (const Case& c : cases) {
    Targets t;
    const eng::CommandOutcome outcome = Parse(t, c.args);
    EXPECT_EQ(outcome.kind, Kind::BadUsage) << c.problem;
    EXPECT_EQ(outcome.problem, c.problem);
    // Only fields that no case sets are checked here. The flag and the count are left out because
    // some cases give them a good value before the bad argument, as --count 2 does before --nope.
    EXPECT_EQ(t.until, 2) << c.problem;
    EXPECT_EQ(t.seed, std::nullopt) << c.problem;
    EXPECT_EQ(t.mode, std::nullopt) << c.problem;
    EXPECT_EQ(t.name, std::nullopt) << c.problem;
  }
  // A bad value leaves the last good one: the count stays at the 4 read earlier in the same line
  // and doesn't go back to its default of 3.
  Targets t;
  EXPECT_EQ(Parse(t, {"--count", "4", "--count", "x"}).kind, Kind::BadUsage);
  EXPECT_EQ(t.count, 4);
}

// The help column is set by the longest option: --until SECONDS has 15 characters, and with two
// spaces before and two after, every help text starts after 19. The second line of a help text is
// indented to the same place.
TEST(CommandLine, UsageAlignsTheHelpAndEndsWithTheBuiltIns) {
  Targets t;
  eng::CommandLine line = MakeLine(t);
  // Each entry becomes a usage line of its own, with the later ones lined up under the first.
  line.SetSynopsis({"[options]", "--name NAME [options]"});
  // The footer is printed as given, so it has to bring its own line end.
  line.SetFooter("exit status: 0 done\n");
  EXPECT_EQ(line.Usage(),
            "usage: prog [options]\n"
            "       prog --name NAME [options]\n"
            "  --flag           a flag\n"
            "  --text T         any text\n"
            "  --name NAME      a name\n"
            "                   that is not empty\n"
            "  --count N        from 1 to 10\n"
            "  --seed N         any seed\n"
            "  --until SECONDS  a time\n"
            "  --mode 0|1|10    a mode\n"
            "  --version        the program's name and version\n"
            "  --help           this text\n"
            "exit status: 0 done\n");
  EXPECT_EQ(line.VersionLine(), "prog 9.8.7\n");
}

// Read is what a main function calls: a number means exit with that status, and an empty result
// means go on and run.
TEST(CommandLine, ReadPrintsWhatTheOutcomeAsksAndGivesTheExitStatus) {
  Targets t;
  const eng::CommandLine line = MakeLine(t);
  // Takes the list by value, since it puts a program name in front: Read skips the first argument,
  // as main's argv has it. Messages still begin with prog, the name given to the parser, and not
  // with this path.
  const auto read = [&](std::vector<const char*> args) {
    args.insert(args.begin(), "/bin/prog");
    return line.Read(static_cast<int>(args.size()), args.data());
  };
  testing::internal::CaptureStdout();
  EXPECT_EQ(read({"--version"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "prog 9.8.7\n");
  // Help that was asked for goes to the standard output with status 0, while the usage after a
  // mistake goes to the error output with its own status.
  testing::internal::CaptureStdout();
  EXPECT_EQ(read({"--help"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), line.Usage());
  testing::internal::CaptureStderr();
  EXPECT_EQ(read({"--count", "0"}), eng::kUsageStatus);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "prog: bad value for --count: 0 (a whole number from 1 to 10)\n" + line.Usage());
  // Both streams are captured, to show that a good command line prints nothing at all.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(read({"--count", "7"}), std::nullopt);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The parser is const, yet the value arrives, because it is written through to the Targets and
  // not kept in the parser.
  EXPECT_EQ(t.count, 7);
  EXPECT_EQ(line.Read(0, nullptr), std::nullopt);  // no argv[0] at all
}

// The name is what follows the last slash. The fallback is used when nothing is left, as with
// build/ or an empty text, and when there is no name at all.
TEST(ProgramName, IsTheCommandWithoutItsFolder) {
  struct Case {
    const char* argv0;
    const char* want;
  };
  const Case cases[] = {
      {"/usr/local/bin/facet-sim", "facet-sim"},
      {"./my-facet", "my-facet"},
      {"facet", "facet"},
      {"build/", "fallback"},
      {"", "fallback"},
      {nullptr, "fallback"},
  };
  // The null case is shown as a word, so no null pointer is passed on to be printed.
  for (const Case& c : cases) EXPECT_EQ(eng::ProgramName(c.argv0, "fallback"), c.want) << (c.argv0 ? c.argv0 : "null");
}

}  // namespace
