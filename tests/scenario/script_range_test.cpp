// Script numbers that are finite as doubles but not as the floats they become.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/script.h"

namespace {

TEST(ScriptRange, CoordinatesBeyondFloatRangeAreRefused) {
  // The largest float is about 3.4028e38, so -3.5e38 is just past it while 1e308 still fits a
  // double. The bad number stands first or second, in screen and in world commands, so each place
  // needs the check.
  for (const char* line : {"1 press 1e39 2", "1 move 2 -3.5e38", "1 pressw 1e308 0"}) {
    SCOPED_TRACE(line);
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(ParseScript(line, events, error));
    EXPECT_NE(error.find("float range"), std::string::npos) << error;
    EXPECT_TRUE(events.empty());
  }
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(ParseScript("1 press 3.4e38 -3.4e38", events, error)) << error;
  EXPECT_FLOAT_EQ(events[0].at.x, 3.4e38f);
}

// A cell is kept as a float: only cells it holds exactly are taken.
TEST(ScriptRange, BoardCellsBeyondWhatAFloatHoldsAreRefused) {
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold: it would round to 16777216
  // and name another cell. The last line's number does not even fit a 32-bit int.
  for (const char* line : {"1 tap 16777217 0", "1 tap 0 -16777217", "1 swap 0 0 2147483647 0", "1 tap 99999999999 0"}) {
    SCOPED_TRACE(line);
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(ParseScript(line, events, error));
    EXPECT_NE(error.find("board cells are whole numbers from -16777216 to 16777216"), std::string::npos) << error;
    EXPECT_TRUE(events.empty());
  }
  std::vector<ScriptEvent> events;
  std::string error;
  // Both bounds are themselves allowed, and the values one step inside must come back unrounded.
  ASSERT_TRUE(ParseScript("1 swap 16777216 -16777216 -16777215 16777215", events, error)) << error;
  EXPECT_EQ(static_cast<int>(events[0].at.x), 16777216);
  EXPECT_EQ(static_cast<int>(events[0].at.y), -16777216);
  EXPECT_EQ(static_cast<int>(events[0].to.x), -16777215);
  EXPECT_EQ(static_cast<int>(events[0].to.y), 16777215);
}

// The time is valid, so the hostile text stands where the command word belongs. The message must
// show the escape byte as the four characters \x1b and cut the 100000 letters short.
TEST(ScriptRange, MessagesQuoteBadInputEscapedAndShort) {
  std::vector<ScriptEvent> events;
  std::string error;
  EXPECT_FALSE(ParseScript("1 \x1b]0;pwned\x07" + std::string(100000, 'A') + " 1 2", events, error));
  EXPECT_EQ(error.find('\x1b'), std::string::npos) << "an escape sequence reached the message";
  EXPECT_NE(error.find("\\x1b"), std::string::npos) << error;
  EXPECT_LT(error.size(), 300u);
}

}  // namespace
