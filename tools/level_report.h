// The level report (tools/levels-report.tsv): one row per level and world
// with its accepted generator seed, what the board holds and what both bots
// made of it on each selection seed: the human-paced bot that judges and
// the fast one as a second opinion (0 stars where it lost); plus a row for
// the classic run. The check report (tools/levels-check.tsv) has the same
// rows for the human-paced bot on seeds never used for selection. Also
// draws the difficulty curve from it as an SVG.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/level_gen.h"

namespace levels {

constexpr std::size_t kSeedsPerLevel = 5;
using Seeds = std::array<uint64_t, kSeedsPerLevel>;
// The game seeds a board is chosen on; a check of the shipped levels uses others.
constexpr Seeds kSelectionSeeds{1, 2, 3, 4, 5};
constexpr Seeds kCheckSeeds{101, 102, 103, 104, 105};
// A level must leave this share of its clock on its hardest seed; the
// search asks for twice as much, since a greedy player's slowest runs have a
// long tail that five seeds seldom show.
constexpr double kMinClockLeft = 0.10;
constexpr double kShipClockLeft = 0.20;

struct ReportRow {
  std::string world;  // "primary", "secondary" or "classic"
  int level = 0;      // 0 for the classic run
  int seed = -1;      // the generator seed; -1 for a hand-made level (and classic)
  BoardCounts counts;
  int empty = 0;  // cells the deal leaves empty
  std::array<double, kSeedsPerLevel> time{};  // the human-paced bot's play time per seed
  std::array<int, kSeedsPerLevel> stars{};
  std::array<int, kSeedsPerLevel> score{};
  std::array<double, kSeedsPerLevel> fastTime{};  // the fast bot's, on the same seeds
  std::array<int, kSeedsPerLevel> fastStars{};
};
double MeanTime(const ReportRow& row);
double WorstTime(const ReportRow& row);

std::string_view WorldName(World world);
std::optional<World> WorldNamed(std::string_view name);

std::string ReportHeader();
std::string FormatRow(const ReportRow& row);
// Rows in file order; false with `error` naming the line on a malformed file.
bool ParseReport(std::string_view text, std::vector<ReportRow>& rows, std::string& error);

// The human-paced bot's mean time per level with its seed spread (fastest
// to slowest seed), both worlds, with a moving mean through the saw; and
// each world's first hundred levels drawn larger.
std::string CurveSvg(const std::vector<ReportRow>& rows);

}  // namespace levels
