/*
 * Feeds small scripts to ParseScript and compares the resulting events, or the error message, with
 * what is expected. Each script line holds a time in seconds, a command word and its arguments,
 * and becomes one event that remembers its line number; comments and blank lines yield none.
 * CommandName is checked as the way back from an event's kind and space to the word in the script.
 * Failures must name the offending line and leave the caller's events as they were. The board
 * commands, tap and swap, also depend on ParseScript's last argument, which allows them when left
 * out.
 */
#include "backends/headless/script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"

namespace {

using Kind = ScriptEvent::Kind;
using Space = ScriptEvent::Space;

// Board commands parse only when the run has the game's board cells.
class ScriptParse : public ::testing::Test {};

// Positions a command does not take are written as {} and still compared, so an event must leave
// them at their default.
struct CommandCase {
  std::string line;
  double time;
  Kind kind;
  Space space;
  eng::Vec2 at;
  eng::Vec2 to;
};

TEST_F(ScriptParse, EveryCommand) {
  const CommandCase cases[] = {
      {"0.5 press 240 400", 0.5, Kind::Press, Space::Screen, {240, 400}, {}},
      {"0.6 move 250.5 401", 0.6, Kind::Move, Space::Screen, {250.5f, 401}, {}},
      {"0.7 release 0 800", 0.7, Kind::Release, Space::Screen, {0, 800}, {}},
      {"1 pressw -1.5 2", 1, Kind::Press, Space::World, {-1.5f, 2}, {}},
      {"1.25 movew 0 -3.25", 1.25, Kind::Move, Space::World, {0, -3.25f}, {}},
      {"2 releasew 1e-1 4", 2, Kind::Release, Space::World, {0.1f, 4}, {}},
      {"3 back", 3, Kind::Back, Space::Screen, {}, {}},
      {"4 tap 3 8", 4, Kind::Tap, Space::Board, {3, 8}, {}},
      {"5 swap 0 0 1 0", 5, Kind::Swap, Space::Board, {0, 0}, {1, 0}},
      {"0 tap -1 9", 0, Kind::Tap, Space::Board, {-1, 9}, {}},  // the hook judges the cell
  };
  for (const auto& c : cases) {
    std::vector<ScriptEvent> out;
    std::string error;
    // Success and the count are asserted, not just expected, because out[0] below would be read
    // from an empty vector otherwise.
    ASSERT_TRUE(ParseScript(c.line, out, error)) << c.line << ": " << error;
    ASSERT_EQ(out.size(), 1u) << c.line;
    const ScriptEvent& ev = out[0];
    EXPECT_DOUBLE_EQ(ev.time, c.time) << c.line;
    EXPECT_EQ(ev.kind, c.kind) << c.line;
    EXPECT_EQ(ev.space, c.space) << c.line;
    EXPECT_EQ(ev.at, c.at) << c.line;
    EXPECT_EQ(ev.to, c.to) << c.line;
    EXPECT_EQ(ev.line, 1) << c.line;
    // Cuts the command word out of the line: in "0.5 press 240 400" the first space is at 3, so
    // the word starts at 4 and the next space at 9 gives 5 letters. In "3 back" there is no second
    // space; npos minus the start is still longer than the rest, so substr stops at the end.
    const size_t word = c.line.find(' ') + 1;
    // Kind alone is not enough to get the word back: press and pressw share Kind::Press and differ
    // only in their space.
    EXPECT_EQ(CommandName(ev.kind, ev.space), c.line.substr(word, c.line.find(' ', word) - word));
  }
}

TEST_F(ScriptParse, ClickDragWheelAndWindowCommands) {
  const std::string text =
      "1 click Canvas/Home/ClassicButton\n"
      "2 click  Main Camera/Pause  Panel   # inner spacing belongs to the names\n"
      "3 drag 240 600 240 200\n"
      "4 drag 0 0 10 20 1.5\n"
      "5 wheel -2.5\n"
      "6 focus-lost\n"
      "7 minimize\n"
      "8 restore\n";
  std::vector<ScriptEvent> out;
  std::string error;
  ASSERT_TRUE(ParseScript(text, out, error)) << error;
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0].kind, Kind::Click);
  EXPECT_EQ(out[0].path, "Canvas/Home/ClassicButton");
  // A path runs to the end of the line or the comment sign. The spaces around it are dropped, but
  // the two inside "Pause  Panel" stay, since a name may contain them.
  EXPECT_EQ(out[1].path, "Main Camera/Pause  Panel");
  EXPECT_EQ(out[2].kind, Kind::Drag);
  EXPECT_EQ(out[2].at, eng::Vec2(240, 600));
  EXPECT_EQ(out[2].to, eng::Vec2(240, 200));
  // The line gives only four numbers, so the default duration fills in; the next drag gives a
  // fifth and overrides it.
  EXPECT_DOUBLE_EQ(out[2].duration, kDefaultDragSeconds);
  EXPECT_DOUBLE_EQ(out[3].duration, 1.5);
  EXPECT_EQ(out[4].kind, Kind::Wheel);
  EXPECT_FLOAT_EQ(out[4].wheelSteps, -2.5f);
  const Kind window[] = {Kind::FocusLost, Kind::Minimize, Kind::Restore};
  const char* words[] = {"focus-lost", "minimize", "restore"};
  for (int i = 0; i < 3; ++i) {
    // The window commands follow five other events, so they sit at indices 5 to 7.
    EXPECT_EQ(out[static_cast<size_t>(5 + i)].kind, window[i]);
    EXPECT_EQ(CommandName(window[i], Space::Screen), words[i]);
  }
}

TEST_F(ScriptParse, CommentsBlankLinesAndLineEndings) {
  const std::string text =
      "# a swap, then back\r\n"
      "\n"
      "   \t\n"
      "\t1.5\tswap 3 4  3 5   # drag up\r\n"
      "#2 back\n"
      "2 back#no space needed\n"
      "0.25 press 10 20";  // no final line feed
  std::vector<ScriptEvent> out;
  std::string error;
  ASSERT_TRUE(ParseScript(text, out, error)) << error;
  ASSERT_EQ(out.size(), 3u);
  // Script order is kept; the backend sorts by time.
  EXPECT_EQ(out[0].kind, Kind::Swap);
  EXPECT_EQ(out[0].line, 4);
  EXPECT_EQ(out[0].to, eng::Vec2(3, 5));
  EXPECT_EQ(out[1].kind, Kind::Back);
  EXPECT_EQ(out[1].line, 6);
  EXPECT_EQ(out[2].kind, Kind::Press);
  EXPECT_EQ(out[2].line, 7);
  EXPECT_DOUBLE_EQ(out[2].time, 0.25);

  // A script with no commands is valid and adds no events.
  std::vector<ScriptEvent> none;
  EXPECT_TRUE(ParseScript("", none, error));
  EXPECT_TRUE(ParseScript("# only a comment\n\n", none, error));
  EXPECT_TRUE(none.empty());
}

struct ErrorCase {
  std::string text;
  std::string line;     // "script line N"
  std::string problem;  // a piece of the message
};

TEST_F(ScriptParse, ErrorsNameTheLineAndTheProblem) {
  const ErrorCase cases[] = {
      {"press 1 2", "script line 1:", "time in seconds, not \"press\""},
      {"# header\n\n1x back", "script line 3:", "time in seconds, not \"1x\""},
      {"-1 back", "script line 1:", "negative"},
      {"nan back", "script line 1:", "time in seconds"},
      {"1e999 back", "script line 1:", "time in seconds"},
      {"0 back\n2", "script line 2:", "a command must follow"},
      {"0 back\n0 back\n1 jump 3 4", "script line 3:", "unknown command \"jump\""},
      {"1 PRESS 1 2", "script line 1:", "unknown command \"PRESS\""},
      {"1 press 1", "script line 1:", "\"press\" takes 2 numbers, not 1"},
      {"1 movew 1 2 3", "script line 1:", "\"movew\" takes 2 numbers, not 3"},
      {"1 back now", "script line 1:", "\"back\" takes 0 numbers, not 1"},
      {"1 swap 1 2 3", "script line 1:", "\"swap\" takes 4 numbers, not 3"},
      {"1 press 1 two", "script line 1:", "coordinates must be numbers"},
      {"1 press inf 2", "script line 1:", "coordinates must be numbers"},
      {"1 tap 1.5 2", "script line 1:", "whole numbers from -16777216 to 16777216, not \"1.5\""},
      {"1 swap 1 2 3 x", "script line 1:", "whole numbers from -16777216 to 16777216, not \"x\""},
      {"1 click", "script line 1:", "\"click\" takes a name path"},
      {"1 click Canvas//Play", "script line 1:", "empty name"},
      {"1 click /Canvas", "script line 1:", "empty name"},
      {"1 click Canvas/", "script line 1:", "empty name"},
      {"1 drag 1 2 3", "script line 1:", "\"drag\" takes 4 numbers and an optional duration, not 3"},
      {"1 drag 1 2 3 4 5 6", "script line 1:", "not 6"},
      {"1 drag 1 2 3 4 0", "script line 1:", "more than 0 seconds"},
      {"1 drag 1 2 3 4 -1", "script line 1:", "more than 0 seconds"},
      {"1 drag 1 2 x 4", "script line 1:", "numbers within float range, not \"x\""},
      {"1 wheel", "script line 1:", "\"wheel\" takes 1 number, not 0"},
      {"1 wheel up", "script line 1:", "a number, not \"up\""},
      {"1 minimize now", "script line 1:", "\"minimize\" takes 0 numbers, not 1"},
      {"1 focus-lost 1", "script line 1:", "takes 0 numbers"},
  };
  for (const auto& c : cases) {
    // Starts with two events, so both adding and clearing would show. The case with two good lines
    // before "jump" checks that events already parsed are not handed over when a later line fails.
    std::vector<ScriptEvent> out(2);  // a failed parse leaves these alone
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, out, error)) << c.text;
    EXPECT_EQ(out.size(), 2u) << c.text;
    EXPECT_EQ(error.rfind(c.line, 0), 0u) << c.text << " -> " << error;
    EXPECT_NE(error.find(c.problem), std::string::npos) << c.text << " -> " << error;
  }
}

TEST(ScriptParseWithoutBoard, BoardCommandsAreErrorsUntilTheGameProvidesCells) {
  for (const std::string text : {"0 back\n1 tap 3 4", "0 back\n1 swap 3 4 3 5"}) {
    std::vector<ScriptEvent> out;
    std::string error;
    // The false says the run has no board cells. The good first line shows that the error counts
    // lines and that its event is dropped along with the failed command.
    EXPECT_FALSE(ParseScript(text, out, error, false));
    EXPECT_EQ(error.rfind("script line 2:", 0), 0u) << error;
    EXPECT_NE(error.find("board"), std::string::npos) << error;
    EXPECT_TRUE(out.empty());
  }
  std::vector<ScriptEvent> out;
  std::string error;
  EXPECT_TRUE(ParseScript("1 press 3 4\n2 pressw 3 4", out, error)) << error;
}

}  // namespace
