/*
 * Builds the menu scenes in code and registers them by name. Each of the three scene builders
 * makes the persistent controllers, then the camera and backdrop, then a 480 by 800 canvas tree
 * centred on the screen. Components are handed the widgets they drive, such as the load bar's
 * fill, the consent switches and the exit dialog. Control comes back through button callbacks,
 * which reach a component through an eng::Ref tested at the click, or look the button controller
 * up through the engine.
 */
#include "scenes/shell_scenes.h"

#include <string>

#include "core/world_profile.h"
#include "engine/camera.h"
#include "engine/entity.h"
#include "engine/sprite_renderer.h"
#include "engine/ui.h"
#include "platform/app_identity.h"
#include "platform/platform_facts.h"
#include "scenes/boot_scene.h"
#include "scenes/play_layout.h"
#include "scenes/ui_builder.h"
#include "shell/admob_ga.h"
#include "shell/button_action_controller.h"
#include "shell/consent_dialog.h"
#include "shell/home.h"
#include "shell/load_waiting.h"
#include "shell/scene_names.h"
#include "shell/screen_fit.h"
#include "shell/sound_controller.h"
#include "shell/sound_music_button.h"

namespace scenes {
namespace {

using eng::Entity;

constexpr eng::Color kCaption{0.8f, 0.85f, 1, 1};
constexpr eng::Color kGold{1.0f, 0.86f, 0.5f, 1};

// Called once per world: the entity name and the flag differ, so the two controllers can be told
// apart.
void ButtonController(eng::Engine& e, bool secondary) {
  auto* c = e.Create(secondary ? "ButtonActionController1" : "ButtonActionController")->Add<ButtonActionController>();
  c->secondary = secondary;
  // The order matters: music on, music off, then sound on, sound off.
  c->ButtonSprite = {"icon_music_on", "icon_music_off", "icon_sound_on", "icon_sound_off"};
}

// The camera and the calm backdrop every menu stands on.
void Backdrop(eng::Engine& e, const char* picture) {
  Entity* camera = e.Create("Main Camera");
  camera->Add<eng::Camera>()->orthographicSize = layout::kCameraOrthoSize;
  camera->localPosition = {0, 0, -10};
  Entity* bg = e.Create("Background");
  bg->Add<eng::SpriteRenderer>(picture);
  bg->localPosition = {0, 0, layout::kBackgroundZ};
  bg->Add<MultiResolution>();
}

// The emblem and the name, centred at `y` (canvas pixels from the top).
void Title(eng::Engine& e, Entity* parent, float y, float emblemSize) {
  // The name and tagline hang below the emblem's lower edge, so they follow its size. On the home
  // scene, y 170 and size 210 put that edge at 275, the name's centre at 321 and the tagline's at
  // 371; the tagline's box ends at 386, just above the first button's top at 396.
  ui::Image(e, parent, "Emblem", "home_emblem", {0.5f, 0}, {0, y}, {emblemSize, emblemSize});
  ui::Text(e, parent, "Title", "FACET", 74, {0.5f, 0}, {0, y + emblemSize * 0.5f + 46}, {420, 90})->color = kGold;
  ui::Text(e, parent, "Tagline", "match the light", 20, {0.5f, 0}, {0, y + emblemSize * 0.5f + 96}, {420, 30})
      ->color = kCaption;
}

void BuildLoadWaiting(eng::Engine& e) {
  BuildPersistentControllers(e);
  Backdrop(e, "bg_2");
  Entity* root = ui::Rect(e, nullptr, "Loading", {0.5f, 0.5f}, {0, 0}, {480, 800});
  Title(e, root, 250, 230);
  eng::UIImage* frame = ui::Image(e, root, "LoadBar", "bar_frame", {0.5f, 0}, {0, 640}, {300, 28});
  // The fill is a child of the frame, centred and of equal size, so moving the frame moves both.
  eng::UIImage* fill = ui::Image(e, &frame->entity(), "Fill", "bar_fill_load", {0.5f, 0.5f}, {0, 0}, {300, 28});
  fill->fillAmount = 0;
  ui::Text(e, root, "Caption", "Polishing the jewels...", 18, {0.5f, 0}, {0, 680}, {360, 28})->color = kCaption;
  e.Create("LoadWaiting")->Add<LoadWaiting>()->loadbar = fill;
}

// The platform's facts as the app gave them; the desktop's without any.
plat::PlatformFacts Facts(const eng::Engine& e) {
  const auto* facts = e.FindService<plat::PlatformFacts>();
  return facts ? *facts : plat::PlatformFacts{};
}

void BuildPrivacyDemo(eng::Engine& e) {
  BuildPersistentControllers(e);
  Backdrop(e, "bg_2");
  Entity* root = ui::Rect(e, nullptr, "Consent", {0.5f, 0.5f}, {0, 0}, {480, 800});
  eng::UIImage* plate = ui::Panel(e, root, "Panel", {0.5f, 0.5f}, {0, 0}, {444, 720});
  Entity* panel = &plate->entity();
  ui::Image(e, panel, "Emblem", "home_emblem", {0.5f, 0}, {0, 62}, {84, 84});
  ui::Text(e, panel, "Title", "YOUR PRIVACY", 32, {0.5f, 0}, {0, 134}, {400, 46})->color = kGold;
  ui::Text(e, panel, "Truth",
           "Facet plays " + Facts(e).where + " and sends\n"
           "nothing anywhere: it shows no ads, collects\n"
           "no data and sends no notifications. Your\n"
           "choices are kept for the builds that do.",
           15, {0.5f, 0}, {0, 212}, {380, 96})
      ->color = kCaption;

  auto* dialog = e.Create("ConsentDialog")->Add<ConsentDialog>();
  // The callbacks hold this reference instead of the raw pointer, so a click that finds no dialog
  // does nothing.
  const eng::Ref<ConsentDialog> ref = dialog;
  struct Row {
    const char* name;
    const char* label;
    const char* detail;
    ConsentDialog::Choice choice;
  };
  // The order here sets only the order on screen. Which choice a row changes comes from its last
  // field, so rows can be reordered without touching the dialog.
  constexpr Row kRows[] = {
      {"Ads", "Personalised ads", "ads chosen from how you play", ConsentDialog::kAds},
      {"Notifications", "Notifications", "a note when new levels arrive", ConsentDialog::kNotifications},
      {"Analytics", "Usage statistics", "anonymous figures to tune levels", ConsentDialog::kAnalytics},
  };
  // Row centres fall at 318, 408 and 498; rows 78 high at a step of 90 leave gaps of 12. The last
  // row ends at 537 and Confirm begins at 582, so a fourth row, spanning 549 to 627, would overlap
  // the button.
  float y = 318;
  for (const Row& r : kRows) {
    // The whole row is the switch: a big target, as on a phone.
    Entity* row = ui::Rect(e, panel, r.name, {0.5f, 0}, {0, y}, {392, 78});
    row->Add<eng::UIImage>("ui_row");
    // Copied out because the callback outlives this function, while kRows is a local array:
    // capturing r by reference would leave it dangling.
    const ConsentDialog::Choice choice = r.choice;
    row->Add<eng::UIButton>()->onClick = [ref, choice] {
      if (ref) ref->Toggle(choice);
    };
    // The box is placed by its centre: 130 from the left edge and 240 wide, it runs from 10 to
    // 250, clear of the switch, which starts at 302 in the 392 wide row.
    eng::UIText* label = ui::Text(e, row, "Label", r.label, 21, {0, 0.5f}, {130, -12}, {240, 30});
    label->align = eng::TextAlign::Left;
    eng::UIText* detail = ui::Text(e, row, "Detail", r.detail, 14, {0, 0.5f}, {130, 16}, {240, 24});
    detail->align = eng::TextAlign::Left;
    detail->color = kCaption;
    detail->bold = false;
    // The choice's value is the index into both Switch and State, so a new choice needs a slot in
    // each.
    const size_t i = static_cast<size_t>(choice);
    dialog->Switch[i] = ui::Image(e, row, "Switch", "ui_toggle_off", {1, 0.5f}, {-52, -8}, {76, 38});
    dialog->State[i] = ui::Text(e, row, "State", "OFF", 13, {1, 0.5f}, {-52, 24}, {76, 18});
    y += 90;
  }
  ui::Button(e, panel, "Confirm", "CONFIRM", {0.5f, 0}, {0, 614}, {260, 64}, [ref] {
    if (ref) ref->Confirm();
  });
  ui::Text(e, panel, "Later", "Change them any time from the home screen.", 14, {0.5f, 0}, {0, 672}, {380, 22})
      ->color = kCaption;
}

void BuildHome(eng::Engine& e) {
  BuildPersistentControllers(e);
  Backdrop(e, "bg_2");
  auto* home = e.Create("Home")->Add<Home>();
  auto* rating = home->entity().Add<RatingMoreGame>();
  rating->package = std::string(plat::ApplicationIdentifier());
  rating->developer = "Facet";
  const eng::Ref<Home> h = home;
  const eng::Ref<RatingMoreGame> rate = rating;

  Entity* menu = ui::Rect(e, nullptr, "Menu", {0.5f, 0.5f}, {0, 0}, {480, 800});
  Title(e, menu, 170, 210);
  const eng::Vec2 size{290, 72};
  // The controller is looked up at the click, not kept from here, because the one this builder has
  // just made may be a copy that removes itself. The engine is captured by reference and must
  // outlive the button.
  ui::Button(e, menu, "Classic", "CLASSIC", {0.5f, 0}, {0, 432}, size, [&e] {
    ButtonActionController::For(e, false).ClassicScene(1);
  });
  ui::Button(e, menu, "World1", "WORLD 1", {0.5f, 0}, {0, 520}, size, [&e] {
    ButtonActionController::For(e, false).SelectMap(WorldProfile::Primary().LevelMode);
  });
  // The flag and the profile must name the same world: true goes with Secondary, false with
  // Primary.
  ui::Button(e, menu, "World2", "WORLD 2", {0.5f, 0}, {0, 608}, size, [&e] {
    ButtonActionController::For(e, true).SelectMap(WorldProfile::Secondary().LevelMode);
  });

  Entity* bar = ui::Rect(e, menu, "Bar", {0.5f, 1}, {0, -76}, {480, 80});
  auto* toggles = e.Create("Toggles")->Add<SoundMusicButtonControll>();
  const eng::Ref<SoundMusicButtonControll> t = toggles;
  const bool canQuit = Facts(e).canQuit;
  // With a quit button the icons sit at -168, -84, 0, 84 and 168. Without it x0 is 42, which gives
  // -126, -42, 42 and 126.
  const float gap = 84, icon = 64;
  // Without the quit button the other four stay centred.
  const float x0 = canQuit ? 0 : gap / 2;
  toggles->Music = ui::IconButton(e, bar, "Music", "icon_music_on", {0.5f, 0.5f}, {x0 - 2 * gap, 0}, icon, [t] {
    if (t) t->BMusic();
  });
  toggles->Sound = ui::IconButton(e, bar, "Sound", "icon_sound_on", {0.5f, 0.5f}, {x0 - gap, 0}, icon, [t] {
    if (t) t->BSound();
  });
  ui::IconButton(e, bar, "Privacy", "icon_privacy", {0.5f, 0.5f}, {x0, 0}, icon, [rate] {
    if (rate) rate->PolicyScene();
  });
  rating->Rating = ui::IconButton(e, bar, "Store", "icon_rate", {0.5f, 0.5f}, {x0 + gap, 0}, icon, [rate] {
    if (rate) rate->GotoPlayStore();
  });
  // x0 is zero in this branch, so twice the gap is the fifth place in the row.
  if (canQuit) {
    ui::IconButton(e, bar, "Exit", "icon_exit", {0.5f, 0.5f}, {2 * gap, 0}, icon, [h] {
      if (h) h->ShowExit();
    });
  }

  Entity* exit = ui::Screen(e, "ExitDialog");
  eng::UIImage* plate = ui::Panel(e, exit, "Panel", {0.5f, 0.5f}, {0, 0}, {380, 300});
  Entity* panel = &plate->entity();
  ui::Text(e, panel, "Title", "LEAVE FACET?", 30, {0.5f, 0}, {0, 56}, {340, 46})->color = kGold;
  ui::Text(e, panel, "Text", "Your progress is saved.", 18, {0.5f, 0}, {0, 112}, {340, 30})->color = kCaption;
  // Centres at -86 and 86 with a width of 150 leave 22 pixels between the two buttons.
  ui::Button(e, panel, "OK", "QUIT", {0.5f, 0}, {-86, 210}, {150, 60}, [h] {
    if (h) h->ExitOK();
  });
  ui::Button(e, panel, "Cancel", "STAY", {0.5f, 0}, {86, 210}, {150, 60}, [h] {
    if (h) h->CancelExit();
  });
  // The dialog is built in full, then hidden, so the scene opens without it; Home receives the
  // root to show it later.
  exit->SetActive(false);
  home->ExitDialog = exit;
}

}  // namespace

// Runs as the boot prelude and again at the start of each menu scene, so repeated calls are
// normal. It relies on the controllers dropping their own duplicates, as AdmobGA::Awake does
// through Persist.
void BuildPersistentControllers(eng::Engine& e) {
  ButtonController(e, false);
  ButtonController(e, true);
  e.Create("MusicController")->Add<MusicController>();
  e.Create("SoundController")->Add<SoundController>();
  e.Create("AdmobGA")->Add<AdmobGA>();
}

void RegisterShellScenes(eng::SceneRegistry& registry) {
  registry.Add(kStartScene, BuildLoadWaiting);
  registry.Add(std::string(kPrivacyScene), BuildPrivacyDemo);
  registry.Add(std::string(kHomeScene), BuildHome);
  registry.SetBootPrelude(BuildPersistentControllers);
}

}  // namespace scenes
