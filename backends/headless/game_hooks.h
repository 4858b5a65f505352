// Connects the runner's board gestures and jewel layouts to the game:
// board cells to world points through the board's parent, layouts through
// the jewel spawner once the board is dealt. Also a player stand-in for
// tools and benchmarks that need real play without a script.
#pragma once

class HeadlessRunner;

void InstallGameHooks();

// Queues the move finder's current move as a swap on the next frame; false
// when the board offers none (no board, or no move right now). Needs the
// hooks installed.
bool QueueFinderMove(HeadlessRunner& run);
