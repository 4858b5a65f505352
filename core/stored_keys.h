// Every key the game keeps in the settings store, in one table: its name, its
// type, and what it reads as when absent or damaged (engine/stored_key.h).
// Every reader and writer takes one of these entries (the typed reads and
// writes in platform/settings_store_keys.h), never a bare string, and the
// damage tests walk the whole table, so a key added here is tested with the
// rest.
//
// The table sits in core/ because the world profiles name their own keys
// (progress text, first-run mark) and core/ may include only the engine and
// itself; the entry type is in the engine so that the platform's typed reads
// can take it. Stored names, types and defaults are the file format: a store
// written by an older build must read the same.
//
// Adding a key: one line in kStoredKeys and its KEY_ constant below.
#pragma once

#include <string_view>

#include "engine/stored_key.h"

inline constexpr eng::StoredKey kStoredKeys[] = {
    // Each world's 2000 progress records; read by the progress loader, which
    // mends what it can and keeps a damaged text aside under "<key>.damaged".
    {.name = "DATA", .type = eng::StoredType::Text},
    {.name = "DATA1", .type = eng::StoredType::Text},
    // Each world's first-run mark: any integer but 0 once the world is seeded.
    {.name = "one"},
    {.name = "one1"},
    // Any integer but 0 once the player has gone to the store page.
    {.name = "RATED"},
    // Games finished since the rate prompt was last shown.
    {.name = "LevelShowRate", .min = 0},
    // Each world's remembered map position (the star marker's): the primary
    // world's under the names every earlier build wrote for both worlds.
    {.name = "LASTPOS", .type = eng::StoredType::Float},
    {.name = "LASTPOSX", .type = eng::StoredType::Float},
    {.name = "LASTPOS1", .type = eng::StoredType::Float},
    {.name = "LASTPOSX1", .type = eng::StoredType::Float},
    // The world of the level started last (0 primary, 1 secondary): the home
    // screen's continue button goes back to it.
    {.name = "LASTWORLD", .min = 0, .max = 1},
    // Any integer but 0 once the consent dialog has been opened.
    {.name = "PRIVACY"},
    // 1 when the player switched music or sound effects off.
    {.name = "MUSIC", .min = 0, .max = 1},
    {.name = "SOUND", .min = 0, .max = 1},
    // Best classic score, and the highest level started.
    {.name = "classichightscore", .min = 0},
    {.name = "MaxLevel", .min = 0},
    // The player's consent choices: 1 on, 0 off.
    {.name = "CONSENT_ADS", .min = 0, .max = 1},
    {.name = "CONSENT_NOTIFICATIONS", .min = 0, .max = 1},
    {.name = "CONSENT_ANALYTICS", .min = 0, .max = 1},
    // 1 once the player has been shown a first-time card or caption: the
    // goal of a level and of classic play, each board element, each power.
    {.name = "CardGoal", .min = 0, .max = 1},
    {.name = "CardClassic", .min = 0, .max = 1},
    {.name = "CardLayers", .min = 0, .max = 1},
    {.name = "CardIce", .min = 0, .max = 1},
    {.name = "CardLock", .min = 0, .max = 1},
    {.name = "CardStar", .min = 0, .max = 1},
    {.name = "CaptionBomb", .min = 0, .max = 1},
    {.name = "CaptionMagic", .min = 0, .max = 1},
};

// Never defined and not constexpr: reaching it stops the build.
void NoSuchStoredKey();

// The table's entry under `name`; a name missing from the table does not compile.
consteval const eng::StoredKey& StoredKeyNamed(std::string_view name) {
  for (const eng::StoredKey& key : kStoredKeys)
    if (key.name == name) return key;
  NoSuchStoredKey();
  return kStoredKeys[0];
}

inline constexpr const eng::StoredKey& KEY_DATA = StoredKeyNamed("DATA");
inline constexpr const eng::StoredKey& KEY_DATA1 = StoredKeyNamed("DATA1");
inline constexpr const eng::StoredKey& KEY_FRISTTIME = StoredKeyNamed("one");
inline constexpr const eng::StoredKey& KEY_FRISTTIME1 = StoredKeyNamed("one1");
inline constexpr const eng::StoredKey& KEY_RATED = StoredKeyNamed("RATED");
inline constexpr const eng::StoredKey& KEY_LEVEL_SHOW_RATE = StoredKeyNamed("LevelShowRate");
inline constexpr const eng::StoredKey& KEY_LASTPOS = StoredKeyNamed("LASTPOS");
inline constexpr const eng::StoredKey& KEY_LASTPOSX = StoredKeyNamed("LASTPOSX");
inline constexpr const eng::StoredKey& KEY_LASTPOS1 = StoredKeyNamed("LASTPOS1");
inline constexpr const eng::StoredKey& KEY_LASTPOSX1 = StoredKeyNamed("LASTPOSX1");
inline constexpr const eng::StoredKey& KEY_LASTWORLD = StoredKeyNamed("LASTWORLD");
inline constexpr const eng::StoredKey& KEY_PRIVACY = StoredKeyNamed("PRIVACY");
inline constexpr const eng::StoredKey& KEY_MUSIC = StoredKeyNamed("MUSIC");
inline constexpr const eng::StoredKey& KEY_SOUND = StoredKeyNamed("SOUND");
inline constexpr const eng::StoredKey& KEY_CLASSIC_HISCORE = StoredKeyNamed("classichightscore");
inline constexpr const eng::StoredKey& KEY_MAX_LEVEL = StoredKeyNamed("MaxLevel");
inline constexpr const eng::StoredKey& KEY_CONSENT_ADS = StoredKeyNamed("CONSENT_ADS");
inline constexpr const eng::StoredKey& KEY_CONSENT_NOTIFICATIONS = StoredKeyNamed("CONSENT_NOTIFICATIONS");
inline constexpr const eng::StoredKey& KEY_CONSENT_ANALYTICS = StoredKeyNamed("CONSENT_ANALYTICS");
inline constexpr const eng::StoredKey& KEY_CARD_GOAL = StoredKeyNamed("CardGoal");
inline constexpr const eng::StoredKey& KEY_CARD_CLASSIC = StoredKeyNamed("CardClassic");
inline constexpr const eng::StoredKey& KEY_CARD_LAYERS = StoredKeyNamed("CardLayers");
inline constexpr const eng::StoredKey& KEY_CARD_ICE = StoredKeyNamed("CardIce");
inline constexpr const eng::StoredKey& KEY_CARD_LOCK = StoredKeyNamed("CardLock");
inline constexpr const eng::StoredKey& KEY_CARD_STAR = StoredKeyNamed("CardStar");
inline constexpr const eng::StoredKey& KEY_CAPTION_BOMB = StoredKeyNamed("CaptionBomb");
inline constexpr const eng::StoredKey& KEY_CAPTION_MAGIC = StoredKeyNamed("CaptionMagic");

// Every name given once, and every fallback within its own range.
consteval bool StoredKeysWellFormed() {
  for (const eng::StoredKey& key : kStoredKeys) {
    if (key.name.empty()) return false;
    if (key.min > key.max || key.fallback < key.min || key.fallback > key.max) return false;
    int seen = 0;
    for (const eng::StoredKey& other : kStoredKeys) seen += other.name == key.name ? 1 : 0;
    if (seen != 1) return false;
  }
  return true;
}
static_assert(StoredKeysWellFormed(), "a stored key is unnamed, named twice, or has a fallback outside its range");
