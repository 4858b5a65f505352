/*
 * Runs the home screen: it works out where the continue button leads, then passes that choice to
 * the world's ButtonActionController when pressed. Start reads the last world and its highest open
 * level from the settings store, and Continue uses the world kept from then. The store and privacy
 * buttons each record a mark before they leave the screen.
 */
#include "shell/home.h"

#include <algorithm>
#include <string>

#include "core/stored_keys.h"
#include "core/world_profile.h"
#include "engine/engine.h"
#include "engine/field_visitor.h"
#include "platform/app_identity.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"
#include "platform/url_opener.h"
#include "progress/world_lists.h"
#include "shell/button_action_controller.h"
#include "shell/scene_names.h"
#include "shell/sound_controller.h"

namespace {

void ClickSound(eng::Engine& engine) {
  if (SoundController* s = Sounds(engine)) s->Click();
}

// An unset or destroyed reference is skipped, so a scene without the dialog still runs.
void Show(const eng::EntityRef& e, bool shown) {
  if (eng::Entity* p = e.get()) p->SetActive(shown);
}

}  // namespace

void Home::Start() {
  Show(ExitDialog, false);
  if (MusicController* music = MusicController::Music.find(engine())) music->BG_menu();
  if (auto* store = engine().FindService<plat::SettingsStore>()) {
    // ArcadeScene stores 1 here for the secondary world; any other value selects the primary.
    continueSecondary = plat::ReadInt(*store, KEY_LASTWORLD) == 1;
    const WorldProfile& world = continueSecondary ? WorldProfile::Secondary() : WorldProfile::Primary();
    // The floor of 1 keeps the label from naming level 0. With no store the field defaults remain,
    // giving "PLAY LEVEL 1" and "WORLD 1".
    continueLevel = std::max(HighestOpenLevelOf(engine(), *store, world), 1);
  }
  if (eng::UIText* t = ContinueLabel.get()) t->text = "PLAY LEVEL " + std::to_string(continueLevel);
  if (eng::UIText* t = ContinueWorld.get()) t->text = continueSecondary ? "WORLD 2" : "WORLD 1";
}

// For creates the controller if no scene has made one, so this works on the first visit too.
void Home::Continue() { ButtonActionController::For(engine(), continueSecondary).ContinueLevel(); }

void Home::Update() {
  if (engine().input().backPressed) ExitOK();
}

void Home::Describe(eng::FieldVisitor& out) const {
  out.Field("ExitDialog.active", ExitDialog ? ExitDialog->activeSelf() : false);
  out.Field("continue.level", continueLevel);
  out.Field("continue.secondary", continueSecondary);
}

void Home::ShowExit() {
  ClickSound(engine());
  Show(ExitDialog, true);
}

void Home::CancelExit() {
  ClickSound(engine());
  Show(ExitDialog, false);
}

void Home::ExitOK() { engine().Quit(); }

void RatingMoreGame::GotoPlayStore() {
  ClickSound(engine());
  if (auto* store = engine().FindService<plat::SettingsStore>()) plat::WriteMark(*store, KEY_RATED, true);
  if (auto* url = engine().FindService<plat::UrlOpener>()) url->Open(plat::StorePageAddress());
}

void RatingMoreGame::PolicyScene() {
  ClickSound(engine());
  // LoadWaiting checks this mark at start-up, so opening the privacy scene from here also counts
  // as having shown it.
  if (auto* store = engine().FindService<plat::SettingsStore>()) plat::WriteMark(*store, KEY_PRIVACY, true);
  engine().LoadScene(std::string(kPrivacyScene));
}
