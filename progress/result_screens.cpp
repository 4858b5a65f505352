/*
 * Turns the end of a play scene into shown numbers and a stored record. WinUI::Start works out the
 * score, raises the best score and the stars in the record that PLayerInfo::MapPlayer returns, and
 * last copies that record into the world's list and saves the list. LoseUI::Start does a score for
 * level and classic play, but writes to the store only when a classic total beats the best.
 * Without a timer or player info the value counts as 0; without a text or a store that step is
 * skipped.
 */
#include "progress/result_screens.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "board/player_info.h"
#include "core/records.h"
#include "core/stored_keys.h"
#include "engine/engine.h"
#include "engine/field_visitor.h"
#include "engine/log.h"
#include "flow/timer.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"
#include "progress/player_utils.h"
#include "progress/world_lists.h"

namespace {

constexpr int kTwoStars = 60000;
constexpr int kThreeStars = 80000;
constexpr double kStarInterval = 0.7;

// Drops the sign and then the fraction, so 3.7 and -3.7 both count as 3.
int WholeSeconds(float gametime) { return static_cast<int>(std::trunc(std::fabs(gametime))); }

void Write(const eng::Ref<eng::UIText>& text, int value) {
  if (eng::UIText* t = text.get()) t->text = std::to_string(value);
}

int CurrentScore(eng::Engine& engine) {
  const PLayerInfo* info = PLayerInfo::Info.find(engine);
  return info ? info->Score : 0;
}

}  // namespace

// ---- win screen -------------------------------------------------------------

void WinUI::Start() {
  const Timer* t = Timer::timer.find(engine());
  const float gametime = t ? t->GameTime : 0;
  // Shows the seconds themselves, 20 for 20.9, not the 10000 points they add to the score.
  Write(TimeBonus, WholeSeconds(gametime));
  playerScore = getGameScore(CurrentScore(engine()), gametime);
  Write(Score, playerScore);
  Write(Best, getBestScore(playerScore));
  star = getGameStar(playerScore);
  StartTask(StarAnimation(star));
  // Last, because it stores the record that getBestScore and getGameStar have just raised; run
  // earlier, it would save the old best score and stars.
  SaveData();
}

void WinUI::Describe(eng::FieldVisitor& out) const {
  out.Field("playerScore", playerScore);
  out.Field("star", star);
  // Counts the star pictures switched on at this moment, which can be fewer than `star` while
  // StarAnimation still runs.
  int shown = 0;
  for (const eng::EntityRef& s : Stargold)
    if (s && s->activeSelf()) ++shown;
  out.Field("Stargold.shown", shown);
}

int WinUI::getGameScore(int playerscore, float gametime) {
  // Whole seconds first, then the bonus: 20.9 s is worth 20 x 500.
  return playerscore + WholeSeconds(gametime) * WinUI::kSecondBonus;
}

int WinUI::getBestScore(int score) {
  Player& record = PLayerInfo::MapPlayer(engine());
  if (record.HightScore < score) record.HightScore = score;
  return record.HightScore;
}

int WinUI::getGameStar(int score) {
  Player& record = PLayerInfo::MapPlayer(engine());
  // Both limits are inclusive: 79999 gives two stars and 80000 three. A win is worth at least one
  // star, whatever the score.
  const int stars = score >= kThreeStars ? 3 : score >= kTwoStars ? 2 : 1;
  // The stars of this game; the record keeps the best game's (a replay never
  // takes away stars the player earned).
  record.Stars = std::max(record.Stars, stars);
  return stars;
}

eng::Task WinUI::StarAnimation(int count) {
  for (int i = 0; i < count && i < static_cast<int>(Stargold.size()); ++i) {
    // A missing picture is passed over but still takes its 0.7 s, so the later stars keep their
    // times.
    if (eng::Entity* s = Stargold[static_cast<size_t>(i)].get()) s->SetActive(true);
    co_await eng::WaitSeconds(kStarInterval);
  }
}

void WinUI::SaveData() {
  auto* store = engine().FindService<plat::SettingsStore>();
  if (!store) return;
  const WorldProfile& world = PLayerInfo::Profile(engine());
  const Player& record = PLayerInfo::MapPlayer(engine());
  const int L = record.Level;
  // Levels count from 1 and the list from 0, so this check keeps both writes below inside the
  // list.
  if (L < 1 || L > PlayerUtils::kLevels) {
    engine().log().Line("win screen: level " + std::to_string(L) + " is not a level of the world; result not saved");
    return;
  }
  std::vector<Player>& list = LoadedWorldList(engine(), *store, world);
  list[static_cast<size_t>(L - 1)] = record;
  // Entry L is the level after the one won: winning level 5 writes entry 4 and unlocks entry 5.
  // The last level has no next one.
  if (L < PlayerUtils::kLevels) list[static_cast<size_t>(L)].Locked = false;
  PlayerUtils(*store, world).Save(list);
  if (const std::string notice = store->TakeSaveNotice(); !notice.empty())
    if (eng::UIText* t = SaveNotice.get()) {
      t->text = notice;
      t->entity().SetActive(true);
      engine().NoteShownChange();
    }
}

// ---- lose screen ------------------------------------------------------------

void LoseUI::Start() {
  int score = CurrentScore(engine());
  // A classic total counts the targets of the levels already passed.
  if (!PLayerInfo::IsLevelGame(engine())) score += (PLayerInfo::MapPlayer(engine()).Level - 1) * Timer::ClassicBaseScore;
  playerScore = score;
  Write(Score, playerScore);
  Write(Best, getBestScore(playerScore));
}

void LoseUI::Describe(eng::FieldVisitor& out) const {
  out.Field("playerScore", playerScore);
  out.Field("star", star);
}

int LoseUI::getBestScore(int score) {
  Player& record = PLayerInfo::MapPlayer(engine());
  // A lost level game shows the best score but never changes it; from here on the total is a
  // classic one.
  if (PLayerInfo::IsLevelGame(engine())) return record.HightScore;
  if (record.HightScore < score) {
    record.HightScore = score;
    if (auto* store = engine().FindService<plat::SettingsStore>())
      plat::WriteInt(*store, KEY_CLASSIC_HISCORE, score);
  }
  return record.HightScore;
}
