// The bot player: plays one level of the real game in a headless runner, in
// this process, through queued swap gestures, at a human pace (at least
// kMovePause of game time between moves, and only on a settled board).
//
//   bot::RunResult r = bot::PlayLevel({.mode = 1, .level = 57, .seed = 2, .clock = 250});
//   if (r.won) std::printf("won in %.1f s with %d stars\n", r.timeUsed, r.stars);
#pragma once

#include <cstdint>
#include <string>

namespace bot {

constexpr double kMovePause = 1.5;
// Seconds past the clock after which a run that has not ended counts as hung.
constexpr double kHangSlack = 30;

struct RunOptions {
  std::string assetsDir;  // empty: the runner's default
  int mode = 1;           // 1 or 10 a level of that world, 0 classic play
  int level = 1;
  uint64_t seed = 1;      // the game's random seed; the bot's own choices follow it too
  double clock = 250;     // a level must be won within this much play time; classic plays this long
  bool logEcho = true;    // the game's log lines also go to stderr
};

struct RunResult {
  bool won = false;
  double timeUsed = 0;  // play time from the start of the clock to the win (or the end)
  int score = 0;        // with the win screen's time bonus when won; classic: all levels together
  int stars = 0;
  int moves = 0;
  int classicLevel = 0;  // classic play: the level reached
  uint64_t frames = 0;
  std::string reason;  // why a run was lost
};

RunResult PlayLevel(const RunOptions& options);

}  // namespace bot
