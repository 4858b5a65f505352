/*
 * Walks a new player through the game with a goal card, first-time element cards and a caption
 * that follows a jewel. Update feeds the game's frame time to three independent steps, each driven
 * by its own age field in which a negative value means nothing is running. The goal card starts
 * itself once the board has cells, while element cards and captions start when other code calls
 * ShowElement or PowerMade. Showing any of them writes its mark to the settings store first, and
 * Seen reads those marks back. Steps that still have something to change ask the engine for
 * another frame through WakeWithin.
 */
#include "flow/tutorial.h"

#include <algorithm>
#include <cassert>

#include "board/cell_obj.h"
#include "board/grib_manager.h"
#include "board/jewel_obj.h"
#include "board/player_info.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "core/records.h"
#include "core/stored_keys.h"
#include "engine/engine.h"
#include "engine/field_visitor.h"
#include "flow/timer.h"
#include "match/game_controller.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"
#include "shell/sound_controller.h"

namespace {

// Indexed directly by Element, so the rows must stay in the order of that enum. An empty overlay
// string makes ShowElement switch the overlay image off.
constexpr Tutorial::ElementText kElements[Tutorial::kElementCount] = {
    {&KEY_CARD_LAYERS, "cell_3", "", "LAYERED TILES", {"Clear jewels on them", "to wear their layers off."}},
    {&KEY_CARD_ICE, "cell_1", "cell_ice", "ICE", {"An iced jewel can't match.", "Clear a jewel next to it."}},
    {&KEY_CARD_LOCK, "cell_1", "cell_lock", "LOCKS", {"A locked jewel can't match or fall.", "Clear a jewel next to it."}},
    {&KEY_CARD_STAR, "star", "", "THE STAR", {"It drops in once the tiles are clear.", "Bring it to the bottom to win."}},
};

// Where a caption stands from its jewel, in canvas pixels: above it, or
// below it on the top rows, where above would cover the header.
constexpr float kCaptionRise = 52;
constexpr float kCaptionTopLimit = 190;

// The first-time card's centre on the canvas, over the board's upper or
// lower half, as offsets from the canvas's middle.
constexpr float kBoardMiddleY = 433;
constexpr float kCardHighY = -118;
constexpr float kCardLowY = 178;

// A missing entity is ignored, and SetActive is called only when the state really changes.
void Show(const eng::EntityRef& e, bool shown) {
  if (eng::Entity* p = e.get(); p && p->activeSelf() != shown) p->SetActive(shown);
}

// The panel's pop: a little past full size, then settles.
float PopScale(float age) {
  // The scale climbs from 0.6 to 1.05 during the first 0.16 s, then eases back to 1 at 0.26 s. For
  // example, age 0.08 gives 0.825 and age 0.21 gives 1.025.
  if (age >= Tutorial::kPopSeconds) return 1;
  constexpr float kPeak = 0.16f;
  if (age < kPeak) return 0.6f + (1.05f - 0.6f) * age / kPeak;
  return 1.05f - 0.05f * (age - kPeak) / (Tutorial::kPopSeconds - kPeak);
}

void SetScale(const eng::EntityRef& e, float s) {
  if (eng::Entity* p = e.get()) p->localScale = {s, s, 1};
}

// Sets the alpha rather than multiplying it, so every image and text below the entity ends up with
// the same value, whatever it had before.
void Alpha(eng::Entity& e, float alpha) {
  if (auto* image = e.Get<eng::UIImage>()) image->color.a = alpha;
  if (auto* text = e.Get<eng::UIText>()) text->color.a = alpha;
  for (eng::Entity* child : e.children()) Alpha(*child, alpha);
}

}  // namespace

const Tutorial::ElementText& Tutorial::TextOf(Element element) {
  assert(element >= 0 && element < kElementCount && "Tutorial::TextOf: no such element");
  return kElements[element];
}

// Callers must filter the power first, as PowerMade does: with asserts compiled out, anything but
// MAGIC gets the bomb's key.
const eng::StoredKey& Tutorial::CaptionKey(int power) {
  assert((power == BOOM || power == MAGIC) && "Tutorial::CaptionKey: only bombs and magic jewels have captions");
  return power == MAGIC ? KEY_CAPTION_MAGIC : KEY_CAPTION_BOMB;
}

std::string Tutorial::CaptionText(int power) {
  return power == MAGIC ? "Magic: swap it to clear a colour" : "Bomb: match it to clear around it";
}

// The count picks the wording: 0 or less leaves only the star to talk about, 1 gives "Clear 1
// tile" and 12 gives "Clear 12 tiles".
std::array<std::string, 2> Tutorial::GoalText(int cellsToClear) {
  if (cellsToClear <= 0) return {"Bring the star down", "to the bottom of its column"};
  return {"Clear " + std::to_string(cellsToClear) + (cellsToClear == 1 ? " tile" : " tiles"),
          "then bring the star down"};
}

std::array<std::string, 2> Tutorial::ClassicGoalText(int target) {
  return {"Reach " + std::to_string(target) + " points", "while moves are left"};
}

namespace {
// The marks that no row of kElements holds. A new mark must be in one of the two tables, or
// MarkEverythingSeen and AnythingUnseen will pass over it.
constexpr const eng::StoredKey* kOtherMarks[] = {&KEY_CARD_GOAL, &KEY_CARD_CLASSIC, &KEY_CAPTION_BOMB,
                                                 &KEY_CAPTION_MAGIC};
}  // namespace

void Tutorial::MarkEverythingSeen(plat::SettingsStore& store) {
  for (const ElementText& element : kElements) plat::WriteMark(store, *element.key, true);
  for (const eng::StoredKey* key : kOtherMarks) plat::WriteMark(store, *key, true);
}

// One missing mark is enough. Both goal keys count, so a player who has seen only the level card
// still has the classic one ahead.
bool Tutorial::AnythingUnseen(const plat::SettingsStore& store) {
  for (const ElementText& element : kElements)
    if (!plat::ReadMark(store, *element.key)) return true;
  for (const eng::StoredKey* key : kOtherMarks)
    if (!plat::ReadMark(store, *key)) return true;
  return false;
}

void Tutorial::Awake() { tutorial.Register(engine(), this); }

bool Tutorial::Seen(const eng::StoredKey& key) const {
  // Without a store a card could not be shown only once: none is shown.
  const auto* store = engine().FindService<plat::SettingsStore>();
  return !store || plat::ReadMark(*store, key);
}

void Tutorial::Mark(const eng::StoredKey& key) {
  if (auto* store = engine().FindService<plat::SettingsStore>()) plat::WriteMark(*store, key, true);
}

void Tutorial::Update() {
  const float dt = time().deltaTime;
  UpdateGoal(dt);
  UpdateElement(dt);
  UpdateCaption(dt);
}

// ---- the goal card ------------------------------------------------------------

void Tutorial::UpdateGoal(float dt) {
  // -2 is final: no path leads from it back to a running card.
  if (goalAge_ == -2) return;
  const GameController& gc = GameController::action(engine());
  if (goalAge_ == -1) {
    // Judged once the cells are made, in the opening's first frames.
    const GribManager& grid = GribManager::cell(engine());
    // The first cell found counts as a built board, so CellNotEmpty, read further down, must
    // already be complete by then.
    bool built = false;
    for (int x = 0; x < kColumns && !built; ++x)
      for (int y = 0; y < kRows && !built; ++y) built = grid.GribCellObj[x][y].get() != nullptr;
    if (!built) {
      if (!gc.isOpening) goalAge_ = -2;  // a board that never came
      return;
    }
    const bool level = PLayerInfo::IsLevelGame(engine());
    const eng::StoredKey& key = level ? KEY_CARD_GOAL : KEY_CARD_CLASSIC;
    // No mark is written on this way out, so a card skipped because the opening had ended or the
    // panel was missing stays due for a later game.
    if (Seen(key) || !gc.isOpening || !GoalCard) {
      goalAge_ = -2;
      return;
    }
    Mark(key);
    // The classic target grows with the level: level 3 gives 3 * 5000, "Reach 15000 points".
    const std::array<std::string, 2> lines =
        level ? GoalText(gc.CellNotEmpty)
              : ClassicGoalText(PLayerInfo::MapPlayer(engine()).Level * Timer::ClassicBaseScore);
    for (size_t i = 0; i < lines.size(); ++i)
      if (GoalLines[i]) GoalLines[i]->text = lines[i];
    if (GoalIcon) GoalIcon->picture = level && gc.CellNotEmpty > 0 ? CellIcon : StarIcon;
    if (GoalTime) {
      const int seconds = static_cast<int>(Timer::timer(engine()).GameTime);
      GoalTime->text = level ? std::to_string(seconds) + " seconds on the clock" : "No clock: take your time";
    }
    Show(GoalClock, level);
    // Age 0 moves the card from being judged to running. Alpha and scale are set before the card
    // is shown, so it never appears at its full size first.
    goalAge_ = 0;
    SetGoalAlpha(1);
    SetScale(GoalCard, PopScale(0));
    Show(GoalCard, true);
    engine().WakeWithin(0);
    return;
  }
  goalAge_ += dt;
  // The end of the opening also removes the card, even in the middle of its fade, so that it does
  // not lie over play.
  if (goalAge_ >= kGoalGoneAt || !gc.isOpening || !GoalCard) {
    DismissGoal();
    return;
  }
  SetScale(GoalCard, PopScale(goalAge_));
  // Opaque up to 1.15 s, then a straight ramp to 0 at 1.45 s: age 1.30 gives 0.5.
  const float fade = goalAge_ <= kGoalFadeFrom ? 1 : 1 - (goalAge_ - kGoalFadeFrom) / (kGoalGoneAt - kGoalFadeFrom);
  SetGoalAlpha(fade);
  // Only the pop and the fade need every frame. Between them the card stands still, so the next
  // wake is set for the start of the fade: at age 0.35 that is 0.8 s away.
  if (goalAge_ < kPopSeconds || goalAge_ >= kGoalFadeFrom) {
    engine().WakeWithin(0);
  } else {
    engine().WakeWithin(kGoalFadeFrom - goalAge_);
  }
}

void Tutorial::SetGoalAlpha(float alpha) {
  // Saves walking the card's whole tree while the alpha holds at 1. The field starts at -1, so the
  // first call always gets through.
  if (alpha == goalAlpha_) return;
  goalAlpha_ = alpha;
  if (eng::Entity* card = GoalCard.get()) Alpha(*card, alpha);
}

void Tutorial::DismissGoal() {
  // A call before the card is judged leaves the age at -1, so it does not cancel a card that is
  // still to come.
  if (goalAge_ < 0) return;
  goalAge_ = -2;
  Show(GoalCard, false);
}

bool Tutorial::goalShowing() const { return GoalCard && GoalCard->activeSelf(); }

// ---- the first-time cards -----------------------------------------------------

std::vector<Tutorial::Element> Tutorial::UnmetElements() const {
  // One pass over the board collects the flags. A single cell can set two of them, for example
  // layers and ice.
  bool present[kElementCount] = {};
  const GribManager& grid = GribManager::cell(engine());
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      const CellObj* c = grid.GribCellObj[x][y].get();
      if (!c) continue;
      present[kLayers] = present[kLayers] || c->cell.CellType >= 2;
      present[kIce] = present[kIce] || c->cell.CellEffect == kIceOverlay;
      present[kLock] = present[kLock] || c->cell.CellEffect == kLockOverlay;
    }
  // The star comes only to a level board with tiles to wear down.
  present[kStar] = PLayerInfo::IsLevelGame(engine()) && GameController::action(engine()).CellNotEmpty > 0;
  std::vector<Element> unmet;
  // Going by enum index, not by where the cells lie, is what gives the showing order.
  for (int i = 0; i < kElementCount; ++i)
    if (present[i] && !Seen(*kElements[i].key)) unmet.push_back(static_cast<Element>(i));
  return unmet;
}

void Tutorial::ShowElement(Element element) {
  const ElementText& text = TextOf(element);
  // Marked as soon as it is shown, so UnmetElements no longer lists this element even while its
  // card is still up.
  Mark(*text.key);
  if (ElementPicture) ElementPicture->picture = text.picture;
  if (eng::UIImage* overlay = ElementOverlay.get()) {
    overlay->picture = text.overlay;
    Show(overlay->entity().ref(), text.overlay[0] != '\0');
  }
  if (ElementTitle) ElementTitle->text = text.title;
  for (size_t i = 0; i < ElementLines.size(); ++i)
    if (ElementLines[i]) ElementLines[i]->text = text.lines[i];
  // Placed and scaled before it becomes visible, so the card does not jump on its first frame.
  PlaceElementCard(element);
  elementAge_ = 0;
  SetScale(ElementCard, PopScale(0));
  Show(ElementCard, true);
  engine().WakeWithin(0);
}

// The layer, ice and lock tests repeat those in UnmetElements and must change together with them;
// otherwise a card could be placed without regard to the cells that called for it.
bool Tutorial::Holds(const CellObj& c, Element element) {
  switch (element) {
    case kLayers:
      return c.cell.CellType >= 2;
    case kIce:
      return c.cell.CellEffect == kIceOverlay;
    case kLock:
      return c.cell.CellEffect == kLockOverlay;
    case kStar:  // the cells that bring it
      return c.CellCode > 1;
    case kElementCount:
      break;
  }
  return false;
}

void Tutorial::PlaceElementCard(Element element) {
  // Over the half of the board away from the cells it explains, so that
  // they show beside it.
  auto* rect = ElementCard ? ElementCard->Get<eng::UIRect>() : nullptr;
  if (!rect) return;
  const GribManager& grid = GribManager::cell(engine());
  float sum = 0;
  int count = 0;
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (const CellObj* c = grid.GribCellObj[x][y].get(); c && Holds(*c, element)) {
        const eng::Vec3 p = c->entity().position();
        sum += engine().WorldToScreen({p.x, p.y}).y;
        ++count;
      }
  // Screen y grows downwards. Cells at 400 and 500 average 450, past 433, so the card goes to the
  // upper half. With no matching cell the count test prevents a division by zero and the card
  // takes the lower place.
  const bool low = count > 0 && sum / static_cast<float>(count) > kBoardMiddleY;
  rect->offset.y = low ? kCardHighY : kCardLowY;
}

void Tutorial::UpdateElement(float dt) {
  // Once the pop is over the age stays where it is and no more frames are requested; the card
  // simply waits for its tap.
  if (elementAge_ < 0 || elementAge_ >= kPopSeconds) return;
  // The pop runs in game time: a pause holds it with everything else.
  elementAge_ += dt;
  SetScale(ElementCard, PopScale(elementAge_));
  engine().WakeWithin(0);
}

void Tutorial::DismissElement() {
  // A tap with no card up makes no click sound.
  if (!elementShowing()) return;
  // A paused game keeps its card: the pause screen lies over it anyway.
  if (GameController::action(engine()).GameState != PLAYING) return;
  elementAge_ = -1;
  Show(ElementCard, false);
  if (SoundController* s = Sounds(engine())) s->Click();
}

bool Tutorial::elementShowing() const { return ElementCard && ElementCard->activeSelf(); }

// ---- the captions -----------------------------------------------------------

void Tutorial::PowerMade(int power, eng::EntityRef jewel) {
  // Other powers have no caption and must stop here, before CaptionKey asserts on them.
  if (power != BOOM && power != MAGIC) return;
  const eng::StoredKey& key = CaptionKey(power);
  if (Seen(key) || !Caption || !jewel) return;
  Mark(key);
  if (CaptionLine) CaptionLine->text = CaptionText(power);
  // There is one caption for both powers: a magic jewel made while the bomb's caption is up takes
  // it over and restarts its time.
  captionJewel_ = jewel;
  captionAge_ = 0;
  // Forgets the last place, so PlaceCaption does not take its early exit when the new jewel stands
  // where the previous one did.
  captionAt_ = {-1, -1};
  PlaceCaption();
  Show(Caption, true);
}

void Tutorial::PlaceCaption() {
  eng::Entity* jewel = captionJewel_.get();
  auto* rect = Caption ? Caption->Get<eng::UIRect>() : nullptr;
  if (!jewel || !rect) return;
  const eng::Vec3 p = jewel->position();
  const eng::Vec2 at = engine().WorldToScreen({p.x, p.y});
  // A jewel at rest costs no layout and no extra frame; a moving one gets a new frame after each
  // step.
  if (at == captionAt_) return;
  captionAt_ = at;
  const float half = rect->size.x / 2;
  // Keeps the caption 4 pixels inside the 480-wide canvas: at width 200, a jewel at x 30 gets its
  // caption at 104. The width must not exceed 472, or the clamp's bounds would cross.
  const float x = std::clamp(at.x, half + 4, 480 - half - 4);
  // A jewel at y 230 would put the caption at 178, above the limit of 190, so it goes below, to
  // 282.
  const float y = at.y - kCaptionRise < kCaptionTopLimit ? at.y + kCaptionRise : at.y - kCaptionRise;
  rect->offset = {x, y};
  engine().WakeWithin(0);
}

void Tutorial::UpdateCaption(float dt) {
  if (captionAge_ < 0) return;
  captionAge_ += dt;
  // Gone with its time, its jewel, or the game.
  if (captionAge_ >= kCaptionSeconds || !captionJewel_ || GameController::action(engine()).IsOver()) {
    captionAge_ = -1;
    captionJewel_ = nullptr;
    Show(Caption, false);
    return;
  }
  PlaceCaption();  // it follows the jewel as it falls
  // Makes sure a frame comes when the time runs out, even if nothing moves: at age 0.5 that is
  // within 1.5 s.
  engine().WakeWithin(kCaptionSeconds - captionAge_);
}

bool Tutorial::captionShowing() const { return Caption && Caption->activeSelf(); }

// Parts that are not set report an empty text, false or 0, so this also works on a scene without
// the cards.
void Tutorial::Describe(eng::FieldVisitor& out) const {
  out.Field("GoalCard.active", goalShowing());
  out.Field("GoalLine.text", GoalLines[0] ? GoalLines[0]->text : std::string());
  out.Field("ElementCard.active", elementShowing());
  out.Field("ElementTitle.text", ElementTitle ? ElementTitle->text : std::string());
  // Where the card stands (it moves away from what it explains): a test taps it there.
  const auto* rect = ElementCard ? ElementCard->Get<eng::UIRect>() : nullptr;
  out.Field("ElementCard.offsetY", rect ? rect->offset.y : 0.0f);
  out.Field("Caption.active", captionShowing());
  out.Field("CaptionLine.text", CaptionLine ? CaptionLine->text : std::string());
}
