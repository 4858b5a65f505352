/*
 * Counts the level clock down, drives the time bar and moves the game between playing, paused, won
 * and lost. The state itself is kept in GameController's GameState; this code reads and writes it
 * through State and SetState. TimerUpdate calls Tick each time it updates, and TimeTick enables it
 * for level games only. Win, Lost and ClassicLvUp first refuse a game that is already over, then
 * set the new state before starting their coroutine, so a second ending cannot start on top of the
 * first. ScoreBarProcess fills the same bar towards a target score.
 */
#include "flow/timer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "board/player_info.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "core/records.h"
#include "core/stored_keys.h"
#include "engine/engine.h"
#include "engine/field_visitor.h"
#include "engine/log.h"
#include "flow/effect_spawner.h"
#include "match/game_controller.h"
#include "platform/advertising.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"
#include "progress/map_state.h"
#include "progress/player_utils.h"
#include "progress/world_lists.h"
#include "shell/button_action_controller.h"
#include "shell/sound_controller.h"

namespace {

// The state lives on the play controller so that every part can test it.
int State(eng::Engine& engine) {
  // Without a controller the state reads as LOST, so the tests for PLAYING and PAUSE fail and
  // nothing is paused or counted. GameEnded answers false in the same case.
  const GameController* gc = GameController::action.find(engine);
  return gc ? gc->GameState : LOST;
}

bool GameEnded(eng::Engine& engine) {
  const GameController* gc = GameController::action.find(engine);
  return gc && gc->IsOver();
}

void SetState(eng::Engine& engine, int state) {
  GameController::action(engine).GameState = state;
}

void Show(const eng::EntityRef& e, bool shown) {
  if (eng::Entity* p = e.get()) p->SetActive(shown);
}

void ShowInterstitial(eng::Engine& engine) {
  if (auto* ads = engine.FindService<plat::Advertising>()) ads->ShowInterstitial();
}

void CountFinishedLevel(eng::Engine& engine) {
  if (auto* store = engine.FindService<plat::SettingsStore>()) {
    const int finished = plat::ReadInt(*store, KEY_LEVEL_SHOW_RATE);
    // The counter stops at the key's maximum instead of growing past it.
    if (finished < KEY_LEVEL_SHOW_RATE.max) plat::WriteInt(*store, KEY_LEVEL_SHOW_RATE, finished + 1);
  }
}

ButtonActionController& Buttons(eng::Engine& engine) {
  return ButtonActionController::For(engine, PLayerInfo::Profile(engine).secondary);
}

}  // namespace

void Timer::Awake() {
  timer.Register(engine(), this);
  GameTime = PLayerInfo::Profile(engine()).DefaultGameTime;
}

void Timer::Start() {
  if (auto* ads = engine().FindService<plat::Advertising>()) ads->ShowBannerBottom();
  // The starting time becomes the bar's full length, which timebarprocess divides by: 90 s left of
  // 120 fills 0.75. Awake must have set GameTime before this.
  _time = GameTime;
  if (Timebar) Timebar->fillAmount = 0;
}

void Timer::Update() {
  const eng::InputState& in = engine().input();
  // As a phone app sent to the background: pause, and never resume by itself.
  if ((in.focusLost || in.minimized) && State(engine()) == PLAYING) PauseGame();
}

void Timer::Describe(eng::FieldVisitor& out) const {
  out.Field("GameTime", GameTime);
  out.Field("_time", _time);
  out.Field("update.enabled", update ? update->enabled : false);
  out.Field("Timebar.fillAmount", Timebar ? Timebar->fillAmount : 0.0f);
  out.Field("NoSelect.active", NoSelect ? NoSelect->activeSelf() : false);
  out.Field("PauseUI.active", PauseUI ? PauseUI->activeSelf() : false);
  out.Field("WinUI.active", WinUI ? WinUI->activeSelf() : false);
  out.Field("LoseUI.active", LoseUI ? LoseUI->activeSelf() : false);
  out.Field("Nomove.active", Nomove ? Nomove->activeSelf() : false);
  out.Field("Shuffling.active", Shuffling ? Shuffling->activeSelf() : false);
  out.Field("MoreTime.active", MoreTime ? MoreTime->activeSelf() : false);
  out.Field("ScoreStack", ScoreStack);
  out.Field("startplus", startplus);
}

void Timer::TimeTick(bool b) {
  // In classic play the clock stays off whatever b says, so Tick cannot end such a game by time.
  if (update) update->enabled = b && PLayerInfo::IsLevelGame(engine());
}

void Timer::Tick() {
  if (!GameController::action.find(engine())) return;
  const int state = State(engine());
  // A pause landing in this frame comes after it; paused frames count 0 s.
  if (GameTime > 0 && (state == PLAYING || state == PAUSE)) {
    // The frame that uses up the time only lowers GameTime to zero or below. The loss follows on a
    // later Tick through the other branch, and only while the state is PLAYING, so a pause in
    // between holds it back.
    GameTime -= time().deltaTime;
    timebarprocess(GameTime);
    if (state == PLAYING && GameTime > 0 && engine().drawing()) engine().WakeWithin(UntilShownChange());
  } else if (state == PLAYING) {
    GameTime = 0;
    Lost();
    if (update) update->enabled = false;
  }
}

double Timer::UntilShownChange() const {
  // The whole seconds shown, then the bar's next screen pixel.
  const double left = GameTime;
  // On an exact whole second this is 0, so the next frame is asked for at once.
  double until = left - std::floor(left);
  if (Timebar && _time > 0) {
    const double pixels = engine().FillExtentPixels(*Timebar);
    // A bar under one pixel long is left out, which also keeps the division below from dividing by
    // zero.
    if (pixels >= 1) {
      const double fill = left / _time;
      const double shown = std::round(fill * pixels);
      until = std::min(until, (fill - (shown - 0.5) / pixels) * _time);
    }
  }
  // Rounding in the pixel sum can fall slightly below zero; a wait must not be negative.
  return std::max(0.0, until);
}

void Timer::timebarprocess(float time) {
  if (Timebar && _time > 0) Timebar->fillAmount = time / _time;
}

void Timer::Win() {
  if (GameEnded(engine())) return;
  CountFinishedLevel(engine());
  SetState(engine(), WIN);
  Show(NoSelect, true);
  StartTask(IEWin());
}

// Started by Win and also by CompleteMethod, where a level is skipped. Both star steps test for a
// star, so the sequence runs without one too.
eng::Task Timer::IEWin() {
  // The star is spared here because its position is needed for the effect; its picture is hidden
  // separately below.
  DisableJewel(true);
  if (JewelObj* star = GameController::action(engine()).JewelStar.get())
    EffectSpawner::effect(engine()).StarWinEffect(star->entity().position());
  if (SoundController* s = Sounds(engine())) s->Win();
  if (JewelObj* star = GameController::action(engine()).JewelStar.get())
    if (eng::Entity* picture = star->entity().child(0)) picture->SetActive(false);
  co_await eng::WaitSeconds(1);
  ShowInterstitial(engine());
  Show(WinUI, true);
}

void Timer::Lost() {
  // The clock running out and checkNomoremove in classic play both lead here; whichever comes
  // second finds the game over and is turned away.
  if (GameEnded(engine())) return;
  ShowInterstitial(engine());
  CountFinishedLevel(engine());
  SetState(engine(), LOST);
  Show(NoSelect, true);
  EffectSpawner::effect(engine()).SetScore(PLayerInfo::Info(engine()).Score);
  StartTask(DisableAll());
  if (SoundController* s = Sounds(engine())) s->Lose();
}

eng::Task Timer::DisableAll() {
  DisableJewel(false);
  co_await eng::WaitSeconds(0.75);
  Show(LoseUI, true);
}

// Uses the WIN state like Win, which stops drops and refills, but leads to the next classic level
// instead of the win screen and does not count a finished level.
void Timer::ClassicLvUp() {
  if (GameEnded(engine())) return;
  SetState(engine(), WIN);
  Show(NoSelect, true);
  StartTask(UpLevel());
  ShowInterstitial(engine());
}

eng::Task Timer::UpLevel() {
  DisableJewel(true);
  co_await eng::WaitSeconds(1);
  ButtonActionController::For(engine(), false).ClassicScene(PLayerInfo::MapPlayer(engine()).Level + 1);
}

// With b true the star is left alone; with b false every jewel on the board is disabled.
void Timer::DisableJewel(bool b) {
  const JewelSpawner& spawner = JewelSpawner::spawn(engine());
  const JewelObj* star = GameController::action(engine()).JewelStar.get();
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      JewelObj* jewel = spawner.JewelGribScript[x][y].get();
      if (!jewel || (b && jewel == star)) continue;
      jewel->JewelDisable();
    }
}

void Timer::Pause() {
  if (SoundController* s = Sounds(engine())) s->Click();
  // Only a running game can be paused. Otherwise a press after the end would replace WIN or LOST
  // with PAUSE, and Resume would then set the game playing again.
  if (State(engine()) == PLAYING) PauseGame();
}

// Shared by the pause button and by Update when the window loses focus, which is why the click
// sound stays in Pause.
void Timer::PauseGame() {
  SetState(engine(), PAUSE);
  Show(NoSelect, true);
  Show(MoreTime, OffersMoreTime());
  Show(PauseUI, true);
  // Tick still runs while paused; a zero time scale makes its deltaTime 0, so the clock holds its
  // value.
  engine().time().timeScale = 0;
}

bool Timer::OffersMoreTime() {
  if (!PLayerInfo::IsLevelGame(engine()) || PLayerInfo::Profile(engine()).secondary) return false;
  const auto* ads = engine().FindService<plat::Advertising>();
  // UnlockMoreTime sets the clock to 200 instead of adding to it, so the offer is made only below
  // that; with more left it would take time away.
  return ads && ads->CanShowRewardedVideo() && GameTime < 200;
}

void Timer::Resume() {
  if (SoundController* s = Sounds(engine())) s->Click();
  // An ended game keeps its state and its end screen: only PAUSE leads back to PLAYING.
  if (State(engine()) != PAUSE) return;
  SetState(engine(), PLAYING);
  engine().time().timeScale = 1;
  Show(PauseUI, false);
  // During the opening the board stays blocked until play begins.
  GameController::action(engine()).ReleaseBoard();
}

void Timer::Restart() {
  if (!PLayerInfo::IsLevelGame(engine())) {
    // Classic play always starts over from its first level.
    ButtonActionController::For(engine(), false).ClassicScene(1);
    return;
  }
  PLayerInfo::Info(engine()).Score = 0;
  Buttons(engine()).ArcadeScene(PLayerInfo::MapPlayer(engine()));
}

void Timer::Home() {
  if (auto* ads = engine().FindService<plat::Advertising>()) ads->HideBanner();
  Buttons(engine()).SelectMap(PLayerInfo::MODE(engine()));
}

// After level 7 the stored index is 7, the zero-based button of level 8.
void Timer::Next() {
  const int level = PLayerInfo::MapPlayer(engine()).Level;
  Buttons(engine()).SelectMap(PLayerInfo::Profile(engine()).LevelMode);
  // The map loads after this frame, so it sees the index set here.
  // The index is the next level's button (level - 1 + 1); after the last
  // level there is none.
  MapState::StarPointMoveIndex(engine()) = level >= PlayerUtils::kLevels ? -1 : level;
}

void Timer::Music(eng::UIImage* button) { Buttons(engine()).BMusic(button); }

void Timer::Sound(eng::UIImage* button) {
  // Unlike the menus' toggle, the play screen has no later SetButtonState to
  // apply the choice, so it takes effect at once.
  Buttons(engine()).BSound(button);
  SoundController* sound = Sounds(engine());
  const auto* store = engine().FindService<plat::SettingsStore>();
  if (!sound || !store) return;
  // Read after BSound, so it is the new choice that counts. A set mark means the sound is off.
  if (plat::ReadMark(*store, KEY_SOUND)) {
    sound->SoundOFF();
  } else {
    sound->SoundON();
  }
}

void Timer::Unlock() {}

void Timer::UnlockMoreTime() {
  if (PLayerInfo::Profile(engine()).secondary) return;
  auto* ads = engine().FindService<plat::Advertising>();
  if (!ads || !ads->IsInitialized()) return;
  ads->ShowRewardedVideo();
  // Granted at once: the game never waits for the video's result.
  GameTime = 200;
  Show(MoreTime, false);
}

// Replaces the remaining time instead of adding to it; a video that was not completed leaves the
// clock as it is.
void Timer::CompleteMethodTime(bool completed, const std::string& /*advertiser*/) {
  if (completed) GameTime = PLayerInfo::Profile(engine()).secondary ? 250.0f : 210.0f;
}

// Skips the current level: it is unlocked with at least one star, saved, and then shown as won.
// The state is set and IEWin started directly because Win would refuse a game that is already
// LOST.
void Timer::CompleteMethod(bool completed, const std::string& /*advertiser*/) {
  // Skipping a classic level would write a world's progress with a classic record.
  if (!completed || !PLayerInfo::IsLevelGame(engine())) return;
  Show(LoseUI, false);
  const WorldProfile& world = PLayerInfo::Profile(engine());
  Player& current = PLayerInfo::MapPlayer(engine());
  if (auto* store = engine().FindService<plat::SettingsStore>()) {
    std::vector<Player>& list = LoadedWorldList(engine(), *store, world);
    // Levels count from 1 and the list from 0, so level 1 is entry 0. A level outside the list is
    // logged and not saved, yet the win sequence still runs.
    const int index = current.Level - 1;
    if (index >= 0 && index < static_cast<int>(list.size())) {
      current.Locked = false;
      current.Stars = std::max(current.Stars, 1);  // a skip never takes stars away
      list[static_cast<size_t>(index)] = current;
      PlayerUtils(*store, world).Save(list);
    } else {
      engine().log().Line("skip level: level " + std::to_string(current.Level) + " is not in the progress list; not saved");
    }
  }
  CountFinishedLevel(engine());
  SetState(engine(), WIN);
  Show(NoSelect, true);
  StartTask(IEWin());
}

void Timer::ScoreBarProcess(int score) {
  ScoreStack += score;
  // One coroutine at a time: points arriving while it runs only raise ScoreStack, and its loop
  // picks them up. A second one would fill the bar at double speed.
  if (startplus) return;
  startplus = true;
  StartTask(IEScoreBarProcess());
}

eng::Task Timer::IEScoreBarProcess() {
  while (ScoreStack > 0 && State(engine()) == PLAYING) {
    PLayerInfo* info = &PLayerInfo::Info(engine());
    // Points move in steps of 10, one step a frame. A stack of 25 takes three steps and ends at
    // -5, which the next points pay back, so the total evens out.
    ScoreStack -= 10;
    const int target = PLayerInfo::MapPlayer(engine()).Level * ClassicBaseScore;
    if (info->Score + 10 < target) {
      info->Score += 10;
      if (Timebar && target > 0) Timebar->fillAmount = static_cast<float>(info->Score) / static_cast<float>(target);
      co_await eng::NextFrame{};
    } else {
      // The step that would reach the target sets the score exactly to it and ends the loop: with
      // 290 points and a target of 300, 290 + 10 is not below 300.
      info->Score = target;
      if (Timebar) Timebar->fillAmount = 1;
      break;
    }
  }
  // Points still stacked wait for the next scored jewel to restart the bar.
  startplus = false;
}

// The clock ticks from its own component so that it can be switched off while Timer::Update keeps
// watching for a lost focus.
void TimerUpdate::Update() {
  Timer::timer(engine()).Tick();
}
