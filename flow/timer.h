// The game timer: the clock of a level game, the time bar, and every change
// of the game state (pause, resume, win, loss, classic level-up), with the
// buttons of the pause and result screens.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/instance.h"
#include "engine/entity.h"
#include "engine/task.h"
#include "engine/ui.h"

class TimerUpdate;

class Timer : public eng::BehaviourOf<Timer> {
 public:
  // Required: every play scene has one.
  static constexpr eng::SceneInstance<Timer> timer{"Timer.timer"};
  static constexpr int ClassicBaseScore = 5000;

  float GameTime = 250;
  eng::Ref<eng::UIImage> Timebar;
  eng::Ref<TimerUpdate> update;
  eng::EntityRef NoSelect;
  eng::EntityRef PauseUI;
  eng::EntityRef WinUI;
  eng::EntityRef LoseUI;
  eng::EntityRef Nomove;
  // The notice's "shuffling" caption: shown while a re-deal deals the new board.
  eng::EntityRef Shuffling;
  // The pause screen's more-time offer (primary world): shown with the pause
  // screen only when a rewarded video can be shown and less than 200 s are left.
  eng::EntityRef MoreTime;
  float _time = 0;
  int ScoreStack = 0;
  bool startplus = false;

  void Awake() override;
  void Start() override;
  // A window that loses the focus or is minimised pauses a game in play.
  void Update() override;
  std::string_view TypeName() const override { return "Timer"; }
  void Describe(eng::FieldVisitor& out) const override;

  void TimeTick(bool b);
  void Tick();
  // Game seconds until the shown whole seconds or the bar's fill next change.
  double UntilShownChange() const;
  void timebarprocess(float time);
  void Win();
  eng::Task IEWin();
  void Lost();
  eng::Task DisableAll();
  void ClassicLvUp();
  eng::Task UpLevel();
  void DisableJewel(bool b);
  void Pause();
  void Resume();
  void Restart();
  void Home();
  void Next();
  void Music(eng::UIImage* button);
  void Sound(eng::UIImage* button);
  void Unlock();
  void UnlockMoreTime();
  void CompleteMethodTime(bool completed, const std::string& advertiser);
  void CompleteMethod(bool completed, const std::string& advertiser);
  void ScoreBarProcess(int score);
  eng::Task IEScoreBarProcess();

 private:
  void PauseGame();
  bool OffersMoreTime();
};

// Drives the clock: the clock runs only while this is enabled.
class TimerUpdate : public eng::BehaviourOf<TimerUpdate> {
 public:
  void Update() override;
};
