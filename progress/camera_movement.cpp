#include "progress/camera_movement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/stored_keys.h"
#include "engine/animation.h"
#include "engine/camera.h"
#include "engine/draw_list_builder.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/field_visitor.h"
#include "platform/advertising.h"
#include "platform/app_identity.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"
#include "platform/tween.h"
#include "platform/url_opener.h"
#include "progress/data_loader.h"
#include "shell/admob_ga.h"
#include "shell/button_action_controller.h"
#include "shell/sound_controller.h"

namespace {

struct MapPress {
  bool setstate = false;
  bool movement = false;
};

constexpr float kRateScale = 1.3f;
constexpr float kRateGrowSeconds = 0.8f;
constexpr int kDefaultRateThreshold = 2;
// World units beyond the camera's half height past which a drifting light
// is surely culled.
constexpr float kFarMargin = 1.5f;
// Screen pixels a light may fall behind its drift: shown at the first, woken for at the second.
constexpr float kShowBehind = 0.5f, kWakeBehind = 1.5f;
// Game seconds a light waits at least for a wake of its own: a little longer
// than the marker's quickest step (30 a second).
constexpr float kLeastWake = 0.04f;
// Game seconds between two showings at least: a little less than the marker's quickest step.
constexpr double kLeastShown = 0.03;

// Popup children by index.
constexpr int kPopupStar = 1;  // 1, 2, 3
constexpr int kPopupScore = 4;
constexpr int kPopupLevel = 6;
constexpr int kPopupPlay = 7;
constexpr int kPopupUnavailable = 8;

void Show(const eng::EntityRef& e, bool on) {
  if (eng::Entity* x = e.get()) x->SetActive(on);
}

}  // namespace

void RateInStore(eng::Engine& engine) {
  if (auto* store = engine.FindService<plat::SettingsStore>()) plat::WriteMark(*store, KEY_RATED, true);
  if (auto* url = engine.FindService<plat::UrlOpener>()) url->Open(plat::StorePageAddress());
}

int RateThreshold(eng::Engine& engine) {
  // The start-up scene's holder; a map booted alone (a test) may have none.
  const AdmobGA* holder = AdmobGA::load.find(engine);
  return holder ? holder->NumberLevelPerShowRate : kDefaultRateThreshold;
}

bool& CameraMovement::setstate(eng::Engine& engine) { return engine.sceneRegistry().Get<MapPress>().setstate; }
bool& CameraMovement::movement(eng::Engine& engine) { return engine.sceneRegistry().Get<MapPress>().movement; }

void CameraMovement::Awake() { mcamera.Register(engine(), this); }

void CameraMovement::Start() {
  if (auto* ads = engine().FindService<plat::Advertising>()) ads->HideBanner();
  // Read once for both uses, so a damaged value is reported once.
  remembered_ = {};
  if (auto* store = engine().FindService<plat::SettingsStore>())
    remembered_ = {plat::ReadFloat(*store, World().KEY_LASTPOSX), plat::ReadFloat(*store, World().KEY_LASTPOS)};
  setLastpos();
  SetPoint();
}

void CameraMovement::Update() {
  if (!engine().input().backPressed) return;
  if (isPopup) {
    UnfreezeMap();
    // Stop here, or the same press that closes the popup would also leave for the home scene.
    return;
  }
  ButtonActionController::For(engine(), secondary).HomeScene();
}

void CameraMovement::setLastpos() { PlaceCamera(remembered_.y.value_or(0.0f)); }

void CameraMovement::StandAt(eng::Vec3 button) {
  PlaceCamera(button.y);
  if (eng::Entity* marker = StarPoint.get()) marker->SetPosition({button.x, button.y, marker->position().z});
  engine().NoteShownChange();
}

void CameraMovement::PlaceCamera(float height) {
  const float h = std::clamp(height, 0.0f, kCameraTop);
  entity().localPosition.y = h;  // the scene places the camera at height 0
  const float target = World().MapScrollOrigin - h / distance;
  if (eng::ScrollView* view = scroll.get()) {
    view->SetPosition(target);
  } else if (eng::Entity* c = container.get()) {
    if (auto* rect = c->Get<eng::UIRect>()) rect->offset.y = -target;
  }
}

void CameraMovement::SetPoint() {
  eng::Entity* marker = StarPoint.get();
  if (!marker) return;
  marker->SetPosition({remembered_.x.value_or(kDefaultMarkerX), remembered_.y.value_or(kDefaultMarkerY),
                       marker->position().z});
}

// Needs the content's UIRect even when the scroll view supplies the position. A view 1,000 units
// below MapScrollOrigin gives a camera y of about 9.99.
void CameraMovement::CameraPosUpdate() {
  const eng::Entity* c = container.get();
  const eng::UIRect* rect = c ? c->Get<eng::UIRect>() : nullptr;
  if (!rect) return;
  // The view keeps its place in double precision: at 33,834 a float offset
  // would move the camera in steps.
  const double anchored = scroll ? static_cast<double>(scroll->position()) : -static_cast<double>(rect->offset.y);
  eng::Vec3& p = entity().localPosition;
  p.y = static_cast<float>(-static_cast<double>(distance) * (anchored - World().MapScrollOrigin));
  // Scrolling while a button is held marks the press as a drag; Map::OnPointerUp then does not
  // treat the release as a tap.
  if (setstate(engine())) movement(engine()) = true;
}

bool CameraMovement::LevelAvailable(const Player& record) const {
  return engine().resources().LoadText(std::string(World().MapFolder) + record.Name).has_value();
}

void CameraMovement::PopUpShow(const Player& record) {
  isPopup = true;
  mcamera(engine()).FreezeMap();
  // Stored before the popup is looked up, so ArcadeScene and shown() have the record even when the
  // scene has no popup. It is a copy: later changes to the world's list do not reach it.
  map_ = record;
  eng::Entity* popup = PopUp.get();
  if (!popup) return;
  const int stars = std::clamp(record.Stars, 0, 3);
  // With 2 stars, children 1 and 2 get the gold picture and child 3 the empty one.
  for (int i = 0; i < 3; ++i)
    if (eng::Entity* s = popup->child(kPopupStar + i))
      if (auto* img = s->Get<eng::UIImage>()) img->picture = star[i < stars ? 0 : 1];
  if (eng::Entity* t = popup->child(kPopupScore))
    if (auto* text = t->Get<eng::UIText>()) text->text = std::to_string(record.HightScore);
  if (eng::Entity* t = popup->child(kPopupLevel))
    if (auto* text = t->Get<eng::UIText>()) {
      char buf[16];
      // Pads to at least two digits: level 7 shows "07", level 2000 shows "2000".
      std::snprintf(buf, sizeof buf, "%02d", record.Level);
      text->text = buf;
    }
  // A level without a board to play offers no play button.
  const bool playable = LevelAvailable(record);
  if (eng::Entity* play = popup->child(kPopupPlay)) play->SetActive(playable);
  if (eng::Entity* note = popup->child(kPopupUnavailable)) note->SetActive(!playable);
  if (eng::Entity* dim = popup->parent()) dim->SetActive(true);
  if (auto* anim = popup->Get<eng::Animation>()) anim->enabled = true;
  popup->SetActive(true);
}

void CameraMovement::FreezeMap() {
  DataLoader::enableclick(engine()) = false;
  if (auto* f = fade.get()) f->blocking = true;
}

void CameraMovement::UnfreezeMap() {
  if (SoundController* s = Sounds(engine())) s->Click();
  if (eng::Entity* popup = PopUp.get()) {
    popup->SetActive(false);
    if (eng::Entity* dim = popup->parent()) dim->SetActive(false);
  }
  // Done outside the popup check, so the map is freed even when the popup entity is gone.
  isPopup = false;
  DataLoader::enableclick(engine()) = true;
  if (auto* f = fade.get()) f->blocking = false;
}

void CameraMovement::ArcadeScene() {
  // Checked again here because hiding the play button in PopUpShow does not stop other callers.
  if (!LevelAvailable(map_)) {
    engine().log().Line("map: level " + map_.Name + " has no level file; nothing to play");
    return;
  }
  ButtonActionController::For(engine(), secondary).ArcadeScene(map_);
}

// ---- rate prompt ------------------------------------------------------------------

void CameraMovement::ShowRatePopup() {
  eng::Engine& e = engine();
  auto* store = e.FindService<plat::SettingsStore>();
  const bool rated = store && plat::ReadMark(*store, KEY_RATED);
  if (!rated) {
    Show(RateObj, true);
    if (store) plat::WriteInt(*store, KEY_LEVEL_SHOW_RATE, 0);
    if (eng::Entity* r = RateObj.get())
      if (eng::Entity* panel = r->child(0)) plat::ScaleTo(*panel, {kRateScale, kRateScale, 0}, kRateGrowSeconds);
  }
  DataLoader::enableclick(e) = true;
  if (auto* f = fade.get()) f->blocking = false;
}

void CameraMovement::OnRateClick() { RateInStore(engine()); }

void CameraMovement::OnTryClick() { RateInStore(engine()); }

void CameraMovement::OnCloseRate() {
  if (SoundController* s = Sounds(engine())) s->Click();
  eng::Entity* r = RateObj.get();
  if (!r) return;
  r->SetActive(false);
  if (eng::Entity* panel = r->child(0)) {
    // Stop the growth first, or a tween still running would overwrite the zero scale set next.
    // From zero, the panel can grow again when the prompt returns.
    plat::StopTweens(*panel);
    panel->localScale = {0, 0, 0};
  }
}

void CameraMovement::Describe(eng::FieldVisitor& out) const {
  out.Field("isPopup", isPopup);
  out.Field("setstate", setstate(engine()));
  out.Field("movement", movement(engine()));
  out.Field("cameraY", entity().localPosition.y);
  out.Field("popup.level", map_.Level);
  out.Field("RateObj.active", RateObj ? RateObj->activeSelf() : false);
}

// ---- decorations ----------------------------------------------------------------

void MapMove::Update() {
  eng::Entity& e = entity();
  if (!drifting_) {
    at_ = e.localPosition;
    drifting_ = true;
  }
  const eng::Vec3 to = endPosition - at_;
  const float dist = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
  const float step = speed * time().deltaTime;
  if (dist <= step) {
    at_ = endPosition;
  } else {
    at_ = at_ + to * (step / dist);
  }
  const bool wrapped = at_ == endPosition;
  if (wrapped) at_ = startPotion;

  // World units a screen pixel spans; without a camera, every frame shows.
  // The map's one camera, looked up once: a search per light per frame
  // would cost more than the drift.
  if (!camera_) camera_ = engine().mainCamera();
  const eng::Camera* camera = camera_.get();
  const float unit = camera && engine().screenHeight() > 0
                         ? 2 * camera->orthographicSize / static_cast<float>(engine().screenHeight())
                         : 0;
  if (camera) {
    // Far above or below the view (as far as the tallest window shows the
    // world, with room to spare for any margin the lights are culled by),
    // the way is not drawn: follow it unannounced.
    const float view = camera->entity().position().y;
    const float lo = std::min(startPotion.y, endPosition.y), hi = std::max(startPotion.y, endPosition.y);
    const float room = camera->orthographicSize * eng::DrawListBuilder::kTallestView + kFarMargin;
    const float parentY = e.parent() ? e.parent()->position().y : 0;
    if (parentY + hi < view - room || parentY + lo > view + room) {
      e.localPosition = at_;
      return;
    }
  }
  // Shown in any frame that comes while it is half a pixel behind (the
  // marker's steps bring frames anyway), and woken for when it falls a pixel
  // and a half behind, no sooner than the marker's next step would come: the
  // lights ride along with other changes. Never twice within a marker's
  // step, or each change would bring the next frame at once, and that one
  // another change.
  const auto behind = [&] {
    const eng::Vec3 lag = at_ - e.localPosition;
    return std::max({std::fabs(lag.x), std::fabs(lag.y), std::fabs(lag.z)});
  };
  const double now = time().time;
  if (wrapped || (behind() >= unit * kShowBehind && now - shownAt_ >= kLeastShown)) {
    e.localPosition = at_;
    shownAt_ = now;
    engine().NoteShownChange();
  }
  const eng::Vec3 ahead = endPosition - at_;
  const float left = std::sqrt(ahead.x * ahead.x + ahead.y * ahead.y + ahead.z * ahead.z);
  const float fastest =
      left > 0 ? speed * std::max({std::fabs(ahead.x), std::fabs(ahead.y), std::fabs(ahead.z)}) / left : speed;
  const float untilDue = fastest > 0 ? (unit * kWakeBehind - behind()) / fastest : 0;
  const auto least = static_cast<float>(shownAt_ + kLeastWake - now);
  engine().WakeWithin(std::min(std::max({untilDue, least, 0.0f}), speed > 0 ? left / speed : 0.0f));
}
