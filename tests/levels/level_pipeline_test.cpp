// The shipped levels against the pipeline that made them: the report holds
// every level with the seed that regenerates its file, won on every
// selection seed with a tenth of the clock left, and the human-paced bot
// still wins a fixed sample of levels in the real game. The full
// verification of all 4000 levels is `facet-levels verify` (docs/levels.md).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/log.h"
#include "tools/bot.h"
#include "tools/level_gen.h"
#include "tools/level_report.h"

namespace {

using levels::World;

std::string AssetsDir() {
  if (const char* env = std::getenv("FACET_ASSETS"); env != nullptr && *env != '\0') return env;
  return FACET_SOURCE_DIR "/assets";
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string LevelPath(World w, int level) {
  return AssetsDir() + "/" + std::string(levels::FolderOf(w)) + "/" + std::to_string(level) + ".txt";
}

class ShippedLevels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<levels::ReportRow> list;
    std::string error;
    ASSERT_TRUE(levels::ParseReport(Read(FACET_SOURCE_DIR "/tools/levels-report.tsv"), list, error)) << error;
    for (const levels::ReportRow& r : list) rows_[{r.world, r.level}] = r;
  }
  static const levels::ReportRow* Row(World w, int level) {
    auto it = rows_.find({std::string(levels::WorldName(w)), level});
    return it == rows_.end() ? nullptr : &it->second;
  }
  static inline std::map<std::pair<std::string, int>, levels::ReportRow> rows_;
};

TEST_F(ShippedLevels, ReportHasEveryLevelWonWithinItsClock) {
  std::map<World, double> total;
  for (World w : {World::Primary, World::Secondary})
    for (int n = 1; n <= levels::kLevelsPerWorld; ++n) {
      const levels::ReportRow* r = Row(w, n);
      ASSERT_NE(r, nullptr) << levels::WorldName(w) << " level " << n << " is not in the report";
      EXPECT_EQ(r->seed < 0, n <= levels::kHandMadeLevels) << levels::WorldName(w) << " level " << n;
      for (std::size_t i = 0; i < levels::kSeedsPerLevel; ++i) {
        EXPECT_GT(r->time[i], 0) << levels::WorldName(w) << " level " << n;
        EXPECT_LE(r->time[i], levels::ClockOf(w) * (1 - levels::kMinClockLeft)) << levels::WorldName(w) << " level " << n;
        EXPECT_GE(r->stars[i], 1) << levels::WorldName(w) << " level " << n;
        EXPECT_GT(r->fastTime[i], 0) << levels::WorldName(w) << " level " << n << ": no second opinion";
        total[w] += r->time[i];
      }
    }
  EXPECT_GT(total[World::Secondary], total[World::Primary]) << "the secondary world should take longer to win";
  const levels::ReportRow* classic = nullptr;
  for (const auto& [key, r] : rows_)
    if (r.world == "classic") classic = &r;
  ASSERT_NE(classic, nullptr) << "the report has no classic run";
  EXPECT_GT(classic->score[0], 0);
}

// Regenerating never runs the bot: the stored seed alone gives the file back.
TEST_F(ShippedLevels, SampleRegeneratesFromItsStoredSeed) {
  for (World w : {World::Primary, World::Secondary})
    for (int n = levels::kHandMadeLevels + 1; n <= levels::kLevelsPerWorld; n += 97) {
      const levels::ReportRow* r = Row(w, n);
      ASSERT_NE(r, nullptr) << levels::WorldName(w) << " level " << n;
      std::string error;
      const std::optional<levels::Board> again = levels::Generate(w, n, static_cast<uint32_t>(r->seed), error);
      ASSERT_TRUE(again.has_value()) << error;
      EXPECT_EQ(levels::FormatLevel(*again), Read(LevelPath(w, n))) << levels::WorldName(w) << " level " << n;
      EXPECT_EQ(levels::Count(*again).layered, r->counts.layered);
    }
}

// The bot in the real game, on a fixed sample: a hand-made and a generated
// level of each world, each on one of the selection seeds, and the fast bot
// on one of them as the second opinion it gives.
TEST(BotSample, WinsSampleLevelsWithinTheirClock) {
  struct Case {
    World world;
    int level;
    uint64_t seed;
    bot::Style style;
  };
  for (const Case c : {Case{World::Primary, 1, 1, bot::Style::Human}, Case{World::Primary, 57, 2, bot::Style::Human},
                       Case{World::Secondary, 4, 3, bot::Style::Human}, Case{World::Secondary, 22, 5, bot::Style::Human},
                       Case{World::Secondary, 22, 5, bot::Style::Fast}}) {
    bot::RunOptions o;
    o.mode = levels::ModeOf(c.world);
    o.level = c.level;
    o.seed = c.seed;
    o.style = c.style;
    o.clock = levels::ClockOf(c.world);
    o.logEcho = false;
    const bot::RunResult r = bot::PlayLevel(o);
    const std::string what = std::string(levels::WorldName(c.world)) + " level " + std::to_string(c.level) +
                             (c.style == bot::Style::Fast ? " (fast)" : "");
    EXPECT_TRUE(r.won) << what << ": " << r.reason;
    EXPECT_LE(r.timeUsed, o.clock) << what;
    EXPECT_GE(r.stars, 1) << what;
    // Human pace: every move waits kThinkTime on a settled board, and the
    // settling after a move takes time of its own.
    const double pause = c.style == bot::Style::Human ? bot::kThinkTime + 1 : bot::kMovePause;
    EXPECT_LE(r.moves, static_cast<int>(r.timeUsed / pause) + 1) << what;
  }
}

TEST(BotSample, ARunPastItsClockIsLost) {
  bot::RunOptions o;
  o.logEcho = false;
  o.mode = 1;
  o.level = 10;
  o.seed = 1;
  o.clock = 3;  // far too short for any level
  const bot::RunResult r = bot::PlayLevel(o);
  EXPECT_FALSE(r.won);
  EXPECT_NE(r.reason.find("clock"), std::string::npos) << r.reason;
}

TEST(LevelReport, RefusesMalformedLinesAndReadsBackWhatItWrites) {
  levels::ReportRow row;
  row.world = "primary";
  row.level = 12;
  row.seed = 31;
  row.counts = {60, 8, 11, 2, 1};
  row.empty = 4;
  row.time = {20.5, 31.25, 18, 40, 41.5};
  row.stars = {3, 2, 3, 1, 2};
  row.score = {1000, 2000, 3000, 4000, 5000};
  row.fastTime = {10, 11.5, 9, 20, 21};
  row.fastStars = {3, 3, 3, 2, 0};
  std::vector<levels::ReportRow> back;
  std::string error;
  ASSERT_TRUE(levels::ParseReport(levels::ReportHeader() + levels::FormatRow(row), back, error)) << error;
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(levels::FormatRow(back[0]), levels::FormatRow(row));
  EXPECT_FALSE(levels::ParseReport("level\tworld\n", back, error));
  EXPECT_FALSE(levels::ParseReport(levels::ReportHeader() + "primary\t12\tx\n", back, error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

}  // namespace
