/*
 * Exercises the text form of a world's progress: a comma-terminated group of four fields per
 * level, joined into one string in the settings store. PrepareProgressStore seeds, extends or
 * mends that string when a world opens, PlayerUtils::Load turns its first 2000 records into
 * players, and Save writes a list back. Load can write as well: text it has to repair or clamp
 * goes straight back to the store with a log line, so the tests check result, store and log
 * together. Many cases start from PlayedList, whose records all differ from the defaults, so a
 * reset record cannot pass for a kept one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/world_profile.h"
#include "engine/log.h"
#include "platform/settings_store.h"
#include "progress/player_utils.h"
#include "progress/progress_prep.h"
#include "progress/progress_text.h"
#include "tests/game/played_list.h"

namespace {

using progress_test::CountCommas;
using progress_test::PlayedList;

// Each save string ends with its own comma, so records join without a separator. The texts of two
// neighbouring ranges therefore add up to the text of the whole list, which the tests below use to
// swap a single record.
std::string TextOf(const std::vector<Player>& list) {
  std::string t;
  for (const Player& p : list) t += p.ToSaveString();
  return t;
}

// The record Load gives for a level it cannot read: the level's own background, locked unless it
// is level 1. Stars and HightScore keep Player's initial values, which the seed text shows as 0.
Player DefaultFor(int level) {
  Player p;
  p.Level = level;
  p.Name = std::to_string(level);
  p.Locked = level != 1;
  p.Background = BackgroundFor(level);
  return p;
}

// Every test gets a new fixture, so store and log start out empty. Load and Save build a new
// PlayerUtils on each call, which leaves the store as the only way for progress to pass from one
// to the other.
class ProgressStore : public ::testing::Test {
 protected:
  void SetUp() override { log.SetEcho(false); }

  // Not a pure read: when the text is missing, malformed or out of range, the mended text is
  // written to the store. Take a copy of the stored text before calling this if the test needs the
  // original.
  std::vector<Player> Load(const WorldProfile& world = WorldProfile::Primary()) {
    return PlayerUtils(store, world).Load(log);
  }
  void Save(const std::vector<Player>& list, const WorldProfile& world = WorldProfile::Primary()) {
    PlayerUtils(store, world).Save(list);
  }

  plat::SettingsStore store;
  eng::Log log;
};

}  // namespace

TEST(PlayerRecord, SaveStringWritesFourFieldsWithCapitalisedBoolean) {
  struct Case {
    bool locked;
    int stars, score, background;
    const char* expected;
  };
  // The writer puts out numbers as they are, including -250 and the largest int. Bringing values
  // into range is the work of Load, not of ToSaveString.
  const Case cases[] = {
      {true, 3, 81200, 2, "True,3,81200,2,"},
      {false, 0, 0, 0, "False,0,0,0,"},
      {false, 1, -250, 3, "False,1,-250,3,"},
      {true, 0, 2147483647, 0, "True,0,2147483647,0,"},
  };
  for (const Case& c : cases) {
    Player p;
    p.Level = 99;  // not stored
    p.Name = "99";
    p.Locked = c.locked;
    p.Stars = c.stars;
    p.HightScore = c.score;
    p.Background = c.background;
    EXPECT_EQ(p.ToSaveString(), c.expected);
  }
}

TEST(ProgressText, BackgroundsFollowThePatternAndItsShiftedRepeats) {
  struct Case {
    int level, background;
  };
  // The later blocks are not plain shifts by 500. Level 1024 changes to background 3 as level 25
  // does, a shift of 999, and level 1524 does so with a shift of 1499. Levels 1000 and 2000 still
  // carry the 2 of a block's last run.
  const Case cases[] = {
      // the first block's run boundaries
      {1, 0}, {24, 0}, {25, 3}, {46, 3}, {47, 1}, {48, 1}, {49, 2}, {85, 2}, {86, 0}, {101, 0},
      {102, 1}, {121, 1}, {122, 2}, {140, 2}, {141, 3}, {181, 3}, {182, 2}, {223, 2}, {224, 1},
      {241, 1}, {242, 0}, {279, 0}, {280, 2}, {500, 2},
      // second block: plain shift by 500
      {501, 0}, {524, 0}, {525, 3}, {1000, 2},
      // third block starts one level early
      {1001, 0}, {1023, 0}, {1024, 3}, {1278, 0}, {1279, 2}, {1499, 2},
      // fourth block, and the last level
      {1500, 0}, {1523, 0}, {1524, 3}, {1778, 0}, {1779, 2}, {1999, 2}, {2000, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(BackgroundFor(c.level), c.background) << "level " << c.level;
}

TEST(ProgressText, DefaultTextHoldsOpenFirstLevelTwoBlocksAndThreeSpares) {
  const std::string text = DefaultProgressText();
  // A locked record such as "True,0,0,2," has 11 characters, since a background is one digit. Two
  // blocks of 2000 plus three spares make 4003 x 11 = 44033, and the "False" of level 1 adds one
  // more. PrepareProgressStore uses this length as its threshold, so a change here moves that
  // limit too.
  EXPECT_EQ(text.size(), 44034u);
  EXPECT_EQ(CountCommas(text), 4003u * 4);
  // rfind with position 0 can match only at the start, so this is a starts-with test that does not
  // scan the whole text.
  EXPECT_EQ(text.rfind("False,0,0,0,True,0,0,0,", 0), 0u);
  const std::string spares = "True,0,0,2,True,0,0,2,True,0,0,2,";
  ASSERT_GE(text.size(), spares.size());
  EXPECT_EQ(text.substr(text.size() - spares.size()), spares);

  // Record by record: both blocks carry B(n), only level 1 of the first is open.
  std::string expected;
  for (int block = 0; block < 2; ++block) {
    for (int n = 1; n <= 2000; ++n) {
      Player p;
      // The second block locks level 1 as well; an open record there would make the text one
      // character longer.
      p.Locked = block == 1 || n != 1;
      p.Background = BackgroundFor(n);
      expected += p.ToSaveString();
    }
  }
  EXPECT_EQ(text, expected + spares);
}

TEST(ProgressText, ExtensionIsTwoLockedBlocks) {
  const std::string text = ExtensionProgressText();
  // 4000 locked records of 11 characters. Unlike the seed, this text has no open level, so it can
  // only follow records that already hold level 1.
  EXPECT_EQ(text.size(), 44000u);
  EXPECT_EQ(CountCommas(text), 4000u * 4);
  std::string block;
  for (int n = 1; n <= 2000; ++n) {
    Player p;
    p.Locked = true;
    p.Background = BackgroundFor(n);
    block += p.ToSaveString();
  }
  EXPECT_EQ(text, block + block);
}

TEST_F(ProgressStore, SaveThenLoadGivesTheSameRecords) {
  const std::vector<Player> list = PlayedList();
  Save(list);
  const std::string text = store.GetString("DATA");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), ',');
  EXPECT_EQ(CountCommas(text), 2000u * 4);
  // Level 1 of PlayedList traced: stars 1 + 1 % 3 = 2, score 1 x 1234, background (0 + 1) % 4 = 1.
  EXPECT_EQ(text.rfind("False,2,1234,1,False,", 0), 0u);

  const std::vector<Player> loaded = Load();
  ASSERT_EQ(loaded.size(), 2000u);
  EXPECT_EQ(loaded, list);
  // Neither Level nor Name is in the text. Load derives both from the record's position, so a
  // record that slipped by one place would show up here.
  EXPECT_EQ(loaded[1999].Level, 2000);
  EXPECT_EQ(loaded[1999].Name, "2000");
  EXPECT_FALSE(store.HasKey("DATA1")) << "the primary world wrote into the secondary world's key";
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ProgressStore, SaveReplacesTheExtendedText) {
  // The first opening leaves the 4003-record seed in the store. Save must replace it as a whole:
  // if anything stayed behind the 2000 saved records, the exact comparison below would fail.
  PrepareProgressStore(store, WorldProfile::Primary(), log);
  Save(PlayedList());
  EXPECT_EQ(store.GetString("DATA"), TextOf(PlayedList()));
}

TEST_F(ProgressStore, LoadReadsBooleansInAnyLetterCaseAndSignedNumbers) {
  const std::vector<Player> played = PlayedList();
  // Three handwritten records stand in for levels 1 to 3, and the played records follow from level
  // 4, so every later record keeps its position. The rewrite check matters because the odd
  // spellings are valid: Load must not normalise them in the store.
  std::string text = "true,1,+500,2,FALSE,0,0,1,tRuE,3,0,0,";
  text += TextOf(std::vector<Player>(played.begin() + 3, played.end()));
  store.SetString("DATA", text);

  const std::vector<Player> loaded = Load();
  ASSERT_EQ(loaded.size(), 2000u);
  EXPECT_TRUE(loaded[0].Locked);
  EXPECT_EQ(loaded[0].HightScore, 500);
  EXPECT_FALSE(loaded[1].Locked);
  EXPECT_EQ(loaded[1].HightScore, 0);
  EXPECT_TRUE(loaded[2].Locked);
  EXPECT_EQ(loaded[2].Stars, 3);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(store.GetString("DATA"), text) << "a readable text was rewritten";
  EXPECT_FALSE(store.HasKey("DATA.damaged"));
}

TEST_F(ProgressStore, LoadIgnoresRecordsAfterTheTwoThousandth) {
  // The extra record is malformed on purpose. Only the first 2000 records are judged, so it causes
  // neither a log line nor a repair, and it stays in the store.
  const std::string text = TextOf(PlayedList()) + "garbage,x,y,z,";
  store.SetString("DATA", text);
  EXPECT_EQ(Load(), PlayedList());
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(store.GetString("DATA"), text);
}

TEST_F(ProgressStore, FirstOpeningSeedsTheWorldAndResetsTheRatingMark) {
  // A rating mark left from earlier, so that the reset to 0 can be seen.
  store.SetInt("RATED", 1);
  PrepareProgressStore(store, WorldProfile::Primary(), log);
  EXPECT_EQ(store.GetString("DATA"), DefaultProgressText());
  EXPECT_EQ(store.GetInt("one"), 1);
  EXPECT_TRUE(store.HasKey("RATED"));
  // The default of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(store.GetInt("RATED", -1), 0);
  EXPECT_FALSE(store.HasKey("DATA1"));
  EXPECT_FALSE(store.HasKey("one1"));

  const std::vector<Player> loaded = Load();
  ASSERT_EQ(loaded.size(), 2000u);
  for (int n = 1; n <= 2000; ++n) EXPECT_EQ(loaded[n - 1], DefaultFor(n)) << "level " << n;
}

TEST_F(ProgressStore, EachWorldHasItsOwnFirstRunMark) {
  PrepareProgressStore(store, WorldProfile::Primary(), log);
  Save(PlayedList());
  const std::string primary = store.GetString("DATA");
  // The rating mark is shared by both worlds while the first-run marks "one" and "one1" are
  // separate. Opening the secondary world for the first time therefore resets it again, even
  // though the primary world has been played.
  store.SetInt("RATED", 1);

  PrepareProgressStore(store, WorldProfile::Secondary(), log);
  EXPECT_EQ(store.GetString("DATA1"), DefaultProgressText());
  EXPECT_EQ(store.GetInt("one1"), 1);
  EXPECT_EQ(store.GetInt("RATED", -1), 0);
  EXPECT_EQ(store.GetString("DATA"), primary) << "seeding the secondary world touched the primary one";
  EXPECT_EQ(Load(WorldProfile::Secondary())[0], DefaultFor(1));
  EXPECT_EQ(Load(WorldProfile::Primary()), PlayedList());
}

TEST_F(ProgressStore, LaterOpeningExtendsOnlyATextShorterThanTheSeed) {
  const std::string seed = DefaultProgressText();
  struct Case {
    std::size_t length;
    bool extended;
  };
  // The three lengths sit just below, at and just above the seed's 44034 characters.
  for (const Case c : {Case{44033, true}, Case{44034, false}, Case{44035, false}}) {
    plat::SettingsStore s;
    s.SetInt("one", 1);
    s.SetInt("RATED", 1);
    // The extra record only supplies the character needed to reach 44035. That text ends in a lone
    // "T", yet it is long enough and so stays untouched.
    const std::string stored = (seed + "True,0,0,2,").substr(0, c.length);
    s.SetString("DATA", stored);
    PrepareProgressStore(s, WorldProfile::Primary(), log);
    // One character short cuts the last record: it goes before the extension.
    const std::string expected =
        c.extended ? seed.substr(0, seed.size() - 11) + ExtensionProgressText() : stored;
    EXPECT_EQ(s.GetString("DATA"), expected) << "stored length " << c.length;
    EXPECT_EQ(s.GetInt("one"), 1);
    EXPECT_EQ(s.GetInt("RATED"), 1) << "only a first opening resets the rating mark";
  }
}

TEST_F(ProgressStore, OpeningsWithoutSaveLeaveTheTextAndAfterSaveAddOneExtension) {
  PrepareProgressStore(store, WorldProfile::Primary(), log);
  const std::string seeded = store.GetString("DATA");
  PrepareProgressStore(store, WorldProfile::Primary(), log);
  EXPECT_EQ(store.GetString("DATA"), seeded);

  // The saved list holds 2000 records and is shorter than the seed, so the next opening appends
  // 44000 characters. The result is past the threshold, which is why the opening after that
  // changes nothing and the text does not grow with each visit.
  Save(PlayedList());
  const std::size_t saved = store.GetString("DATA").size();
  PrepareProgressStore(store, WorldProfile::Primary(), log);
  const std::string extended = store.GetString("DATA");
  EXPECT_EQ(extended.size(), saved + 44000);
  EXPECT_EQ(Load(), PlayedList());

  PrepareProgressStore(store, WorldProfile::Primary(), log);
  EXPECT_EQ(store.GetString("DATA"), extended);
  EXPECT_TRUE(log.lines().empty());
}

// Unreadable texts: the readable records survive, the original is kept aside,
// the repaired text is written back, and one log line says what happened.
TEST_F(ProgressStore, UnreadableTextIsRepairedWithoutLosingReadableRecords) {
  const std::vector<Player> played = PlayedList();
  const std::string good = TextOf(played);
  const std::string shortText = TextOf(std::vector<Player>(played.begin(), played.end() - 1));
  // Record 7 is "False,2,8638,1,"; replace it with a spoilt one.
  const std::size_t at7 = TextOf(std::vector<Player>(played.begin(), played.begin() + 6)).size();
  const std::size_t len7 = played[6].ToSaveString().size();
  ASSERT_EQ(good.substr(at7, len7), "False,2,8638,1,");
  auto spoil7 = [&](const std::string& replacement) {
    return good.substr(0, at7) + replacement + good.substr(at7 + len7);
  };
  // The comma between records 7 and 8 lost: the two merge.
  const std::string merged78 = good.substr(0, at7 + len7 - 1) + good.substr(at7 + len7);

  // For each stored text: how many records must come back equal to the played ones, which levels
  // must be defaults, and what the log must say. For the empty text the list of levels is only a
  // sample; the count of 0 covers the rest.
  struct Case {
    const char* name;
    std::string stored;
    int recovered;
    std::vector<int> defaulted;  // levels that must come back as defaults
    const char* reason;          // part of the log line
  };
  // 1999 records give 7996 fields, and Load reads the last one even without its final comma. That
  // differs from PrepareProgressStore, which counts a record as complete only with its comma. A
  // lost comma inside record 7 leaves 7999 fields and costs that record alone; losing the one
  // between 7 and 8 gives "1False" and costs both.
  const std::vector<Case> cases = {
      {"1999 records", shortText, 1999, {2000}, "7996 of 8000 fields"},
      {"1999 records without final comma", shortText.substr(0, shortText.size() - 1), 1999, {2000},
       "7996 of 8000 fields"},
      {"empty text", "", 0, {1, 2, 1000, 2000}, "0 of 8000 fields"},
      {"word in Stars", spoil7("False,two,8638,1,"), 1999, {7}, "\"two\" in record 7"},
      {"Locked not a boolean", spoil7("Yes,1,8638,1,"), 1999, {7}, "\"Yes\" in record 7"},
      {"decimal point", spoil7("False,1,86.38,1,"), 1999, {7}, "record 7"},
      {"trailing letters", spoil7("False,1,8638x,1,"), 1999, {7}, "record 7"},
      {"empty field", spoil7("False,1,,1,"), 1999, {7}, "record 7"},
      {"space before digits", spoil7("False,1, 8638,1,"), 1999, {7}, "record 7"},
      {"lone sign", spoil7("False,-,8638,1,"), 1999, {7}, "record 7"},
      {"two signs", spoil7("False,+-1,8638,1,"), 1999, {7}, "record 7"},
      {"space after boolean", spoil7("False ,1,8638,1,"), 1999, {7}, "\"False \" in record 7"},
      // The reader finds its step again at the next record: a lost or added comma costs one.
      {"lost comma", spoil7("False,28638,1,"), 1999, {7}, "7999 of 8000 fields present, malformed field"},
      {"added comma", spoil7("False,2,86,38,1,"), 1999, {7}, "record 7"},
      {"lost comma before the next record", merged78, 1998, {7, 8}, "record 7"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::SettingsStore s;
    s.SetString("DATA", c.stored);
    // The log belongs to the fixture and outlives each case, so it is emptied before lines are
    // counted. The store is new for each case.
    log.Clear();

    const std::vector<Player> loaded = PlayerUtils(s, WorldProfile::Primary()).Load(log);
    ASSERT_EQ(loaded.size(), 2000u);
    int kept = 0;
    for (int n = 1; n <= 2000; ++n) {
      const bool defaulted = std::find(c.defaulted.begin(), c.defaulted.end(), n) != c.defaulted.end();
      if (defaulted) {
        EXPECT_EQ(loaded[n - 1], DefaultFor(n)) << "level " << n;
      }
      // No played record equals its default, so this counts only records that really survived.
      if (loaded[n - 1] == played[n - 1]) ++kept;
    }
    EXPECT_EQ(kept, c.recovered);

    // The "<absent>" default shows that even an empty stored text gets a copy, itself empty. A key
    // that was never there gets none, as a later test checks.
    EXPECT_EQ(s.GetString("DATA.damaged", "<absent>"), c.stored);
    EXPECT_EQ(s.GetString("DATA"), TextOf(loaded));
    ASSERT_EQ(log.lines().size(), 1u);
    const std::string& line = log.lines()[0];
    EXPECT_NE(line.find("\"DATA\""), std::string::npos) << line;
    EXPECT_NE(line.find("recovered " + std::to_string(c.recovered) + " of 2000"), std::string::npos) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;

    // The repaired text reads clean and is left alone.
    const std::string repaired = s.GetString("DATA");
    log.Clear();
    // A second load must find nothing left to mend; otherwise each start would log again and push
    // another copy of the text aside.
    EXPECT_EQ(PlayerUtils(s, WorldProfile::Primary()).Load(log), loaded);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(s.GetString("DATA"), repaired);
  }
}

TEST_F(ProgressStore, RecoveryUsesTheWorldsOwnKeys) {
  store.SetString("DATA", TextOf(PlayedList()));
  // Three fields do not make a record, so level 1 returns to its default and is open, although the
  // fragment says "True".
  store.SetString("DATA1", "True,0,0,");
  const std::vector<Player> loaded = Load(WorldProfile::Secondary());
  EXPECT_EQ(loaded[0], DefaultFor(1));
  EXPECT_EQ(store.GetString("DATA1.damaged"), "True,0,0,");
  EXPECT_FALSE(store.HasKey("DATA.damaged"));
  EXPECT_EQ(store.GetString("DATA"), TextOf(PlayedList()));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("\"DATA1\""), std::string::npos) << log.lines()[0];
}

// A missing key is treated like unreadable text except for the copy: the defaults are written and
// one line is logged.
TEST_F(ProgressStore, LoadWithoutStoredTextGivesDefaultsAndWritesThem) {
  const std::vector<Player> loaded = Load();
  ASSERT_EQ(loaded.size(), 2000u);
  for (int n = 1; n <= 2000; ++n) EXPECT_EQ(loaded[n - 1], DefaultFor(n)) << "level " << n;
  EXPECT_FALSE(store.HasKey("DATA.damaged")) << "there was nothing to keep";
  EXPECT_EQ(store.GetString("DATA"), TextOf(loaded));
  EXPECT_EQ(log.lines().size(), 1u);
}

namespace {

// A store loaded from file bytes, as the game would find it after a hand edit.
plat::SettingsStore StoreFromFile(const std::string& bytes) { return plat::SettingsStore::FromText(bytes); }

// Puts the header line in front. Each line after it has a type letter, a key and a value separated
// by tabs, with i for a number and s for text.
std::string FileWith(const std::string& lines) { return "facet-settings 1\n" + lines; }

}  // namespace

// A readable progress text is never replaced by defaults, whatever happened
// to the first-run mark: the mark is mended, the rating mark left alone.
TEST_F(ProgressStore, LostFirstRunMarkIsRepairedNotTakenForAFirstOpening) {
  const std::string played = TextOf(PlayedList());
  struct Case {
    const char* name;
    std::string file;
  };
  // Each file holds a full progress text, and in all but the last the first-run mark is missing or
  // unusable. The last has a valid mark, but its lines end in CR LF, which must not spoil the mark
  // or the final record.
  const std::vector<Case> cases = {
      {"mark absent", FileWith("i\tRATED\t1\ns\tDATA\t" + played + "\n")},
      {"mark stored as text", FileWith("i\tRATED\t1\ns\tone\t1\ns\tDATA\t" + played + "\n")},
      {"mark out of int range", FileWith("i\tRATED\t1\ni\tone\t99999999999\ns\tDATA\t" + played + "\n")},
      {"mark stored as 0", FileWith("i\tRATED\t1\ni\tone\t0\ns\tDATA\t" + played + "\n")},
      {"CR LF file", "facet-settings 1\r\ni\tRATED\t1\r\ni\tone\t1\r\ns\tDATA\t" + played + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::SettingsStore s = StoreFromFile(c.file);
    log.Clear();
    PrepareProgressStore(s, WorldProfile::Primary(), log);
    EXPECT_EQ(s.GetInt("one"), 1);
    EXPECT_EQ(s.GetInt("RATED"), 1) << "a repair is not a first opening";
    // Compared through Load and not as raw text, because an opening may append an extension behind
    // the 2000 records, and Load ignores it.
    EXPECT_EQ(PlayerUtils(s, WorldProfile::Primary()).Load(log), PlayedList()) << "the progress was replaced";
    EXPECT_LE(log.lines().size(), 1u);
  }
}

TEST_F(ProgressStore, MarkSetWithoutProgressRebuildsFromTheDefaultText) {
  struct Case {
    const char* name;
    std::string dataLine;  // "" for none
    std::string keptCopy;  // the damaged copy expected, "" for none
  };
  // None of these holds one complete record, so there is nothing to extend. What was stored is
  // still kept aside when it has content, even a number under the text's key.
  const std::vector<Case> cases = {
      {"text absent", "", ""},
      {"text empty", "s\tDATA\t\n", ""},
      {"stored as a number", "i\tDATA\t42\n", "42"},
      {"cut inside the first record", "s\tDATA\tFalse,3,12\n", "False,3,12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::SettingsStore s = StoreFromFile(FileWith("i\tRATED\t1\ni\tone\t1\n" + c.dataLine));
    log.Clear();
    PrepareProgressStore(s, WorldProfile::Primary(), log);
    EXPECT_EQ(s.GetString("DATA"), DefaultProgressText());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("\"DATA\""), std::string::npos) << log.lines()[0];
    EXPECT_EQ(s.GetString("DATA.damaged", ""), c.keptCopy);
    EXPECT_EQ(s.GetInt("RATED"), 1);
    const std::vector<Player> loaded = PlayerUtils(s, WorldProfile::Primary()).Load(log);
    // This is why the seed is used and not the extension: the extension locks every level, and a
    // player whose level 1 is locked could not start.
    EXPECT_FALSE(loaded[0].Locked) << "level 1 must stay open";
    EXPECT_TRUE(loaded[1].Locked);
  }
}

TEST_F(ProgressStore, TextCutInsideARecordIsCutBackBeforeTheExtension) {
  const std::vector<Player> played = PlayedList();
  const std::string good = TextOf(played);
  // Level 37 is the last open level in PlayedList, so these are all the records with stars and
  // scores.
  const std::string first37 = TextOf(std::vector<Player>(played.begin(), played.begin() + 37));
  // Cuts inside record 38's fields, and one right after a comma inside it.
  for (std::size_t extra : {1u, 6u, 7u, 9u}) {
    SCOPED_TRACE(extra);
    const std::string cut = good.substr(0, first37.size() + extra);
    plat::SettingsStore s = StoreFromFile(FileWith("i\tone\t1\ns\tDATA\t" + cut));  // no line feed: cut file
    EXPECT_EQ(s.GetString("DATA"), cut);
    log.Clear();
    PrepareProgressStore(s, WorldProfile::Primary(), log);
    // The partial record must go before the extension is added. With "True,0" left in place, the
    // next record would run into it and every later field would be out of step.
    EXPECT_EQ(s.GetString("DATA"), first37 + ExtensionProgressText());
    EXPECT_EQ(s.GetString("DATA.damaged"), cut);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("37 complete records"), std::string::npos) << log.lines()[0];
    const std::vector<Player> loaded = PlayerUtils(s, WorldProfile::Primary()).Load(log);
    for (int n = 1; n <= 37; ++n) EXPECT_EQ(loaded[n - 1], played[n - 1]) << "level " << n;
    EXPECT_TRUE(loaded[37].Locked);
    EXPECT_EQ(loaded[37].Stars, 0);
  }
}

// Each repair moves the copies on by one: "DATA.damaged" goes to ".1", ".1" goes to ".2", and the
// newest text takes the plain key. After three repairs the first text is therefore found under
// ".2".
TEST_F(ProgressStore, DamagedTextCopiesRotateSoTheOriginalSurvivesTwoMoreRepairs) {
  const std::string original = "False,3,500,1,garbage";
  store.SetString("DATA", original);
  Load();
  store.SetString("DATA", "False,x,0,0,");
  Load();
  store.SetString("DATA", "True,y,0,0,");
  Load();
  EXPECT_EQ(store.GetString("DATA.damaged.2"), original);
  EXPECT_EQ(store.GetString("DATA.damaged.1"), "False,x,0,0,");
  EXPECT_EQ(store.GetString("DATA.damaged"), "True,y,0,0,");
}

TEST_F(ProgressStore, RecordsOutOfRangeAreClampedOnceAndWrittenBack) {
  const std::vector<Player> played = PlayedList();
  struct Case {
    const char* record;
    int stars, score, background;
  };
  // Stars and background are held to 0 to 3 and the score to 0 up to the largest int. A number too
  // big for an int is still a number: it ends at the nearer limit and does not count as a
  // malformed field, so the rest of the record survives.
  const Case cases[] = {
      {"False,-5,100,1,", 0, 100, 1},
      {"False,99,100,1,", 3, 100, 1},
      {"False,2,100,-1,", 2, 100, 0},
      {"False,2,100,7,", 2, 100, 3},
      {"False,2,99999999999,1,", 2, 2147483647, 1},
      {"False,2,-99999999999999999999999,1,", 2, 0, 1},
      {"False,2,-3,1,", 2, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    plat::SettingsStore s;
    // Records 1 to 6, the case's record, then 8 to 2000, so that the record under test is level 7.
    s.SetString("DATA", TextOf(std::vector<Player>(played.begin(), played.begin() + 6)) + c.record +
                            TextOf(std::vector<Player>(played.begin() + 7, played.end())));
    log.Clear();
    const std::vector<Player> loaded = PlayerUtils(s, WorldProfile::Primary()).Load(log);
    EXPECT_EQ(loaded[6].Stars, c.stars);
    EXPECT_EQ(loaded[6].HightScore, c.score);
    EXPECT_EQ(loaded[6].Background, c.background);
    EXPECT_FALSE(loaded[6].Locked) << "the rest of the record is kept";
    EXPECT_EQ(loaded[7], played[7]);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("level 7"), std::string::npos) << log.lines()[0];
    log.Clear();
    EXPECT_EQ(PlayerUtils(s, WorldProfile::Primary()).Load(log), loaded);
    EXPECT_TRUE(log.lines().empty()) << "clamped once, then stored in range";
  }
}

TEST_F(ProgressStore, LoadSplitsOnlyTheFieldsItReads) {
  // 8 MB of commas: every field empty, so the text is also repaired.
  store.SetString("DATA", std::string(std::size_t{8} << 20, ','));
  PlayerUtils reader(store, WorldProfile::Primary());
  const std::vector<Player> loaded = reader.Load(log);
  ASSERT_EQ(loaded.size(), 2000u);
  EXPECT_EQ(loaded[0], DefaultFor(1));
  // The split must stop at the fields Load needs; splitting the whole text would make over eight
  // million strings.
  EXPECT_LE(reader.dataSplit.size(), PlayerUtils::kFieldsRead);
  EXPECT_LE(store.GetString("DATA.damaged").size(), std::size_t{1} << 20) << "the copy keeps the head only";

  // A normal text after saves and openings: 6000 records.
  plat::SettingsStore s;
  // 2000 played records and 4000 from the extension make 24000 fields, of which only kFieldsRead
  // are split.
  s.SetString("DATA", TextOf(PlayedList()) + ExtensionProgressText());
  log.Clear();
  PlayerUtils normal(s, WorldProfile::Primary());
  EXPECT_EQ(normal.Load(log), PlayedList());
  EXPECT_EQ(normal.dataSplit.size(), PlayerUtils::kFieldsRead);
  EXPECT_TRUE(log.lines().empty());
}
