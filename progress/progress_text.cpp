/*
 * Derives both progress texts from one background pattern. BackgroundFor turns a level into a
 * picture index through the run table, LockedRecord wraps that index in a record, and the two text
 * builders join the records' save strings. Either text is built on its first request and kept, and
 * callers receive a copy.
 */
#include "progress/progress_text.h"

#include <array>
#include <cassert>
#include <string>

#include "core/records.h"

namespace {

struct BackgroundRun {
  int last;  // last level of the run
  int background;
};

// Levels 1-500; the later blocks replay it with a shift.
constexpr std::array<BackgroundRun, 12> kFirstBlock{{
    {24, 0}, {46, 3}, {48, 1}, {85, 2}, {101, 0}, {121, 1},
    {140, 2}, {181, 3}, {223, 2}, {241, 1}, {279, 0}, {500, 2},
}};

int FirstBlockBackground(int level) {
  for (const BackgroundRun& run : kFirstBlock) {
    // The runs must stay sorted by their last level, because the first match wins: level 25 passes
    // {24, 0} and takes 3 from {46, 3}.
    if (level <= run.last) return run.background;
  }
  return kFirstBlock.back().background;
}

Player LockedRecord(int level) {
  Player p;
  p.Locked = true;
  p.Background = BackgroundFor(level);
  return p;
}

void AppendLockedBlock(std::string& text) {
  for (int n = 1; n <= 2000; ++n) text += LockedRecord(n).ToSaveString();
}

}  // namespace

int BackgroundFor(int level) {
  assert(level >= 1 && level <= 2000 && "BackgroundFor: levels run from 1 to 2000");
  if (level < 1) return 0;
  if (level <= 500) return FirstBlockBackground(level);
  if (level <= 1000) return FirstBlockBackground(level - 500);
  // The third block starts one level early, so it is 499 levels long.
  if (level <= 1499) return FirstBlockBackground(level - 999);
  // Level 1500 replays level 1 and 1999 replays 500, which leaves 2000 for the final return.
  if (level <= 1999) return FirstBlockBackground(level - 1499);
  return 2;
}

std::string DefaultProgressText() {
  static const std::string text = [] {
    std::string t;
    // 4003 records of 11 characters, plus one because the open record's flag is a character
    // longer.
    t.reserve(44034);
    for (int n = 1; n <= 2000; ++n) {
      Player p = LockedRecord(n);
      p.Locked = n != 1;
      t += p.ToSaveString();
    }
    AppendLockedBlock(t);
    Player spare;
    spare.Locked = true;
    spare.Background = 2;
    for (int i = 0; i < 3; ++i) t += spare.ToSaveString();
    return t;
  }();
  return text;
}

std::string ExtensionProgressText() {
  static const std::string text = [] {
    std::string t;
    t.reserve(44000);
    AppendLockedBlock(t);
    AppendLockedBlock(t);
    return t;
  }();
  return text;
}
