// The play scenes "PlayScene" (primary world and classic play) and
// "PlayScene1" (secondary world): controllers, templates, screens and the
// tuning values a scene file would hold.
#include <functional>
#include <string>

#include "board/cell_obj.h"
#include "board/grib_manager.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "board/player_info.h"
#include "board/star_move.h"
#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/clip_shape.h"
#include "engine/engine.h"
#include "engine/sprite_renderer.h"
#include "engine/text_mesh.h"
#include "flow/effect_spawner.h"
#include "flow/goal_display.h"
#include "flow/spawn_controller.h"
#include "flow/supporter.h"
#include "flow/timer.h"
#include "flow/tutorial.h"
#include "match/game_controller.h"
#include "platform/settings_store.h"
#include "progress/result_screens.h"
#include "scenes/clips.h"
#include "scenes/play_layout.h"
#include "scenes/play_scene.h"
#include "scenes/ui_builder.h"
#include "shell/ads.h"
#include "shell/button_action_controller.h"
#include "shell/glass.h"
#include "shell/screen_fit.h"
#include "shell/set_background.h"
#include "shell/sound_controller.h"
#include "shell/sound_music_button.h"

namespace scenes {
namespace {

using eng::Entity;
using eng::Vec2;
using eng::Vec3;

// Adds the picture before placing the entity. The position is relative to the parent, so the same
// z means different depths under different parents.
Entity* Sprite(eng::Engine& e, std::string name, Entity* parent, eng::Picture picture, Vec3 local) {
  Entity* s = e.Create(std::move(name), parent);
  s->Add<eng::SpriteRenderer>(std::move(picture));
  s->localPosition = local;
  return s;
}

// ---- templates ------------------------------------------------------------

Entity* JewelTemplate(eng::Engine& e, std::string name, eng::Picture picture, int type) {
  Entity* t = e.CreateTemplate(std::move(name));
  // Cells stand one unit apart, so a 0.9 box leaves 0.1 between neighbours and a touch cannot hit
  // two resting jewels at once.
  t->Add<eng::BoxCollider2D>(Vec2{0.9f, 0.9f});
  t->Add<JewelObj>()->jewel.JewelType = type;
  t->Add<eng::Animation>();  // moves (swaps, regroups)
  // The picture sits on a child with an Animation of its own. A bounce or hint can then play on
  // the child while the root's Animation moves the whole jewel, without both writing to the same
  // transform.
  Entity* render = Sprite(e, "Render", t, std::move(picture), {});
  clips::AddJewelClips(*render->Add<eng::Animation>());
  return t;
}

Entity* CellTemplate(eng::Engine& e) {
  Entity* t = e.CreateTemplate("Cell");
  t->Add<eng::SpriteRenderer>("cell_1");
  t->Add<CellObj>();
  t->Add<eng::Animation>()->AddClip(clips::CellChangeSprite(), "CellChangeSprite");
  // The z is local to the cell: -0.3 - 0.2 = -0.5. Under a parent at 0.2, where the cells hang,
  // that comes out at -0.3, in front of the jewels at 0. Changing kCellZ therefore leaves the
  // overlay's final depth as it is.
  Sprite(e, "Overlay", t, "", {0, 0, layout::kOverlayZ - layout::kCellZ})->Get<eng::SpriteRenderer>()->sortingOrder =
      1;
  return t;
}

// The offset from the cell's centre is kept in the template's own localPosition. Code that places
// a copy has to add to that position, since overwriting it would pull the piece onto the centre.
Entity* PieceTemplate(eng::Engine& e, std::string name, eng::Picture picture, Vec2 offset) {
  Entity* t = e.CreateTemplate(std::move(name));
  t->Add<eng::SpriteRenderer>(std::move(picture));
  t->localPosition = {offset.x, offset.y, 0};
  return t;
}

// An effect that animates itself whenever it is shown.
Entity* EffectTemplate(eng::Engine& e, std::string name, eng::Picture picture,
                       std::shared_ptr<const eng::AnimationClip> clip, bool startHidden = false) {
  Entity* t = e.CreateTemplate(std::move(name));
  t->Add<eng::SpriteRenderer>(std::move(picture));
  // A null clip gives a still picture with no Animation at all, so code that uses such an effect
  // has to move or end it by other means.
  if (clip) {
    auto* anim = t->Add<eng::Animation>();
    anim->AddClip(std::move(clip), "Play");
    // This name has to match the one given to AddClip above, because it is the only link between
    // showing the effect and its clip.
    anim->playOnShow = "Play";
  }
  if (startHidden) t->SetActive(false);
  return t;
}

// Builds the table that EffectSpawner indexes with the k...Template constants. The vector gets its
// full size first, so the slots can be filled in any order. A new constant needs both a higher
// kEffectTemplateCount and an entry here, or its slot stays an empty reference.
std::vector<eng::EntityRef> EffectTemplates(eng::Engine& e) {
  std::vector<eng::EntityRef> t(kEffectTemplateCount);
  // The one effect created hidden. Its clip waits for the first SetActive(true), and then grows
  // the picture from 0.5 to 1.25 times its size in 0.35 s.
  t[kCrashTemplate] = EffectTemplate(e, "CrashEffect", "fx_crash", clips::Burst(0.35f, 0.5f, 1.25f), true);
  t[kBoomTemplate] = EffectTemplate(e, "BoomEffect", "fx_boom", clips::Burst(0.5f, 0.3f, 1.15f));
  t[kEnchantTemplate] = EffectTemplate(e, "EnchantEffect", "fx_enchant", clips::Pulse(0.9f, 0.92f, 1.08f));
  // Smaller z is nearer the camera. Under one parent the three marks therefore stack with the
  // clock at -0.06 in front, this one at -0.05 next and the row mark at -0.04 behind, all before a
  // jewel at 0.
  t[kEnchantTemplate]->localPosition.z = -0.05f;
  {
    Entity* score = e.CreateTemplate("ScoreEffect");
    // The text is a child, and the clip below is given the path "Text" to reach it. The two names
    // have to stay the same, or the curves lose their target.
    Entity* text = e.Create("Text", score);
    auto* tm = text->Add<eng::TextMesh>();
    tm->characterSize = 0.32f;
    tm->color = {1.0f, 0.96f, 0.78f, 1};
    auto* anim = score->Add<eng::Animation>();
    auto clip = std::make_shared<eng::AnimationClip>(*clips::FloatUp(0.5f, 0.55f, "Text"));
    anim->AddClip(clip, "Play");
    anim->playOnShow = "Play";
    score->localPosition.z = -1.0f;
    t[kScoreTemplate] = score;
  }
  t[kRowMarkTemplate] = EffectTemplate(e, "RowMark", "fx_rowmark", clips::Pulse(1.1f, 0.96f, 1.04f));
  t[kRowMarkTemplate]->localPosition.z = -0.04f;
  t[kArrowTemplate] = EffectTemplate(e, "FireArrow", "fx_arrow", clips::FadeOut(0.4f));
  t[kClockTemplate] = EffectTemplate(e, "ClockMark", "fx_clock", nullptr);
  // Puts the clock toward the lower right of a one-unit cell, so the jewel's middle stays
  // readable.
  t[kClockTemplate]->localPosition = {0.28f, -0.28f, -0.06f};
  {
    Entity* win = e.CreateTemplate("StarWinEffect");
    win->Add<eng::Animation>();
    Sprite(e, "Glow", win, "fx_starwin", {});
    win->localPosition.z = -2.5f;
    t[kStarWinTemplate] = win;
  }
  t[kIceCrashTemplate] = EffectTemplate(e, "IceCrash", "fx_icecrash", clips::Burst(0.5f, 0.8f, 1.3f));
  t[kLockCrashTemplate] = EffectTemplate(e, "LockCrash", "fx_lockcrash", clips::Burst(0.5f, 0.8f, 1.3f));
  t[kBeamTemplate] = EffectTemplate(e, "Beam", "fx_beam", clips::FadeOut(0.4f));
  // The pivot is the middle of the beam's left end instead of its centre. Stretching or turning a
  // beam then leaves its starting point where it was placed.
  t[kBeamTemplate]->Get<eng::SpriteRenderer>()->pivot = {0, 0.5f};
  t[kMiniStarTemplate] = EffectTemplate(e, "MiniStar", "jewel_0", nullptr);
  t[kBlurTemplate] = EffectTemplate(e, "Blur", "fx_blur", clips::Burst(0.4f, 0.6f, 1.6f));
  t[kProjectileTemplate] = EffectTemplate(e, "Projectile", "fx_projectile", nullptr);
  return t;
}

// ---- screens ----------------------------------------------------------------

Entity* Panel(eng::Engine& e, Entity* screen, std::string title, float height) {
  // Anchors are fractions of the parent, with y 0 at the top, and offsets run down to the
  // element's centre. The title's centre is thus 44 units below the plate's top edge, whatever
  // height is passed. Callers place their own rows on the returned plate in the same way.
  eng::UIImage* panel = ui::Panel(e, screen, "Panel", {0.5f, 0.5f}, {0, 0}, {400, height});
  ui::Text(e, &panel->entity(), "Title", std::move(title), 34, {0.5f, 0}, {0, 44}, {380, 50});
  return &panel->entity();
}

// Builds the widgets and hands their pointers to the timer and the effect spawner, which must both
// exist by now. The texts given here are only starting values. The time bar made here is read
// again by BuildGoalDisplay, so this has to run first.
void BuildHud(eng::Engine& e, Timer* timer, EffectSpawner* fx, bool classic) {
  Entity* hud = ui::Rect(e, nullptr, "HUD", {0.5f, 0.5f}, {0, 0}, {480, 800});
  eng::UIImage* header = ui::Image(e, hud, "Header", "ui_header", {0.5f, 0}, {0, 55}, {480, 110});
  Entity* h = &header->entity();
  // Captions share one row and values another. The three columns are centred at 0.17, 0.5 and 0.83
  // of the header's width, so each caption stands right over its value.
  const float capY = 30, valY = 66;
  ui::Text(e, h, "LevelCaption", "LEVEL", 15, {0.17f, 0}, {0, capY}, {140, 22})->color = {0.8f, 0.85f, 1, 1};
  fx->level = ui::Text(e, h, "LevelValue", "1", 30, {0.17f, 0}, {0, valY}, {140, 40});
  ui::Text(e, h, "ScoreCaption", "SCORE", 15, {0.5f, 0}, {0, capY}, {160, 22})->color = {0.8f, 0.85f, 1, 1};
  fx->Score = ui::Text(e, h, "ScoreValue", "0", 32, {0.5f, 0}, {0, valY}, {180, 40});
  ui::Text(e, h, "BestCaption", "BEST", 15, {0.83f, 0}, {0, capY}, {140, 22})->color = {0.8f, 0.85f, 1, 1};
  fx->best = ui::Text(e, h, "BestValue", "0", 24, {0.83f, 0}, {0, valY}, {140, 36});

  eng::UIImage* barFrame = ui::Image(e, hud, "TimeBar", "bar_frame", {0.5f, 0}, {-26, 134}, {320, 24});
  timer->Timebar = ui::Image(e, &barFrame->entity(), "Fill", classic ? "bar_fill_energy" : "bar_fill_time",
                             {0.5f, 0.5f}, {0, 0}, {320, 24});
  timer->Timebar->fillAmount = 0;
  // The handler looks the Timer up when tapped and captures only the engine, so it holds no
  // pointer to a component. The other screens' buttons do the same.
  ui::IconButton(e, hud, "PauseButton", "icon_pause", {1, 0}, {-36, 134}, 54, [&e] {
    Timer::timer(e).Pause();
  });

  eng::UIImage* energyFrame = ui::Image(e, hud, "EnergyBar", "bar_frame", {0.5f, 1}, {14, -26}, {280, 20});
  fx->Energy = ui::Image(e, &energyFrame->entity(), "Fill", "bar_fill_energy", {0.5f, 0.5f}, {0, 0}, {280, 20});
  fx->Energy->fillAmount = 0;
  ui::Text(e, &energyFrame->entity(), "Label", "ENERGY", 13, {0.5f, 0.5f}, {0, 0}, {200, 20});
  ui::Image(e, &energyFrame->entity(), "Icon", "icon_energy", {0, 0.5f}, {-18, 0}, {32, 32});
  // Only the frame is switched off, after fx->Energy has been set. Code that writes the fill in
  // classic play still has a valid image to write to.
  if (classic) energyFrame->entity().SetActive(false);  // classic play has no energy

  eng::UIImage* nomove = ui::Image(e, nullptr, "Nomove", "ui_nomove", {0.5f, 0.5f}, {0, -20}, {360, 120});
  ui::Text(e, &nomove->entity(), "Text", "No more moves", 30, {0.5f, 0.5f}, {0, -12}, {340, 44});
  eng::UIText* shuffling = ui::Text(e, &nomove->entity(), "Shuffling", "Shuffling the board...", 20, {0.5f, 0.5f},
                                    {0, 24}, {340, 30});
  shuffling->color = {1, 0.86f, 0.55f, 1};
  // Because the caption starts hidden, the pop plays when it is switched on, not while the scene
  // is being built.
  auto* pop = shuffling->entity().Add<eng::Animation>();
  pop->AddClip(clips::CaptionPop(), "Pop");
  pop->playOnShow = "Pop";
  // Hidden separately from its plate: showing Nomove alone brings up "No more moves", and this
  // second line appears only once it is switched on as well.
  shuffling->entity().SetActive(false);
  timer->Shuffling = &shuffling->entity();
  nomove->entity().SetActive(false);
  timer->Nomove = &nomove->entity();
}

// The goal under the board, the seconds (or classic target) on the time bar
// and the marker on the star's goal cell.
void BuildGoalDisplay(eng::Engine& e, Timer* timer, Entity* board) {
  // Needs the "HUD" entity, found by name, and timer->Timebar, both made by BuildHud. Renaming the
  // HUD or changing that order would break the lookups below.
  auto* goal = e.Create("GoalDisplay")->Add<GoalDisplay>();
  // Left-aligned beside its icon, which stands above the energy bar's.
  Entity* row = ui::Rect(e, e.Find("HUD"), "Goal", {0.5f, 1}, {0, -64}, {440, 34});
  goal->GoalRow = row;
  goal->CellIcon = "icon_cell";
  goal->StarIcon = "star";
  goal->GoalIcon = ui::Image(e, row, "Icon", "icon_cell", {0.5f, 0.5f}, {-144, 0}, {30, 30});
  // The icon covers -159 to -129 from the row's centre and this text -119 to 181, which leaves a
  // 10-unit gap. Left alignment keeps that gap the same for short and long goals.
  goal->Goal = ui::Text(e, row, "Text", "", 21, {0.5f, 0.5f}, {31, 0}, {300, 34});
  goal->Goal->align = eng::TextAlign::Left;
  row->SetActive(false);

  // The fill's parent is the bar's frame. Hanging the seconds and the clock on the frame keeps
  // them in place however much of the fill is shown.
  Entity* bar = timer->Timebar->entity().parent();
  goal->TimeBar = bar;
  goal->TimeFill = timer->Timebar;
  goal->TimeText = ui::Text(e, bar, "Seconds", "", 19, {0.5f, 0.5f}, {0, 0}, {300, 24});
  if (PLayerInfo::IsLevelGame(e)) ui::Image(e, bar, "Clock", "fx_clock", {0, 0.5f}, {4, 0}, {30, 30});

  // As a child of the board, the marker uses cell coordinates directly: a local x and y of (2, 5)
  // puts it on cell (2, 5). Only z needs a value here.
  Entity* marker = Sprite(e, "StarGoal", board, "fx_goal", {0, 0, layout::kGoalMarkerZ});
  auto* anim = marker->Add<eng::Animation>();
  anim->AddClip(clips::Pulse(1.6f, 0.94f, 1.04f), "Play");
  anim->playOnShow = "Play";
  marker->SetActive(false);
  goal->StarGoal = marker;
}

// A card's whole plate takes the tap, over its texts.
void TapToDismiss(eng::Engine& e, Entity* card, std::function<void()> onTap) {
  // The size is copied once, so the button matches the plate as it is now and would not follow a
  // later resize. The card must carry a UIRect, and its texts should be added before this call so
  // that the button ends up over them.
  const eng::Vec2 size = card->Get<eng::UIRect>()->size;
  ui::Rect(e, card, "Tap", {0.5f, 0.5f}, {0, 0}, size)->Add<eng::UIButton>()->onClick = std::move(onTap);
}

// The cards and the caption of a player's first games, over the board and
// under the pause and result screens.
void BuildTutorial(eng::Engine& e) {
  const auto* store = e.FindService<plat::SettingsStore>();
  // Without a store, or with nothing left to show, no Tutorial entity is created. Other code must
  // therefore expect the lookup to come back null, as the tap handlers below do.
  if (!store || !Tutorial::AnythingUnseen(*store)) return;
  auto* t = e.Create("Tutorial")->Add<Tutorial>();
  const eng::Color soft{0.85f, 0.9f, 1, 1};

  // The goal: what the level asks, and its clock.
  {
    eng::UIImage* card = ui::Panel(e, nullptr, "GoalCard", {0.5f, 0.5f}, {0, 10}, {420, 230});
    Entity* c = &card->entity();
    ui::Text(e, c, "Title", "YOUR GOAL", 24, {0.5f, 0}, {0, 40}, {380, 34})->color = {1.0f, 0.86f, 0.45f, 1};
    t->CellIcon = "icon_cell";
    t->StarIcon = "star";
    t->GoalIcon = ui::Image(e, c, "Icon", "icon_cell", {0.5f, 0}, {0, 92}, {56, 56});
    t->GoalLines[0] = ui::Text(e, c, "Line1", "", 27, {0.5f, 0}, {0, 142}, {390, 36});
    t->GoalLines[1] = ui::Text(e, c, "Line2", "", 20, {0.5f, 0}, {0, 174}, {390, 28});
    t->GoalLines[1]->color = soft;
    Entity* time = ui::Rect(e, c, "Time", {0.5f, 0}, {0, 204}, {390, 26});
    t->GoalClock = &ui::Image(e, time, "Clock", "fx_clock", {0.5f, 0.5f}, {-134, 0}, {26, 26})->entity();
    t->GoalTime = ui::Text(e, time, "Text", "", 18, {0.5f, 0.5f}, {14, 0}, {300, 26});
    t->GoalTime->color = soft;
    // The tutorial is looked up at the moment of the tap and tested, so a tap that comes after it
    // is gone does nothing.
    TapToDismiss(e, c, [&e] {
      if (Tutorial* tt = Tutorial::tutorial.find(e)) tt->DismissGoal();
    });
    c->SetActive(false);
    t->GoalCard = c;
  }
  // An element met for the first time: its picture, what it does.
  {
    eng::UIImage* card = ui::Panel(e, nullptr, "ElementCard", {0.5f, 0.5f}, {0, 10}, {420, 226});
    Entity* c = &card->entity();
    t->ElementTitle = ui::Text(e, c, "Title", "", 26, {0.5f, 0}, {0, 36}, {380, 36});
    t->ElementTitle->color = {1.0f, 0.86f, 0.45f, 1};
    t->ElementPicture = ui::Image(e, c, "Picture", "cell_3", {0.5f, 0}, {0, 92}, {64, 64});
    // The overlay is a child of the picture with the same centre and size. It covers the picture
    // exactly and is moved and hidden along with it.
    t->ElementOverlay = ui::Image(e, &t->ElementPicture->entity(), "Overlay", "", {0.5f, 0.5f}, {0, 0}, {64, 64});
    t->ElementLines[0] = ui::Text(e, c, "Line1", "", 20, {0.5f, 0}, {0, 144}, {390, 28});
    t->ElementLines[1] = ui::Text(e, c, "Line2", "", 20, {0.5f, 0}, {0, 171}, {390, 28});
    ui::Text(e, c, "TapLabel", "TAP TO PLAY", 14, {0.5f, 0}, {0, 202}, {300, 20})->color = soft;
    TapToDismiss(e, c, [&e] {
      if (Tutorial* tt = Tutorial::tutorial.find(e)) tt->DismissElement();
    });
    c->SetActive(false);
    t->ElementCard = c;
  }
  // A new power's caption, placed beside its jewel; it takes no touches.
  {
    // The zero anchor and offset are only a starting place, to be replaced when the caption is
    // shown. The text inside is 20 units narrower than the plate, which leaves 10 on either side.
    eng::UIImage* plate = ui::Panel(e, nullptr, "Caption", {0, 0}, {0, 0}, {330, 44});
    Entity* c = &plate->entity();
    t->CaptionLine = ui::Text(e, c, "Text", "", 15, {0.5f, 0.5f}, {0, 0}, {310, 40});
    c->SetActive(false);
    t->Caption = c;
  }
}

// The screens' "Home" button (Timer::Home) opens the world's map in a level
// game and the home scene in classic play; it says which.
const char* MapButtonLabel(eng::Engine& e) { return PLayerInfo::IsLevelGame(e) ? "MAP" : "HOME"; }

// Fills the screen completely and hides it last, leaving the timer with a handle to switch it on.
// The level text goes to PLayerInfo instead, so both components have to exist before this call.
void BuildPause(eng::Engine& e, Timer* timer, PLayerInfo* info, bool offersMoreTime) {
  Entity* screen = ui::Screen(e, "PauseUI");
  Entity* panel = Panel(e, screen, "PAUSED", 460);
  info->textlv = ui::Text(e, panel, "Level", "1", 22, {0.5f, 0}, {0, 84}, {300, 30});
  const float w = 240, h = 60;
  // The three large buttons are 60 high and 72 apart, at 150, 222 and 294, so 12 units separate
  // them. A fourth would have to push the toggles at 382 further down.
  ui::Button(e, panel, "Resume", "RESUME", {0.5f, 0}, {0, 150}, {w, h}, [&e] {
    Timer::timer(e).Resume();
  });
  ui::Button(e, panel, "Restart", "RESTART", {0.5f, 0}, {0, 222}, {w, h}, [&e] {
    Timer::timer(e).Restart();
  });
  ui::Button(e, panel, "Home", MapButtonLabel(e), {0.5f, 0}, {0, 294}, {w, h}, [&e] {
    Timer::timer(e).Home();
  });
  // Both toggles act at once through the toggle controller, as in the menus.
  Entity* toggles = e.Create("Toggles", screen);
  auto* control = toggles->Add<SoundMusicButtonControll>();
  // The toggle component is made before its buttons because their handlers need it, and the
  // buttons are then stored back in it. The handlers hold a Ref and test it before each call, so
  // they do not rely on the component still being there.
  const eng::Ref<SoundMusicButtonControll> ref = control;
  control->Music = ui::IconButton(e, panel, "Music", "icon_music_on", {0.5f, 0}, {-50, 382}, 64, [ref] {
    if (ref) ref->BMusic();
  });
  control->Sound = ui::IconButton(e, panel, "Sound", "icon_sound_on", {0.5f, 0}, {50, 382}, 64, [ref] {
    if (ref) ref->BSound();
  });
  // Without the offer, timer->MoreTime is left unset, so code that shows the button has to check
  // it first.
  if (offersMoreTime) {
    // Under the panel, shown by the pause only when a video can be offered.
    Entity* more = ui::Button(e, screen, "MoreTime", "+ MORE TIME", {0.5f, 0.5f}, {0, 290}, {280, 64}, [&e] {
      Timer::timer(e).UnlockMoreTime();
    });
    ui::Image(e, more, "Icon", "icon_time", {0, 0.5f}, {36, -1}, {44, 44});
    // Has its own switch below the screen's: showing PauseUI alone does not bring this button up.
    // It hangs on the screen, not on the plate. The plate's lower edge is 230 below the centre and
    // the button starts at 258, so the two do not touch.
    more->SetActive(false);
    timer->MoreTime = more;
  }
  screen->SetActive(false);
  timer->PauseUI = screen;
}

// Gives the WinUI component on the screen its stars and texts, and gives the timer the screen
// entity itself. The component holds what to fill in, while the timer holds what to show.
void BuildWin(eng::Engine& e, Timer* timer) {
  Entity* screen = ui::Screen(e, "WinUI");
  Entity* panel = Panel(e, screen, "LEVEL COMPLETE", 520);
  auto* win = screen->Add<WinUI>();
  for (int i = 0; i < 3; ++i) {
    // The centres come out at (-100, 126), (0, 112) and (100, 126). The middle star is 96 wide
    // against 80 and stands 14 higher, which makes a small arch.
    const Vec2 at{-100.0f + 100.0f * static_cast<float>(i), i == 1 ? 112.0f : 126.0f};
    const float size = i == 1 ? 96.0f : 80.0f;
    ui::Image(e, panel, "StarEmpty" + std::to_string(i + 1), "star_empty", {0.5f, 0}, at, {size, size});
    eng::UIImage* gold =
        ui::Image(e, panel, "StarGold" + std::to_string(i + 1), "star_gold", {0.5f, 0}, at, {size, size});
    // Each gold star lies exactly over its empty one and starts hidden. Switching it on covers the
    // empty star, and a star not earned needs no change at all.
    gold->entity().SetActive(false);
    win->Stargold[static_cast<size_t>(i)] = &gold->entity();
  }
  ui::Text(e, panel, "ScoreCaption", "SCORE", 16, {0.5f, 0}, {-90, 196}, {160, 24});
  win->Score = ui::Text(e, panel, "Score", "0", 30, {0.5f, 0}, {-90, 226}, {180, 40});
  ui::Text(e, panel, "TimeCaption", "SECONDS LEFT", 16, {0.5f, 0}, {90, 196}, {180, 24});
  win->TimeBonus = ui::Text(e, panel, "TimeBonus", "0", 30, {0.5f, 0}, {90, 226}, {180, 40});
  // The label is built from the constant itself, so the points a player reads change together with
  // WinUI::kSecondBonus.
  ui::Text(e, panel, "TimeWorth", "\u00d7 " + std::to_string(WinUI::kSecondBonus) + " POINTS ADDED", 13, {0.5f, 0},
           {90, 254}, {180, 20})->color = {1.0f, 0.86f, 0.45f, 1};
  ui::Text(e, panel, "BestCaption", "BEST", 16, {0.5f, 0}, {0, 282}, {200, 24});
  win->Best = ui::Text(e, panel, "Best", "0", 26, {0.5f, 0}, {0, 308}, {240, 36});
  win->SaveNotice = ui::Text(e, panel, "SaveNotice", "", 13, {0.5f, 0}, {0, 334}, {320, 20});
  win->SaveNotice->color = {1.0f, 0.55f, 0.5f, 1};
  win->SaveNotice->entity().SetActive(false);
  ui::Button(e, panel, "Next", "NEXT", {0.5f, 0}, {0, 360}, {240, 62}, [&e] {
    Timer::timer(e).Next();
  });
  // This pair is 156 wide and centred 84 to either side, so the buttons cover -162 to -6 and 6 to
  // 162, with 12 units between them.
  ui::Button(e, panel, "Restart", "REPLAY", {0.5f, 0}, {-84, 440}, {156, 56}, [&e] {
    Timer::timer(e).Restart();
  });
  ui::Button(e, panel, "Home", MapButtonLabel(e), {0.5f, 0}, {84, 440}, {156, 56}, [&e] {
    Timer::timer(e).Home();
  });
  screen->SetActive(false);
  timer->WinUI = screen;
}

void BuildLose(eng::Engine& e, Timer* timer, bool classic) {
  Entity* screen = ui::Screen(e, "LoseUI");
  Entity* panel = Panel(e, screen, classic ? "NO MORE MOVES" : "TIME'S UP", 400);
  auto* lose = screen->Add<LoseUI>();
  ui::Text(e, panel, "ScoreCaption", "SCORE", 16, {0.5f, 0}, {0, 100}, {200, 24});
  lose->Score = ui::Text(e, panel, "Score", "0", 34, {0.5f, 0}, {0, 134}, {260, 44});
  ui::Text(e, panel, "BestCaption", "BEST", 16, {0.5f, 0}, {0, 180}, {200, 24});
  lose->Best = ui::Text(e, panel, "Best", "0", 26, {0.5f, 0}, {0, 210}, {260, 36});
  const float y = 280;
  // The pair shares one label size, small enough for "TRY AGAIN" to clear the pill's round ends.
  constexpr float kPairLabel = 21;
  // Both buttons are created left to right inside the list, and the loop then sets one font size
  // on both. It finds the text by the name "Label" that ui::Button gives it, so a different name
  // there would leave nothing to call Get on.
  for (Entity* b : {ui::Button(e, panel, "Restart", "TRY AGAIN", {0.5f, 0}, {-94, y + 10}, {176, 56},
                               [&e] { Timer::timer(e).Restart(); }),
                    ui::Button(e, panel, "Home", MapButtonLabel(e), {0.5f, 0}, {94, y + 10}, {176, 56},
                               [&e] { Timer::timer(e).Home(); })})
    b->FindDescendant("Label")->Get<eng::UIText>()->fontSize = kPairLabel;
  screen->SetActive(false);
  timer->LoseUI = screen;
}

}  // namespace

// Builds the whole scene in dependency order: camera and persistent controllers, board parents,
// the game's components with their templates, and last the screens that store their widgets in
// those components. Classic or level play comes from PLayerInfo, and the world from `secondary`.
// Pieces are joined by plain assignments, so moving a block above the component it reads from
// would break the link.
void BuildPlayScene(eng::Engine& e, bool secondary) {
  const bool classic = !PLayerInfo::IsLevelGame(e);
  const WorldProfile& world = secondary ? WorldProfile::Secondary() : WorldProfile::Primary();

  Entity* camera = e.Create("Main Camera");
  camera->Add<eng::Camera>()->orthographicSize = layout::kCameraOrthoSize;
  // The camera stands at z -10 and looks toward larger z. That is why the background at 10 is
  // behind everything, and the negative depths used below come in front of the board.
  camera->localPosition = {0, 0, -10};

  // Persistent controllers: the first copy ever made stays, later ones remove themselves.
  e.Create(secondary ? "ButtonActionController1" : "ButtonActionController")
      ->Add<ButtonActionController>()
      ->secondary = secondary;
  {
    // Takes the newest entity to be the controller added just above. Creating another entity
    // between the two statements would make this Get search the wrong one.
    auto* bac = e.entities().back()->Get<ButtonActionController>();
    bac->ButtonSprite = {"icon_music_on", "icon_music_off", "icon_sound_on", "icon_sound_off"};
  }
  e.Create("MusicController")->Add<MusicController>();
  e.Create("SoundController")->Add<SoundController>();

  // A stored value outside 0 to 3 falls back to 0, so 4 or -1 both show "bg_0". The range has to
  // grow together with the list of names given to SetBackground.
  const int background = PLayerInfo::BACKGROUND(e) >= 0 && PLayerInfo::BACKGROUND(e) <= 3 ? PLayerInfo::BACKGROUND(e) : 0;
  Entity* bg = Sprite(e, "Background", nullptr, "bg_" + std::to_string(background), {0, 0, layout::kBackgroundZ});
  bg->Add<SetBackground>()->Background = {"bg_0", "bg_1", "bg_2", "bg_3"};
  bg->Add<MultiResolution>();

  // Board parents: cell (x, y) stands at the board origin plus (x, y).
  Entity* board = e.Create("Board");
  // Everything under the board works in cell units from here on. Cell (0, 0) stands at (-3, -4.55)
  // in the world and cell (3, 4) at (0, -0.55).
  board->localPosition = layout::kBoardOrigin;
  Entity* gribParent = e.Create("GribParent", board);
  gribParent->localPosition.z = layout::kCellZ;
  Entity* borderParent = e.Create("BorderParent", board);
  borderParent->localPosition.z = layout::kBorderZ;
  Entity* jewelParent = e.Create("JewelParent", board);
  jewelParent->localPosition.z = layout::kJewelZ;
  // Jewels show only over cells: never over the frame, the header or a hole.
  jewelParent->Add<eng::ClipShape>()->tiles = gribParent;
  // A sibling of JewelParent, not a child, so it shares the cell coordinates but is not under the
  // entity that carries the clip shape.
  Entity* crashParent = e.Create("JewelCrashParent", board);
  Entity* effects = e.Create("Effects");  // world frame: effects move in it

  auto* gc = e.Create("GameController")->Add<GameController>();
  auto* info = e.Create("PlayerInfo")->Add<PLayerInfo>();
  e.Create("Ads")->Add<Ads>();

  auto* grid = e.Create("GribManager")->Add<GribManager>();
  grid->GribParent = gribParent;
  grid->BorderParent = borderParent;
  grid->CellTemplate = CellTemplate(e);
  grid->CellSprite = {"cell_1", "cell_2", "cell_3", "cell_4", "cell_lock", "cell_ice"};
  // A cell's edge is 0.5 from its centre. kEdge puts a frame piece's centre 0.07 outside that edge
  // and kInner 0.07 inside it, so the inner corners can mix the two.
  constexpr float kEdge = 0.57f, kInner = 0.43f;
  // The order bottom, top, left, right is part of the contract with GribManager, since the pieces
  // are handed over by position and not by name.
  grid->border = {PieceTemplate(e, "BorderBottom", "border_bottom", {0, -kEdge}),
                  PieceTemplate(e, "BorderTop", "border_top", {0, kEdge}),
                  PieceTemplate(e, "BorderLeft", "border_left", {-kEdge, 0}),
                  PieceTemplate(e, "BorderRight", "border_right", {kEdge, 0})};
  // Outer corners take places 0 to 3 and inner corners 4 to 7, matching the numbers in the names
  // from CornerIn4 to CornerIn7.
  grid->corner = {PieceTemplate(e, "CornerTopLeft", "corner_out_tl", {-kEdge, kEdge}),
                  PieceTemplate(e, "CornerTopRight", "corner_out_tr", {kEdge, kEdge}),
                  PieceTemplate(e, "CornerBottomLeft", "corner_out_bl", {-kEdge, -kEdge}),
                  PieceTemplate(e, "CornerBottomRight", "corner_out_br", {kEdge, -kEdge}),
                  PieceTemplate(e, "CornerIn4", "corner_in_4", {kEdge, kInner}),
                  PieceTemplate(e, "CornerIn5", "corner_in_5", {kInner, kInner}),
                  PieceTemplate(e, "CornerIn6", "corner_in_6", {kEdge, kEdge}),
                  PieceTemplate(e, "CornerIn7", "corner_in_7", {kInner, kEdge})};
  // Corners and straight pieces have the same z, so the sorting order is what puts a corner over
  // the ends of the pieces that meet there.
  for (auto& c : grid->corner) c->Get<eng::SpriteRenderer>()->sortingOrder = 1;

  auto* spawner = e.Create("JewelSpawner")->Add<JewelSpawner>();
  spawner->JewelParent = jewelParent;
  // Type 0 and "jewel_0" belong together, both naming the first entry of JewelSprite below. The
  // order of that list matters for the same reason.
  spawner->JewelObject = JewelTemplate(e, "Jewel", "jewel_0", 0);
  spawner->JewelColor = JewelTemplate(e, "JewelMagic", "jewel_magic", kMagicType);
  spawner->Star = JewelTemplate(e, "JewelStarTemplate", "star", kStarType);
  spawner->JewelSprite = {"jewel_0", "jewel_1", "jewel_2", "jewel_3", "jewel_4", "jewel_5", "jewel_6", "jewel_magic"};
  {
    // Starts at height 6.2, just inside the view's top edge at 6.6667, and at z -2.4, in front of
    // the board and its jewels.
    Entity* starFx = Sprite(e, "StarEffect", effects, "fx_starfly", {0, 6.2f, -2.4f});
    starFx->Add<StarMove>();
    starFx->SetActive(false);
    spawner->StarEffect = starFx;
  }

  auto* fx = e.Create("EffectSpawner")->Add<EffectSpawner>();
  fx->jewelSpawner = spawner;
  fx->parent = effects;
  fx->JewelCrashParent = crashParent;
  fx->EffectTemplates = EffectTemplates(e);
  fx->Lighting = "fx_beam";
  fx->LightingWidth = 270;
  fx->itemWidth = 90;
  {
    Entity* glass = Sprite(e, "RedGlass", nullptr, "fx_redglass", {0, 0, -4});
    // The glass stays in the scene but is fully transparent, so it needs no hiding between
    // flashes.
    glass->Get<eng::SpriteRenderer>()->color.a = 0;
    auto clip = std::make_shared<eng::AnimationClip>();
    clip->SetCurve("", "m_Color.a", {{0, 0}, {0.12f, 0.3f}, {0.45f, 0}});
    // Fires at the time of the last key, when alpha is back to 0. An earlier event that stopped
    // the clip could leave the red tint on the screen.
    clip->AddEvent(0.45f, "DisableAnimator");
    glass->Add<eng::Animation>()->AddClip(clip, "Flash");
    auto* animator = glass->Add<eng::Animator>();
    // Raising "Active" plays the clip registered as "Flash". Alpha climbs to 0.3 in 0.12 s and
    // falls back more slowly, by 0.45 s.
    animator->triggerClips["Active"] = "Flash";
    fx->redglass = animator;
    // The leading :: is needed because the local variable `glass` hides the class of the same
    // name.
    auto* reset = glass->Add<::glass>();
    reset->amin = animator;
    reset->curTransform = glass;
  }

  e.Create("Supporter")->Add<Supporter>();
  auto* drop = e.Create("SpawnController")->Add<SpawnController>();
  // Starts switched off, as does TimerUpdate below, so neither runs while the scene is being put
  // together. GameController gets the pointer through which it can be enabled.
  drop->enabled = false;
  gc->drop = drop;

  auto* timer = e.Create("Timer")->Add<Timer>();
  auto* tick = e.Create("TimerUpdate")->Add<TimerUpdate>();
  tick->enabled = false;
  timer->update = tick;
  // The world's default is only a starting value for the clock, and is set before any of the
  // screens are built.
  timer->GameTime = world.DefaultGameTime;

  // The selection highlight and the blocker that covers the board.
  Entity* selector = Sprite(e, "Selector", nullptr, "selector", {0, 0, layout::kSelectorZ});
  selector->SetActive(false);
  gc->Selector = selector;
  Entity* noSelect = e.Create("NoSelect");
  noSelect->localPosition = {layout::kBoardOrigin.x + 3.0f, layout::kBoardOrigin.y + 4.0f, layout::kNoSelectZ};
  // Centred on cell (3, 4), the box reaches from -1 to 7 across and -1 to 9 up in cell units. That
  // covers cells 0 to 6 by 0 to 8 with half a unit to spare.
  noSelect->Add<eng::BoxCollider2D>(Vec2{8.0f, 10.0f});
  // The same blocker goes to both the controller and the timer, so either one can change what the
  // other has set. Unlike the selector it is left active here, and the board takes no touches
  // until it is switched off.
  gc->NoSelect = noSelect;
  timer->NoSelect = noSelect;

  // The HUD comes first because the goal display looks it up. The tutorial cards follow, ahead of
  // the pause and result screens that have to cover them.
  BuildHud(e, timer, fx, classic);
  BuildGoalDisplay(e, timer, board);
  BuildTutorial(e);
  // More time for a video: the primary world's levels only.
  BuildPause(e, timer, info, !classic && !secondary);
  BuildWin(e, timer);
  BuildLose(e, timer, classic);
}

}  // namespace scenes
