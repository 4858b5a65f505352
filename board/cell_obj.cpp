/*
 * Wears a cell down along two paths: CelltypeProcess lowers CellType and swaps the base picture,
 * while RemoveEffect clears the overlay and makes the jewel there recheck its rules. Pictures come
 * from GribManager's CellSprite list, indexed by CellType - 1 for the cell and by the overlay's
 * own number for its child. The setters read the record, so it is changed before they run.
 */
#include "board/cell_obj.h"

#include "board/grib_manager.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/sprite_renderer.h"
#include "flow/effect_spawner.h"
#include "match/game_controller.h"
#include "shell/sound_controller.h"

namespace {
const eng::Picture* CellPicture(eng::Engine& engine, int index) {
  GribManager& grid = GribManager::cell(engine);
  // An index outside the list gives null, and the callers then keep the picture already shown;
  // CellType 0 would ask for index -1.
  if (index < 0 || index >= static_cast<int>(grid.CellSprite.size())) return nullptr;
  return &grid.CellSprite[static_cast<size_t>(index)];
}

// The overlay is found by its place, so it must stay the cell's first child.
eng::Entity* Overlay(const eng::Entity& cell) { return cell.child(0); }
}  // namespace

void CellObj::SetSprite(int index) {
  if (auto* sr = entity().Get<eng::SpriteRenderer>())
    if (const eng::Picture* p = CellPicture(engine(), index)) sr->picture = *p;
  setChilEffectSprite(cell.CellEffect);
}

void CellObj::setChilEffectSprite(int celleffect) {
  eng::Entity* overlay = Overlay(entity());
  if (!overlay) return;
  if (celleffect <= kNoOverlay) {
    overlay->SetActive(false);
    return;
  }
  // This sets the picture without activating the overlay; AddEffect does that itself.
  if (auto* sr = overlay->Get<eng::SpriteRenderer>())
    if (const eng::Picture* p = CellPicture(engine(), celleffect)) sr->picture = *p;
}

void CellObj::SetSpriteEvent() { SetSprite(cell.CellType - 1); }

void CellObj::runAnim() {
  if (auto* anim = entity().Get<eng::Animation>()) {
    anim->enabled = true;
    // With a clip, the picture changes only when the SetSpriteEvent message reaches OnMessage.
    anim->Play("CellChangeSprite");
  } else {
    SetSpriteEvent();  // a cell without its clip still shows its new picture
  }
}

bool CellObj::OnMessage(std::string_view name) {
  if (name == "SetSpriteEvent") {
    SetSpriteEvent();
    return true;
  }
  return false;
}

void CellObj::CelltypeProcess() {
  // Type 1 is the floor: a cell of type 3 takes two calls to reach it, and further calls do
  // nothing. Only the step onto 1 lowers CellNotEmpty, and the step that brings that count to 0
  // asks for the star.
  if (cell.CellType < 2) return;
  --cell.CellType;
  runAnim();
  if (cell.CellType == 1)
    if (GameController& gc = GameController::action(engine()); --gc.CellNotEmpty == 0) gc.isShowStar = true;
}

namespace {
JewelObj* JewelOn(eng::Engine& engine, const Cell& c) {
  const int x = static_cast<int>(c.CellPosition.x), y = static_cast<int>(c.CellPosition.y);
  return JewelSpawner::spawn(engine).At(x, y);
}
}  // namespace

void CellObj::RemoveEffect() {
  if (IsFree(cell)) return;
  if (eng::Entity* overlay = Overlay(entity())) overlay->SetActive(false);
  EffectSpawner& fx = EffectSpawner::effect(engine());
  if (cell.CellEffect == kIceOverlay) {
    fx.IceCrash(cell.CellPosition);
    if (SoundController* s = Sounds(engine())) s->IceCrash();
  } else if (cell.CellEffect == kLockOverlay) {
    fx.LockCrash(cell.CellPosition);
    if (SoundController* s = Sounds(engine())) s->LockCrash();
  }
  // The overlay is cleared after the crash effect has been chosen from it, and before RuleChecker,
  // so the jewel is judged against the freed cell.
  cell.CellEffect = kNoOverlay;
  if (JewelObj* j = JewelOn(engine(), cell)) j->RuleChecker();
}

void CellObj::AddEffect() {
  if (!IsFree(cell)) return;
  cell.CellEffect = kIceOverlay;
  if (eng::Entity* overlay = Overlay(entity())) overlay->SetActive(true);
  SetSpriteEventCC();
  if (JewelObj* j = JewelOn(engine(), cell)) j->RuleChecker();
}

void CellObj::SetSpriteEventCC() { SetSpriteCC(cell.CellType - 1); }

void CellObj::SetSpriteCC(int index) {
  if (auto* sr = entity().Get<eng::SpriteRenderer>())
    if (const eng::Picture* p = CellPicture(engine(), index)) sr->picture = *p;
  // The ice picture is set whatever CellEffect holds, and unlike SetSprite this path never hides
  // the overlay.
  setChilEffectSpriteCC(kIceOverlay);
}

void CellObj::setChilEffectSpriteCC(int celleffect) {
  eng::Entity* overlay = Overlay(entity());
  if (!overlay) return;
  if (auto* sr = overlay->Get<eng::SpriteRenderer>())
    if (const eng::Picture* p = CellPicture(engine(), celleffect)) sr->picture = *p;
}
