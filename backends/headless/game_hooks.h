// Connects the runner's board gestures and jewel layouts to the game:
// board cells to world points through the board's parent, layouts through
// the jewel spawner once the board is dealt.
#pragma once

void InstallGameHooks();
