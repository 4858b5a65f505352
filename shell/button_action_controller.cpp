/*
 * Turns button presses into play state and scene changes, with one surviving controller per world
 * held in a slot of the engine. Awake claims the slot that `secondary` selects, and For returns
 * the registered controller or builds one. The classic and arcade entries fill the mode and player
 * record in PLayerInfo before they ask for the play scene, so both are in place when it starts.
 * The music and sound buttons flip marks in the settings store, where a set mark means off.
 */
#include "shell/button_action_controller.h"

#include <cassert>
#include <memory>
#include <string>
#include <utility>

#include "board/player_info.h"
#include "core/stored_keys.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/log.h"
#include "platform/advertising.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"
#include "progress/map_state.h"
#include "shell/scene_names.h"
#include "shell/sound_controller.h"

namespace {

// Same index order as ButtonSprite, so a short scene list can fall back entry by entry.
constexpr const char* kDefaultButtonSprite[4] = {"icon_music_on", "icon_music_off", "icon_sound_on", "icon_sound_off"};

void ClickSound(eng::Engine& engine) {
  if (SoundController* s = Sounds(engine)) s->Click();
}

}  // namespace

void ButtonActionController::Awake() {
  // `secondary` has to be final before this runs: set later, a secondary controller would compete
  // for the primary world's slot.
  eng::Ref<ButtonActionController>& slot = secondary ? Click1.slot(engine()) : Click.slot(engine());
  if (slot) {
    // Another holder makes this a later copy, and its whole entity goes, not just the component.
    // Finding itself in the slot changes nothing.
    if (slot.get() != this) engine().Destroy(&entity());
    return;
  }
  assert(!entity().parent() && "ButtonActionController must sit on a root entity to survive scene loads");
  entity().DontDestroyOnLoad();
  slot = this;
  if (!ButtonSprite.empty() && ButtonSprite.size() < 4)
    engine().log().Line("ButtonActionController: " + std::to_string(ButtonSprite.size()) +
                 " of 4 button pictures set; the rest use the default icons");
}

void ButtonActionController::ClassicScene(int level) {
  ClickSound(engine());
  engine().time().timeScale = 1;
  PLayerInfo::MODE(engine()) = 0;
  // A fresh record, so nothing of an earlier arcade level carries over. Without a settings store
  // the best score keeps Player's default.
  Player p;
  p.Level = level;
  if (auto* store = engine().FindService<plat::SettingsStore>())
    p.HightScore = plat::ReadInt(*store, KEY_CLASSIC_HISCORE);
  PLayerInfo::MapPlayer(engine()) = p;
  // Classic play always runs in the primary world's play scene.
  engine().LoadScene(std::string(WorldProfile::Primary().PlaySceneName));
}

void ButtonActionController::ArcadeScene(const Player& player) {
  ClickSound(engine());
  engine().time().timeScale = 1;
  PLayerInfo::MODE(engine()) = World().LevelMode;
  PLayerInfo::MapPlayer(engine()) = player;
  // Home::Start reads this back to choose the world of its continue button, where 1 means
  // secondary.
  if (auto* store = engine().FindService<plat::SettingsStore>()) plat::WriteInt(*store, KEY_LASTWORLD, secondary ? 1 : 0);
  StartTask(GotoScreen(std::string(World().PlaySceneName)));
}

void ButtonActionController::SelectMap(int mode) {
  ClickSound(engine());
  // A mode that is not this world's own leads to the home scene, without an interstitial.
  if (mode == World().LevelMode) {
    engine().LoadScene(std::string(World().MapSceneName));
    if (auto* ads = engine().FindService<plat::Advertising>()) ads->ShowInterstitial();
  } else {
    HomeScene();
  }
  MapState::StarPointMoveIndex(engine()) = -1;
}

void ButtonActionController::ContinueLevel() {
  SelectMap(World().LevelMode);
  MapState::ContinueLevel(engine()) = true;
}

// The name is taken by value because the coroutine resumes a frame later, when a reference to the
// caller's temporary string would dangle.
eng::Task ButtonActionController::GotoScreen(std::string screen) {
  co_await eng::NextFrame{};
  engine().LoadScene(std::move(screen));
}

void ButtonActionController::HomeScene() {
  ClickSound(engine());
  engine().time().timeScale = 1;
  engine().LoadScene(std::string(kHomeScene));
}

void ButtonActionController::BMusic(eng::UIImage* /*button*/) {
  // Only the stored choice flips; the player follows it at the next SetButtonState.
  auto* store = engine().FindService<plat::SettingsStore>();
  if (!store) return;
  plat::WriteMark(*store, KEY_MUSIC, !plat::ReadMark(*store, KEY_MUSIC));
}

void ButtonActionController::BSound(eng::UIImage* image) {
  auto* store = engine().FindService<plat::SettingsStore>();
  if (!store) return;
  // A set mark means off. If it was set, it is cleared and the image gets picture 2 (sound on); if
  // it was clear, it is set and the image gets picture 3.
  const bool wasOff = plat::ReadMark(*store, KEY_SOUND);
  plat::WriteMark(*store, KEY_SOUND, !wasOff);
  if (image) image->overridePicture = ButtonPicture(wasOff ? 2 : 3);
}

eng::Picture ButtonActionController::ButtonPicture(int index) const {
  assert(index >= 0 && index < 4 && "ButtonPicture: index is 0-3");
  // With two pictures set, index 1 uses the scene's own and index 3 falls through to
  // "icon_sound_off".
  if (static_cast<size_t>(index) < ButtonSprite.size()) return ButtonSprite[static_cast<size_t>(index)];
  return kDefaultButtonSprite[index];
}

ButtonActionController& ButtonActionController::For(eng::Engine& engine, bool secondaryWorld) {
  if (ButtonActionController* existing = secondaryWorld ? Click1.find(engine) : Click.find(engine)) return *existing;
  eng::Entity* root = engine.Create(secondaryWorld ? "ButtonActionController1" : "ButtonActionController");
  // The world must be known before Awake registers the controller.
  auto controller = std::make_unique<ButtonActionController>();
  controller->secondary = secondaryWorld;
  return *static_cast<ButtonActionController*>(root->AddComponent(std::move(controller)));
}
