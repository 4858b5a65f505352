#include "match/game_controller.h"

#include "board/grib_manager.h"
#include "board/jewel_obj.h"
#include "board/player_info.h"
#include "core/stored_keys.h"
#include "engine/engine.h"
#include "engine/field_visitor.h"
#include "flow/effect_spawner.h"
#include "flow/spawn_controller.h"
#include "flow/supporter.h"
#include "flow/timer.h"
#include "flow/tutorial.h"
#include "platform/app_identity.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"
#include "platform/url_opener.h"

void GameController::Awake() { action.Register(engine(), this); }

void GameController::Start() { StartTask(StartPlay()); }

void GameController::Update() {
  JewelSelecter();
  backpress();
}

eng::Task GameController::StartPlay() {
  const std::string name = PLayerInfo::IsLevelGame(engine()) ? PLayerInfo::MapPlayer(engine()).Name
                                                           : std::string(WorldProfile::kClassicMapName);
  StartTask(GribManager::cell(engine()).GribMapCreate(name));
  co_await eng::WaitSeconds(1.5);
  // Elements the player has not met yet: a card for each, and play (the
  // clock, the combo ticker, touches) waits until it is tapped away.
  if (const eng::Ref<Tutorial> tutorial = Tutorial::tutorial.find(engine()))
    for (const Tutorial::Element element : tutorial->UnmetElements()) {
      tutorial->ShowElement(element);
      while (tutorial && tutorial->elementShowing()) co_await eng::NextFrame{};
    }
  StartTask(EffectSpawner::effect(engine()).ComboTick());
  Timer::timer(engine()).TimeTick(true);
  isOpening = false;
  // A deal that could not hold a move is judged like a board left without
  // one: the notice in a level game, the end in classic play.
  if (const Supporter* sp = Supporter::sp.find(engine()); sp && sp->isDealExhausted)
    if (SpawnController* d = drop.get()) d->StartTask(d->checkNomoremove());
  // A pause that landed during the opening holds; its resume releases the board.
  if (GameState == PAUSE) co_return;
  GameState = PLAYING;
  ReleaseBoard();
}

void GameController::ReleaseBoard() {
  if (GameState != PLAYING || isOpening) return;
  if (eng::Entity* blocker = NoSelect.get()) blocker->SetActive(false);
}

void GameController::GotoPlayStore() {
  auto* settings = engine().FindService<plat::SettingsStore>();
  if (settings) plat::WriteMark(*settings, KEY_RATED, true);
  if (auto* url = engine().FindService<plat::UrlOpener>()) url->Open(plat::StorePageAddress());
}

void GameController::Describe(eng::FieldVisitor& out) const {
  out.Field("GameState", GameState);
  out.Field("CellNotEmpty", CellNotEmpty);
  out.Field("isStar", isStar);
  out.Field("isShowStar", isShowStar);
  out.Field("isAddPower", isAddPower);
  out.Field("isOpening", isOpening);
  // Unset references are written as false or an empty name, so the state can be described at any
  // moment.
  out.Field("NoSelect.active", NoSelect ? NoSelect->activeSelf() : false);
  out.Field("Selector.active", Selector ? Selector->activeSelf() : false);
  out.Field("Pointer", Pointer ? Pointer->name() : std::string());
  out.Field("ishold", ishold);
  out.Field("JewelStar", JewelStar ? JewelStar->entity().name() : std::string());
}
