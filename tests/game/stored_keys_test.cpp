// The key table from the game's side: the player's progress survives damage
// to any one stored key, a store written by earlier builds reads the same,
// and the consent choices are kept under their marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/stored_keys.h"
#include "core/world_profile.h"
#include "engine/log.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"
#include "progress/player_utils.h"
#include "progress/progress_prep.h"
#include "progress/progress_text.h"
#include "shell/consent_store.h"
#include "tests/platform/stored_key_damage.h"
#include "tests/game/played_list.h"
#include "tests/platform/temp_dir.h"

namespace {

using progress_test::CountCommas;
using progress_test::PlayedList;

using plat::SettingsStore;
using plat_test::Reads;

std::string TextOf(const std::vector<Player>& list) {
  std::string t;
  for (const Player& p : list) t += p.ToSaveString();
  return t;
}

// What a map scene does: prepare the world's store, then load its records.
std::vector<Player> OpenWorld(SettingsStore& store, const WorldProfile& world, eng::Log& log) {
  PrepareProgressStore(store, world, log);
  return PlayerUtils(store, world).Load(log);
}

class StoredKeys : public ::testing::Test {
 protected:
  void SetUp() override { log.SetEcho(false); }
  eng::Log log;
  plat_test::TempDir dir_;
  std::string path_ = dir_.File("settings.txt");
};

// Damage to any one key of the table, of any kind, never costs a world's
// progress: only damage to a world's own progress text touches its records,
// and then only those the damage reached. Both worlds are opened, written
// back, and opened again from the file.
TEST_F(StoredKeys, ProgressSurvivesDamageToAnyStoredKey) {
  const std::vector<Player> played = PlayedList();
  const std::string goodText = TextOf(played);
  for (const eng::StoredKey& key : kStoredKeys) {
    for (const plat_test::KeyDamage& d : plat_test::DamagesOf(key, goodText)) {
      SCOPED_TRACE(std::string(key.name) + ": " + d.name);
      plat_test::WriteFile(path_, d.file);
      for (int opening = 0; opening < 2; ++opening) {
        SettingsStore store(path_, &log);
        const SettingsStore::Batch oneWrite(store);  // an fsync per write would cost seconds here
        for (const WorldProfile* world : {&WorldProfile::Primary(), &WorldProfile::Secondary()}) {
          const std::vector<Player> list = OpenWorld(store, *world, log);
          ASSERT_EQ(list.size(), played.size());
          EXPECT_TRUE(plat::ReadMark(store, world->KEY_FRISTTIME)) << "the world reads as opened";
          if (&key != &world->KEY_DATA || d.reads == Reads::Good) {
            EXPECT_EQ(list, played) << world->KEY_DATA.name;
            continue;
          }
          // The world's own text was damaged: the records before a cut survive,
          // and a value of another type is kept aside.
          const std::string head = goodText.substr(0, goodText.size() / 2);
          const std::size_t kept = d.reads == Reads::CutText ? CountCommas(head) / 4 : 0;
          if (d.reads == Reads::CutText) {
            ASSERT_GT(kept, 37u) << "the cut falls after the played levels";
          }
          for (std::size_t i = 0; i < kept; ++i) {
            ASSERT_EQ(list[i], played[i]) << "record " << i + 1;
          }
          if (d.readLogs) {
            EXPECT_TRUE(store.HasKey(SettingsStore::DamagedKey(key.name, 0)));
          }
        }
        // Opening the worlds touches no other key.
        for (const eng::StoredKey& other : kStoredKeys) {
          if (&other == &key || other.type == eng::StoredType::Text || &other == &KEY_FRISTTIME ||
              &other == &KEY_FRISTTIME1)
            continue;
          EXPECT_EQ(store.ValueText(other.name), plat_test::GoodValue(other, goodText)) << other.name;
        }
      }
    }
  }
}

// A store file in the form every earlier build wrote reads the same through
// the table, and the table's writers write it the same.
TEST_F(StoredKeys, StoreWrittenBeforeReadsTheSame) {
  const std::string before =
      "facet-settings 1\n"
      "i\tCONSENT_ADS\t1\n"
      "i\tCONSENT_ANALYTICS\t0\n"
      "i\tCONSENT_NOTIFICATIONS\t1\n"
      "i\tCaptionBomb\t1\n"
      "i\tCaptionMagic\t0\n"
      "i\tCardClassic\t0\n"
      "i\tCardGoal\t1\n"
      "i\tCardIce\t1\n"
      "i\tCardLayers\t1\n"
      "i\tCardLock\t0\n"
      "i\tCardStar\t1\n"
      "f\tLASTPOS\t1234.5\n"
      "f\tLASTPOS1\t406\n"
      "f\tLASTPOSX\t-1.25\n"
      "f\tLASTPOSX1\t0.5\n"
      "i\tLASTWORLD\t1\n"
      "i\tLevelShowRate\t3\n"
      "i\tMUSIC\t1\n"
      "i\tMaxLevel\t38\n"
      "i\tPRIVACY\t1\n"
      "i\tRATED\t0\n"
      "i\tSOUND\t0\n"
      "i\tclassichightscore\t15000\n"
      "i\tone\t1\n"
      "i\tone1\t1\n"
      "s\tDATA\tFalse,3,100,2,True,0,0,1,\n"
      "s\tDATA1\tFalse,0,0,0,\n";
  const SettingsStore old = SettingsStore::FromText(before);
  ASSERT_TRUE(old.LoadReport().empty());
  EXPECT_EQ(old.Entries().size(), std::size(kStoredKeys)) << "a key of the table is missing from the file";
  EXPECT_TRUE(plat::ReadMark(old, KEY_CONSENT_ADS));
  EXPECT_FALSE(plat::ReadMark(old, KEY_CONSENT_ANALYTICS));
  EXPECT_EQ(plat::ReadFloat(old, KEY_LASTPOS), 1234.5f);
  EXPECT_EQ(plat::ReadFloat(old, KEY_LASTPOSX), -1.25f);
  EXPECT_EQ(plat::ReadFloat(old, KEY_LASTPOS1), 406.0f);
  EXPECT_EQ(plat::ReadFloat(old, KEY_LASTPOSX1), 0.5f);
  EXPECT_EQ(plat::ReadInt(old, KEY_LASTWORLD), 1);
  EXPECT_EQ(plat::ReadInt(old, KEY_LEVEL_SHOW_RATE), 3);
  EXPECT_TRUE(plat::ReadMark(old, KEY_MUSIC)) << "music switched off";
  EXPECT_FALSE(plat::ReadMark(old, KEY_SOUND));
  EXPECT_EQ(plat::ReadInt(old, KEY_MAX_LEVEL), 38);
  EXPECT_EQ(plat::ReadInt(old, KEY_CLASSIC_HISCORE), 15000);
  EXPECT_EQ(plat::ReadText(old, KEY_DATA), "False,3,100,2,True,0,0,1,");
  EXPECT_TRUE(plat::ReadMark(old, KEY_CARD_LAYERS));
  EXPECT_FALSE(plat::ReadMark(old, KEY_CARD_LOCK));

  SettingsStore now;
  plat::WriteMark(now, KEY_CONSENT_ADS, true);
  plat::WriteMark(now, KEY_CONSENT_ANALYTICS, false);
  plat::WriteMark(now, KEY_CONSENT_NOTIFICATIONS, true);
  plat::WriteFloat(now, KEY_LASTPOS, 1234.5f);
  plat::WriteFloat(now, KEY_LASTPOSX, -1.25f);
  plat::WriteFloat(now, KEY_LASTPOS1, 406.0f);
  plat::WriteFloat(now, KEY_LASTPOSX1, 0.5f);
  plat::WriteInt(now, KEY_LASTWORLD, 1);
  plat::WriteInt(now, KEY_LEVEL_SHOW_RATE, 3);
  plat::WriteMark(now, KEY_MUSIC, true);
  plat::WriteInt(now, KEY_MAX_LEVEL, 38);
  plat::WriteMark(now, KEY_PRIVACY, true);
  plat::WriteMark(now, KEY_RATED, false);
  plat::WriteMark(now, KEY_SOUND, false);
  plat::WriteInt(now, KEY_CLASSIC_HISCORE, 15000);
  plat::WriteMark(now, KEY_FRISTTIME, true);
  plat::WriteMark(now, KEY_FRISTTIME1, true);
  plat::WriteText(now, KEY_DATA, "False,3,100,2,True,0,0,1,");
  plat::WriteText(now, KEY_DATA1, "False,0,0,0,");
  plat::WriteMark(now, KEY_CAPTION_BOMB, true);
  plat::WriteMark(now, KEY_CAPTION_MAGIC, false);
  plat::WriteMark(now, KEY_CARD_CLASSIC, false);
  plat::WriteMark(now, KEY_CARD_GOAL, true);
  plat::WriteMark(now, KEY_CARD_ICE, true);
  plat::WriteMark(now, KEY_CARD_LAYERS, true);
  plat::WriteMark(now, KEY_CARD_LOCK, false);
  plat::WriteMark(now, KEY_CARD_STAR, true);
  // Written from now on between a newer version line and an end line with the check.
  const std::string written = now.Serialize();
  ASSERT_EQ(written.rfind("facet-settings 2\n", 0), 0u);
  const size_t end = written.rfind("end\t");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(written.substr(17, end - 17), before.substr(17));
  EXPECT_EQ(written.size() - end, 13u) << "end, a tab, eight hex digits";
}

TEST(Consent, IsStoredAsOneForOnAndReadsAnythingElseAsOff) {
  eng::Log log;
  log.SetEcho(false);
  SettingsStore settings;
  settings.SetLog(&log);
  EXPECT_EQ(ReadConsent(settings), plat::Consent{}) << "every choice starts off";
  StoreConsent(settings, {true, true, false});
  EXPECT_EQ(settings.GetInt("CONSENT_ADS"), 1);
  EXPECT_EQ(settings.GetInt("CONSENT_NOTIFICATIONS"), 1);
  EXPECT_EQ(settings.GetInt("CONSENT_ANALYTICS"), 0);
  EXPECT_EQ(ReadConsent(settings), (plat::Consent{true, true, false}));
  EXPECT_TRUE(log.lines().empty());

  // Hand-edited values: only 1 is on, and each other value is told once.
  settings.SetInt("CONSENT_ADS", 2);
  settings.SetString("CONSENT_NOTIFICATIONS", "1");
  settings.SetInt("CONSENT_ANALYTICS", -1);
  EXPECT_EQ(ReadConsent(settings), plat::Consent{});
  EXPECT_EQ(log.lines().size(), 3u);
}

}  // namespace
