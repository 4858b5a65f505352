// Connects the runner's board gestures and jewel layouts to the game:
// board cells to world points through the board's parent, layouts through
// the jewel spawner once the board is dealt. Also a player stand-in for
// tools and benchmarks that need real play without a script.
#pragma once

#include "backends/headless/runner.h"

// Sets the options' board conversion and jewel layouts to the game's.
void UseGameHooks(HeadlessRunner::Options& options);

// Queues the move finder's current move as a swap on the next frame; false
// when the board offers none (no board, or no move right now). Needs the
// game's hooks in the run's options.
bool QueueFinderMove(HeadlessRunner& run);
