/*
 * Builds the level map as a coroutine spread over many frames, then opens a popup, sends the star
 * marker on, or lifts the input blocker. The record list has to be filled before the first button
 * is cloned, because a button holds only an index and reads its record from that shared list each
 * time it draws itself. Builder and buttons also share one click flag, which holds taps back until
 * the build is through. A tap stores the button's position, puts the marker there and opens the
 * popup through the camera controller.
 */
#include "progress/data_loader.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "core/stored_keys.h"
#include "flow/ulti.h"
#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/field_visitor.h"
#include "engine/sprite_renderer.h"
#include "engine/text_mesh.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"
#include "progress/camera_movement.h"
#include "progress/map_positions.h"
#include "progress/map_state.h"
#include "progress/player_utils.h"
#include "progress/progress_prep.h"
#include "progress/world_lists.h"
#include "shell/sound_controller.h"

namespace {

// Starts out false, so a button made early in the build ignores taps until the builder sets the
// flag.
struct MapClicks {
  bool enableclick = false;
};

constexpr const char* kStarPointClip = "StarPoint";
constexpr float kMarkerRise = 0.619f;  // the marker's pin above its button
constexpr float kMarkerGlide = 1.5f;   // seconds
constexpr float kMarkerDepth = -0.3f;

// May be null. The callers test for that and go on without reading or saving.
plat::SettingsStore* Store(eng::Engine& engine) { return engine.FindService<plat::SettingsStore>(); }

int ShowRateCount(eng::Engine& engine) {
  const plat::SettingsStore* store = Store(engine);
  return store ? plat::ReadInt(*store, KEY_LEVEL_SHOW_RATE) : 0;
}

// The prompt would open: enough finished games and not rated yet. Once the
// player has rated, the build ends as if no prompt were due.
bool RatePromptDue(eng::Engine& engine) {
  // Without a store the game counts as unrated with no finished games, so the prompt is due only
  // if the threshold is 0 or less.
  const plat::SettingsStore* store = Store(engine);
  const bool rated = store && plat::ReadMark(*store, KEY_RATED);
  return !rated && ShowRateCount(engine) >= RateThreshold(engine);
}

// The world's remembered map position: the button at `at` (a world position).
void Remember(plat::SettingsStore& store, const WorldProfile& world, eng::Vec3 at) {
  plat::SettingsStore::Batch once(store);  // both halves of the position, or neither
  // KEY_LASTPOS holds the height, not x. The camera counts a position as remembered by its y
  // alone.
  plat::WriteFloat(store, world.KEY_LASTPOS, at.y);
  plat::WriteFloat(store, world.KEY_LASTPOSX, at.x);
}

// The clip is on the marker's first child, not on the marker itself, so the pin can bob while the
// marker glides. A missing marker, child or animation is passed over.
void PlayIdle(const eng::EntityRef& marker) {
  eng::Entity* m = marker.get();
  eng::Entity* pin = m ? m->child(0) : nullptr;
  if (auto* anim = pin ? pin->Get<eng::Animation>() : nullptr) anim->Play(kStarPointClip);
}

}  // namespace

bool& DataLoader::enableclick(eng::Engine& engine) { return engine.sceneRegistry().Get<MapClicks>().enableclick; }

// A reference into a list kept outside this object: assigning through it replaces what the buttons
// read as well.
std::vector<Player>& DataLoader::MyData() const { return WorldList(engine(), World()); }

// Registered before the build starts, since SetMapInfo finds the loader and its pictures through
// Data.
void DataLoader::Awake() { Data.Register(engine(), this); }

void DataLoader::Start() {
  engine().time().timeScale = 1;
  // Sized in full with empty references, because insmap fills the entries out of order and
  // UnlockToGetScreenshot may walk the list halfway through the build.
  listmap.assign(kLevels, eng::EntityRef());
  if (plat::SettingsStore* store = Store(engine())) PrepareProgressStore(*store, World(), engine().log());
  StartTask(MapButtonDrawer());
}

bool DataLoader::OnMessage(std::string_view name) {
  if (name != "UnlockToGetScreenshot") return false;
  UnlockToGetScreenshot();
  return true;
}

eng::Picture DataLoader::MapPicture(int index) const {
  assert(index >= 0 && index < kSpriteCount && "MapSprite index is 0-4");
  return static_cast<std::size_t>(index) < MapSprite.size() ? MapSprite[static_cast<std::size_t>(index)]
                                                            : eng::Picture();
}

// The order matters: positions come first because placing the camera needs them, then the records,
// then the camera, then the buttons. Each co_await hands control back to the engine, so the
// loading bar can be drawn between the steps.
eng::Task DataLoader::MapButtonDrawer() {
  eng::Engine& e = engine();
  enableclick(e) = false;
  MapPosD();
  if (auto* bar = processbar.get()) bar->fillAmount = 0.3f;
  co_await eng::WaitSeconds(0.3);

  if (plat::SettingsStore* store = Store(e)) {
    // Load returns 2000 records even from an absent or damaged text, filling gaps with defaults,
    // so indexing by level below stays in range.
    MyData() = PlayerUtils(*store, World()).Load(e.log());
  } else {
    // With no store the list still gets its full length, which the buttons and the popup code
    // index into.
    MyData().assign(kLevels, Player{});
  }
  if (auto* bar = processbar.get()) bar->fillAmount = 0.5f;
  CameraMovement& camera = CameraMovement::mcamera(e);
  // Taken now, so that no later map of the run opens a popup by itself.
  const bool continued = std::exchange(MapState::ContinueLevel(e), false);
  // A level number counted from 1, so its record and button are at highest - 1: level 37 is entry
  // 36. At 0 the steps that would index with it are skipped.
  const int highest = HighestOpenLevel(MyData());
  // A world that remembers nothing opens at its highest open level, and so
  // does one that remembers a button now locked (a store written when both
  // worlds shared the primary world's keys); the continue button opens there
  // too. The loading display hides the jump.
  if (highest > 0 && (continued || !camera.Remembers() || RemembersLockedButton(camera)))
    camera.StandAt(ButtonPosition(highest - 1));
  ShowProgress();
  co_await eng::WaitSeconds(0.3);

  constexpr int kPerPass = kLevels / kPasses;
  for (int i = 0; i < kPasses; ++i) {
    // From 0.5, steps of about 0.017 fill the bar in the 30th pass; the clamp holds it at 1 for
    // the rest.
    if (auto* bar = processbar.get()) bar->fillAmount = std::clamp(bar->fillAmount + kFillStep, 0.0f, 1.0f);
    for (int k = 0; k < kPerPass; ++k) {
      // Each pass makes every hundredth level: pass 0 makes entries 0, 100, ... 1900 and pass 99
      // makes 99, 199, ... 1999. No entry is missed or made twice, as long as kLevels divides
      // evenly by kPasses.
      const int index = i + kPasses * k;
      insmap(mappos[static_cast<std::size_t>(index)], index);
    }
    co_await eng::NextFrame{};
  }

  // The bar's parent is the whole loading display, so hiding it takes the bar along.
  if (auto* bar = processbar.get())
    if (eng::Entity* display = bar->entity().parent()) display->SetActive(false);
  enableclick(e) = true;
  done = true;

  const int moveIndex = MapState::StarPointMoveIndex(e);
  const bool rateDue = RatePromptDue(e);
  if (continued && highest > 0) {
    // The player came to play: the popup opens even when the rate prompt is
    // due, which waits for the next build.
    const std::size_t at = static_cast<std::size_t>(highest - 1);
    // StandAt has already put the marker on this button before the build, so only the pin's clip
    // is left to start.
    PlayIdle(camera.StarPoint);
    camera.PopUpShow(MyData()[at]);
    if (eng::Entity* button = listmap[at].get())
      if (plat::SettingsStore* store = Store(e)) Remember(*store, World(), button->position());
  } else if (moveIndex >= 0 && moveIndex < kLevels) {
    StarPointMove();
    // Shorter than the marker's glide of 1.5 seconds, and the same length as the pause in
    // stopanimation.
    co_await eng::WaitSeconds(1.0);
    // Asked afresh after the wait; rateDue from before it serves only the branch without a move.
    if (!RatePromptDue(e)) {
      camera.PopUpShow(MyData()[static_cast<std::size_t>(moveIndex)]);
      if (eng::Entity* button = listmap[static_cast<std::size_t>(moveIndex)].get())
        if (plat::SettingsStore* store = Store(e)) Remember(*store, World(), button->position());
    } else {
      camera.ShowRatePopup();
    }
  } else {
    // -1 (from the home scene) and 2000 (after the last level) move nothing;
    // anything else out of range is a caller's mistake, told once.
    if (moveIndex != -1 && moveIndex != kLevels)
      e.log().Line("map: star marker index " + std::to_string(moveIndex) + " is no level; the marker stays");
    if (!rateDue) {
      // Nothing opens on this path, so the blocker is lifted here to give the player the map.
      if (auto* f = fade.get()) f->blocking = false;
      PlayIdle(camera.StarPoint);
    } else {
      camera.ShowRatePopup();
    }
  }
}

// Works before the button exists, which lets the camera be placed during loading. Only the
// parent's position is added, so the result matches the built button as long as the parent is
// neither scaled nor turned: a parent at (0, 10) and an entry (1, 3) give (1, 13).
eng::Vec3 DataLoader::ButtonPosition(int index) const {
  assert(index >= 0 && static_cast<std::size_t>(index) < mappos.size() && "ButtonPosition: a level of the table");
  const eng::Vec2 local = mappos[static_cast<std::size_t>(index)];
  const eng::Entity* parent = mapParent.get();
  return (parent ? parent->position() : eng::Vec3{}) + eng::Vec3{local.x, local.y, 0};
}

// Compares places, since the store keeps a position and no level number. The tolerance is far
// below half the spacing, so at most one button can match. A position that matches none returns
// false and leaves the camera where it was.
bool DataLoader::RemembersLockedButton(const CameraMovement& camera) const {
  const std::optional<eng::Vec2> at = camera.RememberedButton();
  if (!at) return false;
  constexpr float kSameButton = 0.05f;  // neighbours stand 0.46 apart or more
  for (int i = 0; i < kLevels; ++i)
    if (eng::Vec2::Distance(ButtonPosition(i).xy(), *at) < kSameButton) return MyData()[static_cast<std::size_t>(i)].Locked;
  return false;
}

void DataLoader::ShowProgress() {
  char level[40];
  // With no open level the text still says level 1.
  std::snprintf(level, sizeof level, "LEVEL %d OF %d", std::max(HighestOpenLevel(MyData()), 1), kLevels);
  if (eng::UIText* t = LevelText.get()) t->text = level;
  if (eng::UIText* t = StarsText.get()) t->text = std::to_string(TotalStars(MyData()));
  engine().NoteShownChange();
}

void DataLoader::MapPosD() {
  const auto& table = MapPositionTable();
  mappos.assign(table.begin(), table.end());
}

void DataLoader::insmap(eng::Vec2 pos, int index) {
  const eng::Entity* templ = map.get();
  assert(templ && "DataLoader.map: the scene sets the level button template");
  eng::Entity* parent = mapParent.get();
  eng::Entity* button = engine().Clone(*templ, parent);
  button->localPosition = {pos.x, pos.y, 0};
  tmp = button;
  listmap[static_cast<std::size_t>(index)] = button;
  const std::string number = std::to_string(index + 1);
  if (eng::Entity* label = button->child(1))
    if (auto* text = label->Get<eng::TextMesh>()) {
      text->text = number;
      // The digit count picks the style: "7" takes entry 0 and "2000" entry 3. The min keeps a
      // longer number on the last entry.
      const NumberStyle& style = numberStyle[std::min(number.size(), numberStyle.size()) - 1];
      if (style.size > 0) text->characterSize = style.size;
      label->localScale.x = style.width;
    }
  button->SetName(number);
  if (Map* m = button->Get<Map>()) {
    // Index and world must be set before SetMapInfo, which uses both to find the record.
    m->index = index;
    m->secondary = secondary;
    m->SetMapInfo();
  }
  ++built;
}

void DataLoader::StarPointMove() {
  eng::Engine& e = engine();
  enableclick(e) = false;
  // The index names the button to move to: entry 5 is level 6. The caller has already checked the
  // range, because listmap is indexed here without a test.
  const int index = MapState::StarPointMoveIndex(e);
  eng::Entity* button = listmap[static_cast<std::size_t>(index)].get();
  eng::Entity* marker = CameraMovement::mcamera(e).StarPoint.get();
  if (!button || !marker) return;
  const eng::Vec3 target = button->position() + eng::Vec3{0, 0, kMarkerDepth};
  Ulti::MoveTo(marker, target.xy(), kMarkerGlide, target.z);
  StartTask(stopanimation());
}

// Stops the bobbing and sets the pin at its resting height, as a stopped clip may leave it
// anywhere along its way, then starts the clip again after a second. The pin is kept as a
// reference and fetched again after the wait, since the entity may be gone by then.
eng::Task DataLoader::stopanimation() {
  eng::Entity* marker = CameraMovement::mcamera(engine()).StarPoint.get();
  eng::EntityRef pin = marker ? marker->child(0) : nullptr;
  if (eng::Entity* p = pin.get()) {
    if (auto* anim = p->Get<eng::Animation>()) anim->Stop();
    p->localPosition = {0, kMarkerRise, 0};
  }
  co_await eng::WaitSeconds(1.0);
  if (eng::Entity* p = pin.get())
    if (auto* anim = p->Get<eng::Animation>()) anim->Play(kStarPointClip);
}

// Changes the records in place, so buttons the build has yet to make will read the new values by
// themselves.
void DataLoader::UnlockToGetScreenshot() {
  std::vector<Player>& list = MyData();
  if (list.size() != static_cast<std::size_t>(kLevels)) return;  // before the records are loaded
  for (Player& p : list) {
    p.Locked = false;
    p.Stars = 2;
  }
  // A new PlayerUtils for this save, because Save asserts that its text buffer is still empty.
  if (plat::SettingsStore* store = Store(engine())) PlayerUtils(*store, World()).Save(list);
  // The buttons already made show it at once.
  for (const eng::EntityRef& b : listmap)
    if (eng::Entity* button = b.get())
      if (Map* m = button->Get<Map>()) m->SetMapInfo();
  ShowProgress();
}

void DataLoader::Describe(eng::FieldVisitor& out) const {
  out.Field("enableclick", DataLoader::enableclick(engine()));
  out.Field("built", built);
  out.Field("done", done);
  out.Field("fade.blocking", fade ? fade->blocking : false);
  out.Field("loading.active", processbar && processbar->entity().parent() ? processbar->entity().parent()->activeSelf()
                                                                           : false);
  out.Field("fill", processbar ? processbar->fillAmount : 0.0f);
}

// ---- level button -------------------------------------------------------------

Player& Map::map() const {
  // Looked up on each call rather than kept, because the build assigns the list anew and a stored
  // reference could dangle.
  std::vector<Player>& list = WorldList(engine(), secondary ? WorldProfile::Secondary() : WorldProfile::Primary());
  assert(index >= 0 && static_cast<std::size_t>(index) < list.size() && "Map: a button of a level that is not loaded");
  return list[static_cast<std::size_t>(index)];
}

// Can run again on a button already drawn, so both branches set the collider and the number
// explicitly instead of relying on the template's state.
void Map::SetMapInfo() {
  const DataLoader& loader = DataLoader::Data(engine());
  const Player& record = map();
  eng::Entity& self = entity();
  auto sprite = [&](int child) -> eng::SpriteRenderer* {
    eng::Entity* c = self.child(child);
    return c ? c->Get<eng::SpriteRenderer>() : nullptr;
  };
  auto* collider = self.Get<eng::BoxCollider2D>();
  eng::Entity* number = self.child(1);
  // A record clamped on load is never out of range, but the faces must not
  // rely on it: anything past three stars shows three.
  const int stars = std::clamp(record.Stars, 0, 3);
  if (record.Locked) {
    if (auto* face = sprite(0)) face->picture = loader.MapPicture(DataLoader::kLocked);
    for (int s = 2; s <= 4; ++s)
      if (auto* st = sprite(s)) st->picture.clear();
    if (collider) collider->enabled = false;
    if (number) number->SetActive(false);
    return;
  }
  if (collider) collider->enabled = true;
  if (number) number->SetActive(true);
  if (auto* face = sprite(0)) face->picture = loader.MapPicture(stars == 0 ? DataLoader::kOpen : DataLoader::kWon);
  // With two stars, children 2 and 3 turn gold and child 4 stays empty. An open level not yet won
  // shows three empty stars.
  for (int s = 0; s < 3; ++s)
    if (auto* st = sprite(s + 2)) st->picture = loader.MapPicture(s < stars ? DataLoader::kGoldStar : DataLoader::kEmptyStar);
}

void Map::OnPointerDown() {
  eng::Engine& e = engine();
  CameraMovement::setstate(e) = true;
  // Cleared at the start of a press, so that only scrolling during this press can turn it into a
  // drag.
  CameraMovement::movement(e) = false;
  if (DataLoader::enableclick(e))
    if (eng::Entity* face = entity().child(0)) face->localScale = {faceScale * 1.1f, faceScale * 1.1f, 1};
}

void Map::OnPointerUp(bool inside) {
  eng::Engine& e = engine();
  CameraMovement::setstate(e) = false;
  // A release off the button is no release on it: only the press state ends.
  if (inside && DataLoader::enableclick(e) && !CameraMovement::movement(e)) {
    if (SoundController* s = Sounds(e)) s->Click();
    if (eng::Entity* face = entity().child(0)) face->localScale = {faceScale, faceScale, 1};
    const eng::Vec3 at = entity().position();
    if (auto* store = e.FindService<plat::SettingsStore>()) {
      // One write: a kill between the removal and the new position lost both.
      plat::SettingsStore::Batch once(*store);
      const WorldProfile& world = secondary ? WorldProfile::Secondary() : WorldProfile::Primary();
      plat::Forget(*store, world.KEY_LASTPOS);
      plat::Forget(*store, world.KEY_LASTPOSX);
      Remember(*store, world, at);
    }
    CameraMovement& camera = CameraMovement::mcamera(e);
    // The marker jumps here at once, without the glide used after a won game.
    if (eng::Entity* marker = camera.StarPoint.get()) marker->SetPosition(at + eng::Vec3{0, 0, -0.2f});
    camera.PopUpShow(map());
  }
  // Cleared last, after the tap test above has read it.
  CameraMovement::movement(e) = false;
}
