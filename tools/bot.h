// The bot player: plays one level of the real game in a headless runner, in
// this process, through queued swap gestures, only on a settled board.
// Two players: the human-paced one, the judge of what ships, thinks
// kThinkTime of game time on a settled board before each move and takes the
// swap that clears the most jewels now, as a plain greedy player does; the
// fast one moves on the first settled frame (at least kMovePause after its
// last move) and aims at layered cells, overlays and the star's column: a
// second opinion, far better than a person.
//
//   bot::RunResult r = bot::PlayLevel({.mode = 1, .level = 57, .seed = 2, .clock = 250});
//   if (r.won) std::printf("won in %.1f s with %d stars\n", r.timeUsed, r.stars);
#pragma once

#include <cstdint>
#include <string>

namespace bot {

enum class Style : uint8_t { Human, Fast };

constexpr double kMovePause = 1.5;
// The human-paced player's thinking: game time on a settled board before it moves.
constexpr double kThinkTime = 2.0;
// Seconds past the clock after which a run that has not ended counts as hung.
constexpr double kHangSlack = 30;

struct RunOptions {
  std::string assetsDir;  // empty: the runner's default
  int mode = 1;           // 1 or 10 a level of that world, 0 classic play
  int level = 1;
  uint64_t seed = 1;      // the game's random seed; the bot's own choices follow it too
  Style style = Style::Human;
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
