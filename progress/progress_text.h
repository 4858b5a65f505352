// The fixed progress texts a world's store is seeded and extended with, and
// the background pattern they carry.
#pragma once

#include <string>

// Background picture index (0-3) of a level, 1 to 2000.
int BackgroundFor(int level);

// Seed text: 2000 fresh records (level 1 open), 2000 locked ones and three
// spare locked records; 44034 characters.
std::string DefaultProgressText();

// Appended to a stored text shorter than the seed: 4000 locked records,
// 44000 characters.
std::string ExtensionProgressText();
