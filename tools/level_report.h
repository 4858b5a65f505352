// The level report (assets/levels-report.tsv): one row per level and world
// with its accepted generator seed, what the board holds and what the bot
// made of it on each seed, plus a row for the classic run. Also draws the
// difficulty curve from it as an SVG.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/level_gen.h"

namespace levels {

constexpr std::array<uint64_t, 3> kBotSeeds{1, 2, 3};

struct ReportRow {
  std::string world;  // "primary", "secondary" or "classic"
  int level = 0;      // 0 for the classic run
  int seed = -1;      // the generator seed; -1 for a hand-made level (and classic)
  BoardCounts counts;
  std::array<double, 3> time{};  // play time used per bot seed
  std::array<int, 3> stars{};
  std::array<int, 3> score{};
};

std::string_view WorldName(World world);
std::optional<World> WorldNamed(std::string_view name);

std::string ReportHeader();
std::string FormatRow(const ReportRow& row);
// Rows in file order; false with `error` naming the line on a malformed file.
bool ParseReport(std::string_view text, std::vector<ReportRow>& rows, std::string& error);

// Time used (mean over the bot seeds) against level number for both worlds.
std::string CurveSvg(const std::vector<ReportRow>& rows);

}  // namespace levels
