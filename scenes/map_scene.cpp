// The level map scenes: controllers, templates, the popup and prompt, and
// the tuning values a scene file would hold.
#include "scenes/map_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/world_profile.h"
#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/cull_group.h"
#include "engine/engine.h"
#include "engine/scroll_view.h"
#include "engine/sprite_renderer.h"
#include "engine/text_mesh.h"
#include "engine/ui.h"
#include "engine/ui_blocker.h"
#include "progress/camera_movement.h"
#include "progress/data_loader.h"
#include "progress/map_positions.h"
#include "scenes/map_trail.h"
#include "scenes/ui_builder.h"
#include "shell/button_action_controller.h"
#include "shell/sound_controller.h"

namespace scenes {
namespace {

using eng::Entity;
using eng::Vec2;
using eng::Vec3;
using namespace map_layout;

constexpr float kMapBottom = -kCameraOrthoSize;
constexpr float kMapTop = CameraMovement::kCameraTop + kCameraOrthoSize;
constexpr float kTileHeight = 14.0f * kTileScale;
constexpr float kDistance = CameraMovement::kDistance;
// The number's capital height and width by its digits, 1 to 4: the widest
// still fits inside the face (a render test measures every number).
constexpr std::array<DataLoader::NumberStyle, 4> kNumberStyles{{{0.12f, 1}, {0.12f, 1}, {0.1f, 0.88f}, {0.085f, 0.85f}}};
constexpr float kNumberY = 0.03f;  // above the stars
constexpr float kTopBarHeight = 64;  // canvas units
constexpr float kTopBarCap = 400;     // canvas units above the play area's top
constexpr eng::Color kDim{5 / 255.0f, 6 / 255.0f, 12 / 255.0f, 0.6f};
constexpr eng::Color kCaption{0.8f, 0.85f, 1, 1};

// Creates a sprite entity under the parent at a local position; the caller sets the scale on the
// returned entity.
Entity* Sprite(eng::Engine& e, std::string name, Entity* parent, eng::Picture picture, Vec3 local) {
  Entity* s = e.Create(std::move(name), parent);
  s->Add<eng::SpriteRenderer>(std::move(picture));
  s->localPosition = local;
  return s;
}

// Child 0 the face, 1 the number, 2-4 the stars (an arc along the face's
// lower rim, below the number). All within kButtonRadius.
Entity* ButtonTemplate(eng::Engine& e) {
  Entity* t = e.CreateTemplate("Level");
  t->Add<eng::BoxCollider2D>(Vec2{kButtonTouchSize, kButtonTouchSize});
  t->Add<Map>()->faceScale = kButtonFaceScale;
  Sprite(e, "Face", t, "map_button_open", {})->localScale = {kButtonFaceScale, kButtonFaceScale, 1};
  Entity* number = e.Create("Number", t);
  number->localPosition = {0, kNumberY, -0.01f};
  auto* text = number->Add<eng::TextMesh>();
  text->characterSize = kNumberStyles[0].size;
  text->color = {1, 1, 1, 1};
  const Vec3 at[3] = {{-0.085f, -0.085f, -0.02f}, {0, -0.108f, -0.02f}, {0.085f, -0.085f, -0.02f}};
  for (int s = 0; s < 3; ++s) {
    Entity* star = Sprite(e, "Star" + std::to_string(s + 1), t, "star_empty", at[s]);
    star->localScale = {kButtonStarScale, kButtonStarScale, 1};
  }
  return t;
}

// The marker's bob: up 0.121 and squashed a little over 0.6 s, and back. The
// picture lands on whole pixels, so the clip steps once a screen pixel of
// rise, at most 30 times a second, instead of gliding: a still map then
// wakes for each step, not for every frame.
constexpr float kBobSeconds = 0.6f, kBobLow = 0.619f, kBobHigh = 0.74f;
constexpr float kBobWide = 0.53f, kBobFlat = 0.47f, kPinScale = 0.5f;
constexpr int kBobMostSteps = 18;  // a rise's steps: 30 a second

std::vector<eng::Key> SteppedBob(float from, float to, int steps) {
  std::vector<eng::Key> keys{{0, from}};
  const auto at = [&](int k) {
    const int rise = k <= steps ? k : 2 * steps - k;  // up, then down again
    return from + (to - from) * static_cast<float>(rise) / static_cast<float>(steps);
  };
  for (int k = 1; k <= 2 * steps; ++k) {
    const float t = kBobSeconds * static_cast<float>(k) / static_cast<float>(steps);
    keys.push_back({t, at(k - 1)});
    keys.push_back({t, at(k)});
  }
  return keys;
}

std::shared_ptr<const eng::AnimationClip> MarkerBob(const eng::Engine& e) {
  // Screen pixels of the rise; the headless runs see the 800-pixel screen.
  const float ppu = static_cast<float>(e.screenHeight() > 0 ? e.screenHeight() : 800) / (2 * kCameraOrthoSize);
  const int steps = std::clamp(static_cast<int>(std::lround((kBobHigh - kBobLow) * ppu)), 4, kBobMostSteps);
  auto c = std::make_shared<eng::AnimationClip>();
  c->wrap = eng::WrapMode::Loop;
  c->SetCurve("", "localPosition.y", SteppedBob(kBobLow, kBobHigh, steps));
  c->SetCurve("", "m_LocalScale.x", SteppedBob(kPinScale, kBobWide, steps));
  c->SetCurve("", "m_LocalScale.y", SteppedBob(kPinScale, kBobFlat, steps));
  return c;
}

std::shared_ptr<const eng::AnimationClip> PopIn() {
  auto c = std::make_shared<eng::AnimationClip>();
  c->SetCurve("", "m_LocalScale.x", {{0, 0.6f}, {0.16f, 1.05f}, {0.26f, 1}});
  c->SetCurve("", "m_LocalScale.y", {{0, 0.6f}, {0.16f, 1.05f}, {0.26f, 1}});
  return c;
}

// Each world's scenery: the tiles stacked up the map in turn, the trail's
// stone, and the lights that drift over it.
struct MapLook {
  std::array<const char*, 3> tiles;
  const char* stone;
  const char* decoration;
  eng::Color decorationColor;
  float decorationScale;
};
// The first world's forest: warm pebbles and fireflies.
constexpr MapLook kForestLook{{"map_tile_0", "map_tile_1", "map_tile_2"}, "map_stone", "fx_blur",
                              {1, 0.95f, 0.7f, 0.55f}, 0.14f};
// The second world's moonlit coast: pale moonstones and twinkling sparks.
constexpr MapLook kNightLook{{"map2_tile_0", "map2_tile_1", "map2_tile_2"}, "map2_stone", "map2_spark",
                             {1, 1, 1, 1}, 0.5f};

const MapLook& LookOf(bool secondary) { return secondary ? kNightLook : kForestLook; }

void BuildBackground(eng::Engine& e, const MapLook& look) {
  Entity* tiles = e.Create("MapTiles");
  tiles->localPosition.z = kTileZ;
  tiles->Add<eng::CullGroup>(kTileHeight / 2 + 0.1f)->still = true;
  int n = 0;
  const auto add = [&](float y, size_t look_) {
    Entity* tile = Sprite(e, "Tile" + std::to_string(n++), tiles, look.tiles[look_], {kCameraX, y, 0});
    tile->localScale = {kTileScale, kTileScale, 1};
  };
  const float first = kMapBottom + kTileHeight / 2 - 0.3f;
  for (float y = first; y - kTileHeight / 2 < kMapTop; y += kTileHeight)
    add(y, static_cast<size_t>(n) % look.tiles.size());
  // A phone taller than 480:800 shows the world below the map's foot too:
  // the tile before the first in the turn reaches down past it.
  add(first - kTileHeight, look.tiles.size() - 1);
}

// Stones from every button's rim to the next one's, under the buttons; like
// the buttons, only those near the view are walked.
void BuildTrail(eng::Engine& e, const MapLook& look) {
  Entity* trail = e.Create("Trail");
  trail->localPosition.z = kTrailZ;
  trail->Add<eng::CullGroup>(kStoneRadius)->still = true;
  const std::vector<TrailStone> stones = TrailStones(MapPositionTable(), kButtonRadius, kStoneSpacing);
  for (size_t i = 0; i < stones.size(); ++i)
    Sprite(e, "Stone" + std::to_string(i), trail, look.stone, {stones[i].at.x, stones[i].at.y, 0});
}

// Soft lights that drift up the map and start over.
void BuildDecorations(eng::Engine& e, const MapLook& look) {
  Entity* parent = e.Create("Decorations");
  parent->Add<eng::CullGroup>(0.3f);  // only the lights near the camera are drawn
  for (int i = 0; i < 12; ++i) {
    const float y0 = -3.0f + 56.0f * static_cast<float>(i);
    const float x = (i % 2 == 0 ? -1.0f : 1.0f) * (1.6f + 0.3f * static_cast<float>(i % 3));
    Entity* glow = Sprite(e, "Firefly" + std::to_string(i), parent, look.decoration, {x, y0, kCloudZ});
    glow->localScale = {look.decorationScale, look.decorationScale, 1};
    glow->Get<eng::SpriteRenderer>()->color = look.decorationColor;
    auto* move = glow->Add<MapMove>();
    move->startPotion = glow->localPosition;
    move->endPosition = {x * 0.7f, y0 + 6.0f, kCloudZ};
    move->speed = 0.25f + 0.04f * static_cast<float>(i % 4);
  }
}

// Builds the level popup hidden and hands its panel to the camera. The dimming rectangle is the
// panel's parent and is switched off separately, so showing the popup involves both entities.
Entity* BuildPopup(eng::Engine& e, CameraMovement* camera) {
  Entity* dim = ui::Rect(e, nullptr, "PopUpDim", {0.5f, 0.5f}, {0, 0}, {640, 1200});
  dim->Add<eng::UIFill>(kDim);
  eng::UIImage* panelImage = ui::Image(e, dim, "PopUp", "map_popup", {0.5f, 0.5f}, {0, -10}, {400, 460});
  Entity* p = &panelImage->entity();
  // Children by index: 0 the caption, 1-3 the stars, 4 the best score, 5 its
  // caption, 6 the level number, 7 play, 8 the note of a level not yet made,
  // 9 close.
  {
    eng::UIText* caption = ui::Text(e, p, "Caption", "LEVEL", 16, {0.5f, 0}, {-62, 46}, {80, 24});
    caption->color = {0.35f, 0.2f, 0.02f, 1};
    caption->outline = false;
  }
  for (int i = 0; i < 3; ++i) {
    // The middle star is larger, 88 against 74, and its height differs by 10 from the outer two,
    // which stand 96 to either side.
    const float size = i == 1 ? 88.0f : 74.0f;
    ui::Image(e, p, "Star" + std::to_string(i + 1), "star_empty", {0.5f, 0},
              {-96.0f + 96.0f * static_cast<float>(i), i == 1 ? 160.0f : 170.0f}, {size, size});
  }
  ui::Text(e, p, "Score", "0", 28, {0.5f, 0}, {0, 284}, {220, 36});
  ui::Text(e, p, "ScoreCaption", "BEST SCORE", 14, {0.5f, 0}, {0, 258}, {220, 20})->color = kCaption;
  eng::UIText* number = ui::Text(e, p, "Level", "01", 34, {0.5f, 0}, {24, 45}, {120, 44});
  number->color = {0.3f, 0.16f, 0.02f, 1};
  number->outline = false;
  eng::UIImage* play = ui::Image(e, p, "Play", "map_button_play", {0.5f, 0}, {0, 372}, {220, 80});
  // The handler keeps the engine and looks the camera up at the click, so it holds no camera
  // pointer that could go stale. The other buttons of the popup and the prompt do the same.
  play->entity().Add<eng::UIButton>()->onClick = [&e] { CameraMovement::mcamera(e).ArcadeScene(); };
  eng::UIText* note = ui::Text(e, p, "Unavailable", "This level is not\navailable yet", 22, {0.5f, 0}, {0, 372},
                               {320, 70});
  note->color = {1, 0.86f, 0.55f, 1};
  // The note shares its place with the play button, so one of the two has to be hidden whenever
  // the other shows.
  note->entity().SetActive(false);
  eng::UIImage* close = ui::Image(e, p, "Close", "map_button_close", {1, 0}, {-22, 58}, {60, 60});
  close->entity().Add<eng::UIButton>()->onClick = [&e] { CameraMovement::mcamera(e).UnfreezeMap(); };
  auto* anim = p->Add<eng::Animation>();
  anim->AddClip(PopIn(), "Open");
  // Has to match the name the clip was added under in the line above.
  anim->playOnShow = "Open";
  dim->SetActive(false);
  p->SetActive(false);
  camera->PopUp = p;
  return p;
}

void BuildRatePrompt(eng::Engine& e, CameraMovement* camera) {
  Entity* root = ui::Screen(e, "RateObj");
  // Child 0: the panel, which grows to 1.3 times this size when the prompt opens.
  eng::UIImage* panelImage = ui::Image(e, root, "Panel", "map_rate_panel", {0.5f, 0.5f}, {0, 0}, {300, 345});
  Entity* p = &panelImage->entity();
  // Starts at scale zero, so the panel has no visible size until the opening makes it grow.
  p->localScale = {0, 0, 0};
  ui::Text(e, p, "Title", "ENJOYING FACET?", 22, {0.5f, 0}, {0, 150}, {280, 30});
  ui::Text(e, p, "Message", "Tap the stars and tell us\nwhat you think in the store", 14, {0.5f, 0}, {0, 192},
           {280, 44})
      ->color = kCaption;
  // The crown of stars in the panel's picture is itself a rate button.
  Entity* stars = ui::Rect(e, p, "Stars", {0.5f, 0}, {0, 108}, {250, 50});
  // This rectangle has no picture of its own, just a click area, and it calls OnTryClick where the
  // button below calls OnRateClick.
  stars->Add<eng::UIButton>()->onClick = [&e] { CameraMovement::mcamera(e).OnTryClick(); };
  ui::Button(e, p, "Rate", "RATE NOW", {0.5f, 0}, {0, 252}, {190, 50}, [&e] {
    CameraMovement::mcamera(e).OnRateClick();
  });
  eng::UIImage* close = ui::Image(e, p, "Close", "map_button_close", {1, 0}, {-18, 40}, {44, 44});
  close->entity().Add<eng::UIButton>()->onClick = [&e] { CameraMovement::mcamera(e).OnCloseRate(); };
  eng::UIText* later = ui::Text(e, p, "Later", "NOT NOW", 14, {0.5f, 0}, {0, 303}, {120, 26});
  later->color = kCaption;
  // Declining and closing are the same action: both end in OnCloseRate.
  later->entity().Add<eng::UIButton>()->onClick = [&e] { CameraMovement::mcamera(e).OnCloseRate(); };
  root->SetActive(false);
  camera->RateObj = root;
}

// Returns the bar's fill rather than the whole screen, because the loader reports its progress
// through fillAmount.
eng::UIImage* BuildLoading(eng::Engine& e, const WorldProfile& world) {
  Entity* display = ui::Rect(e, nullptr, "Loading", {0.5f, 0.5f}, {0, 0}, {640, 1200});
  display->Add<eng::UIFill>(eng::Color{0.04f, 0.07f, 0.12f, 1});
  ui::Text(e, display, "Title", world.secondary ? "WORLD 2" : "WORLD 1", 40, {0.5f, 0.5f}, {0, -70}, {400, 56});
  ui::Text(e, display, "Caption", "Loading the map...", 18, {0.5f, 0.5f}, {0, -26}, {400, 28})->color = kCaption;
  ui::Image(e, display, "Frame", "bar_frame", {0.5f, 0.5f}, {0, 20}, {300, 28});
  // Has the same place and size as the frame, so the two must be resized together.
  eng::UIImage* fill = ui::Image(e, display, "Fill", "bar_fill_load", {0.5f, 0.5f}, {0, 20}, {300, 28});
  fill->fillAmount = 0;
  return fill;
}

}  // namespace

void BuildMapScene(eng::Engine& e, bool secondary) {
  const WorldProfile& world = secondary ? WorldProfile::Secondary() : WorldProfile::Primary();

  // Persistent controllers: the first copy ever made stays, later ones remove themselves.
  {
    auto* bac = e.Create(secondary ? "ButtonActionController1" : "ButtonActionController")
                    ->Add<ButtonActionController>();
    bac->secondary = secondary;
    bac->ButtonSprite = {"icon_music_on", "icon_music_off", "icon_sound_on", "icon_sound_off"};
  }
  e.Create("MusicController")->Add<MusicController>();
  e.Create("SoundController")->Add<SoundController>();

  Entity* cameraEntity = e.Create("Main Camera");
  cameraEntity->Add<eng::Camera>()->orthographicSize = kCameraOrthoSize;
  cameraEntity->localPosition = {kCameraX, 0, -10};
  auto* camera = cameraEntity->Add<CameraMovement>();
  camera->secondary = secondary;

  const MapLook& look = LookOf(secondary);
  BuildBackground(e, look);
  BuildTrail(e, look);
  Entity* mapParent = e.Create("mapParent");
  // A button's pictures reach kButtonRadius from its place.
  mapParent->Add<eng::CullGroup>(0.8f)->still = true;  // a button stays where the build put it
  BuildDecorations(e, look);

  Entity* marker = e.Create("StarPoint");
  marker->localPosition = {CameraMovement::kDefaultMarkerX, CameraMovement::kDefaultMarkerY, kMarkerZ};
  Entity* pin = Sprite(e, "Pin", marker, "map_marker", {0, kBobLow, 0});
  pin->localScale = {kPinScale, kPinScale, 1};
  pin->Add<eng::Animation>()->AddClip(MarkerBob(e), "StarPoint");
  camera->StarPoint = marker;

  // The scroll view's content spans exactly the camera's range: at its
  // highest position the camera stands at 0, at its lowest at the last
  // button's height.
  constexpr float kViewHeight = 800;
  Entity* view = ui::Rect(e, nullptr, "Scroll View", {0.5f, 0.5f}, {0, 0}, {480, kViewHeight});
  const float height = kViewHeight + CameraMovement::kCameraTop / kDistance;
  const float anchorY = (world.MapScrollOrigin - height / 2 + kViewHeight) / kViewHeight;
  Entity* container = ui::Rect(e, view, "container", {0.5f, anchorY}, {0, -world.MapScrollOrigin}, {480, height});
  auto* scroll = view->Add<eng::ScrollView>();
  scroll->content = container;
  scroll->onValueChanged = [&e] { CameraMovement::mcamera(e).CameraPosUpdate(); };
  camera->container = container;
  camera->scroll = scroll;

  // Over the scroll view, a bar with the way home: the buttons pass under
  // it, never under the home button alone, and a press on it is no tap on
  // the map.
  // On a phone taller than the play area the bar's colour goes on up to the
  // screen's top edge, so that no button shows, or takes a tap, above it.
  Entity* cap = ui::Rect(e, nullptr, "TopBarCap", {0.5f, 0}, {0, -kTopBarCap / 2 + 1}, {480, kTopBarCap});
  cap->Add<eng::UIFill>(eng::Color{12 / 255.0f, 16 / 255.0f, 48 / 255.0f, 1});  // ui_header's top
  cap->Add<eng::UIInputBlocker>(true);
  eng::UIImage* bar = ui::Image(e, nullptr, "TopBar", "ui_header", {0.5f, 0}, {0, kTopBarHeight / 2 - 4},
                                {480, kTopBarHeight + 8});
  bar->entity().Add<eng::UIInputBlocker>(true);
  // The world's name over its progress at a glance, and its stars on the right.
  ui::Text(e, &bar->entity(), "Title", world.secondary ? "WORLD 2" : "WORLD 1", 23, {0.5f, 0.5f}, {0, -10},
           {200, 30});
  eng::UIText* levelText = ui::Text(e, &bar->entity(), "Level", "", 14, {0.5f, 0.5f}, {0, 15}, {200, 20});
  levelText->color = kCaption;
  ui::Image(e, &bar->entity(), "Star", "star_gold", {1, 0.5f}, {-112, 0}, {30, 30});
  eng::UIText* starsText = ui::Text(e, &bar->entity(), "Stars", "", 20, {1, 0.5f}, {-54, 1}, {80, 30});
  starsText->align = eng::TextAlign::Left;
  ui::IconButton(e, &bar->entity(), "Home", "icon_home", {0, 0.5f}, {40, 0}, 52, [&e, secondary] {
    ButtonActionController::For(e, secondary).HomeScene();
  });

  Entity* fade = ui::Rect(e, nullptr, "Fade", {0.5f, 0.5f}, {0, 0}, {640, 1200});
  auto* blocker = fade->Add<eng::UIInputBlocker>(true);
  camera->fade = blocker;

  BuildPopup(e, camera);
  BuildRatePrompt(e, camera);

  auto* loader = e.Create("DataLoader")->Add<DataLoader>();
  loader->secondary = secondary;
  loader->map = ButtonTemplate(e);
  loader->numberStyle = kNumberStyles;
  loader->mapParent = mapParent;
  loader->fade = blocker;
  loader->MapSprite = {"map_button_locked", "map_button_open", "map_button_won", "star_gold", "star_empty"};
  loader->processbar = BuildLoading(e, world);
  loader->LevelText = levelText;
  loader->StarsText = starsText;
}

void RegisterMapScenes(eng::SceneRegistry& registry) {
  // Registering builds nothing yet; the builder runs when the scene is asked for. Both worlds
  // share it and differ in the flag.
  registry.Add(std::string(WorldProfile::Primary().MapSceneName), [](eng::Engine& e) { BuildMapScene(e, false); });
  registry.Add(std::string(WorldProfile::Secondary().MapSceneName), [](eng::Engine& e) { BuildMapScene(e, true); });
}

}  // namespace scenes
