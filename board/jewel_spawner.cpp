/*
 * Fills the board with jewels and replaces them: templates are cloned, placed on the Board and
 * given a colour picture. The first deal and the reshuffle follow the same loop: deal, ask whether
 * a move exists, and try again, until the last allowed round recolours its deal instead. Colours
 * are chosen by the rules functions from board values, and the code here turns their answers into
 * entities. Awake comes first, since it registers the spawner and binds the two grid views.
 */
#include "board/jewel_spawner.h"

#include <cassert>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/cell_obj.h"
#include "board/deal_rules.h"
#include "board/grib_manager.h"
#include "board/jewel_obj.h"
#include "board/player_info.h"
#include "core/game_enums.h"
#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/field_visitor.h"
#include "engine/log.h"
#include "engine/sprite_renderer.h"
#include "flow/effect_spawner.h"
#include "flow/move_build_rules.h"
#include "flow/supporter.h"
#include "flow/timer.h"
#include "match/game_controller.h"

namespace {

eng::Vec2 GridPos(int x, int y) { return {static_cast<float>(x), static_cast<float>(y)}; }

JewelObj* StarPiece(eng::Engine& engine) {
  return GameController::action(engine).JewelStar.get();
}

void LogNoMovePossible(eng::Engine& engine) {
  engine.log().Line("this board cannot hold a move: it is played without one");
}

// The move rule, or "a move" when the scene has no move finder to ask.
bool MoveExists(eng::Engine& engine) {
  // Here a true answer from isNoMoreMove() counts as a move being there, whatever the name
  // suggests: both dealing loops stop on it.
  Supporter* sp = Supporter::sp.find(engine);
  return !sp || sp->isNoMoreMove();
}

void MarkDealExhausted(eng::Engine& engine, bool exhausted) {
  Supporter::sp(engine).isDealExhausted = exhausted;
}

}  // namespace

void JewelSpawner::Awake() {
  spawn.Register(engine(), this);
  const Board& board = Board::Of(engine());
  JewelGrib.Bind(board);
  JewelGribScript.Bind(board);
}

// Mode 1 and mode 10 are the level modes of their worlds and give 6; mode 0 uses the primary world
// without being its level mode, so it gives 7.
int JewelSpawner::ColourCount() const { return PLayerInfo::IsLevelGame(engine()) ? 6 : 7; }

int JewelSpawner::StartRow(int x) const { return rules::DealStartRow(Board::Of(engine()).Live(), x); }

JewelObj* JewelSpawner::At(int x, int y) const { return Board::Of(engine()).Jewel(x, y); }

// The slot comes from the JewelObj itself, so callers write JewelPosition before they call this.
void JewelSpawner::Register([[maybe_unused]] eng::Entity* entity, JewelObj* obj) {
  assert(entity && obj && "JewelSpawner::Register needs a jewel entity and its JewelObj");
  const int x = obj->X(), y = obj->Y();
  assert(OnBoard(x, y) && "JewelSpawner::Register: the jewel's JewelPosition is off the board");
  assert(&obj->entity() == entity && "JewelSpawner::Register: the JewelObj is not the entity's");
  // Asserts vanish in a build with NDEBUG; this check still keeps an off-board jewel away from
  // Place.
  if (!OnBoard(x, y)) return;
  Board::Of(engine()).Place(*obj);
}

void JewelSpawner::Unregister(int x, int y) { Board::Of(engine()).Remove(x, y); }

// Leaves the jewels as Instantiate made them, with their pictures at zero scale: unlike Respawn,
// it does not call EnableAllJewel.
void JewelSpawner::JewelMapCreate(const Grid<int>& Map) {
  // Whatever an earlier deal left would otherwise linger unregistered.
  Board& board = Board::Of(engine());
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (eng::Entity* e = board.JewelEntity(x, y).get()) engine().Destroy(e);
  bool found = false;
  for (int round = 1;; ++round) {
    board.ClearJewels();
    Deal(Map);
    found = MoveExists(engine());
    if (found) break;
    // Tested before RemakeGrib, so the jewels of round 50 are still standing when BuildMove
    // recolours them. Rounds 1 to 49 are thrown away when they hold no move.
    if (round >= kMaxDealRounds) {
      found = BuildMove();
      break;
    }
    RemakeGrib();
  }
  MarkDealExhausted(engine(), !found);
  isDealt = true;
}

// Works on a copy of the board values with the codes overwritten from map, so the caller's map
// sets the outline and the board's own codes are not touched.
void JewelSpawner::Deal(const Grid<int>& map) {
  ValueBoard values = Board::Of(engine()).Values();
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) values.slot[x][y].code = map[x][y];
  // All colours are drawn first; making the entities draws nothing.
  for (const rules::Dealt& d : rules::Deal(values, ColourCount(), random())) Instantiate(d.at.x, d.at.y, d.type);
}

void JewelSpawner::EnableAllJewel() {
  // Null when there is no star piece, and then no jewel is skipped below.
  JewelObj* star = StarPiece(engine());
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (JewelObj* j = At(x, y); j && j != star) j->JewelEnable();
}

namespace {

eng::Entity* PictureOf(eng::Entity& jewel) { return jewel.child(0); }

void SetPicture(eng::Entity& jewel, const std::vector<eng::Picture>& sprites, int type) {
  assert(type >= 0 && type < static_cast<int>(sprites.size()) && "JewelSpawner: JewelSprite lacks this jewel type");
  // With asserts off, a type without a sprite keeps the picture the template came with.
  if (type < 0 || type >= static_cast<int>(sprites.size())) return;
  if (eng::Entity* pic = PictureOf(jewel))
    if (auto* sr = pic->Get<eng::SpriteRenderer>()) sr->picture = sprites[static_cast<size_t>(type)];
}

JewelObj* JewelOf(eng::Entity& e) {
  JewelObj* obj = e.Get<JewelObj>();
  assert(obj && "JewelSpawner: a jewel template needs a JewelObj");
  return obj;
}

}  // namespace

eng::Entity* JewelSpawner::RJewelInstantiate(int x, int y) { return Instantiate(x, y, -1); }

eng::Entity* JewelSpawner::Instantiate(int x, int y, int type) {
  assert(JewelObject && "JewelSpawner: the scene must set JewelObject");
  eng::Entity* e = engine().Clone(*JewelObject, JewelParent.get());
  e->localPosition = {static_cast<float>(x), static_cast<float>(y), 0};
  if (eng::Entity* pic = PictureOf(*e)) pic->localScale = {0, 0, 1};  // shown by "Enable"
  JewelObj* obj = JewelOf(*e);
  ObjTmp = e;
  JewelScript = obj;
  obj->jewel.JewelPosition = GridPos(x, y);
  Register(e, obj);
  // A dealt jewel arrives with its colour, 0 or above, and draws nothing here; only a negative
  // type asks for a draw for this one cell.
  const int c = type >= 0 ? type : randomjewel(x, y);
  SetPicture(*e, JewelSprite, c);
  obj->jewel.JewelType = c;
  return e;
}

int JewelSpawner::randomjewel(int x, int y) {
  return rules::DealColour(Board::Of(engine()).Live(), x, y, ColourCount(), random());
}

void JewelSpawner::RemakeGrib() {
  JewelObj* star = StarPiece(engine());
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      JewelObj* j = At(x, y);
      // The star piece outlives a reshuffle: it keeps both its entity and its slot.
      if (!j || j == star) continue;
      engine().Destroy(&j->entity());
      // Destroying the entity is only half the work; the slot is emptied too, so that the next
      // deal finds it free.
      Unregister(x, y);
    }
}

// Clears, deals and checks the whole board before its single wait, so the pause passes over a
// finished board.
eng::Task JewelSpawner::Respawn() {
  const GribManager& grid = GribManager::cell(engine());
  bool found = false;
  for (int round = 1;; ++round) {
    RemakeGrib();
    Deal(grid.Map);
    found = MoveExists(engine());
    if (found) break;
    if (round >= kMaxDealRounds) {
      found = BuildMove();
      break;
    }
  }
  MarkDealExhausted(engine(), !found);
  EnableAllJewel();
  co_await eng::WaitSeconds(0.75);
  // Fetched after the wait, so no reference to the timer is held across the suspension.
  const Timer& t = Timer::timer(engine());
  // Only a running game gets its touches back; pause and end screens keep the blocker.
  GameController::action(engine()).ReleaseBoard();
  // A board that cannot hold a move keeps telling the player so, but no
  // longer that it is shuffled.
  if (eng::Entity* notice = t.Nomove.get()) notice->SetActive(!found);
  if (eng::Entity* caption = t.Shuffling.get()) caption->SetActive(false);
}

bool JewelSpawner::BuildMove() {
  ValueBoard values = Board::Of(engine()).Values();
  const std::optional<std::vector<rules::Dealt>> recolours = rules::BuildMove(values, ColourCount(), random());
  // No value means that no recolouring gives a move, which differs from an empty list: that would
  // go on to the check at the end.
  if (!recolours) {
    LogNoMovePossible(engine());
    return false;
  }
  // Recolours in place: entity, position and power stay, and only the picture and JewelType
  // change, which must agree.
  for (const rules::Dealt& d : *recolours)
    if (JewelObj* j = At(d.at.x, d.at.y)) {
      SetPicture(j->entity(), JewelSprite, d.type);
      j->jewel.JewelType = d.type;
    }
  // Asks the same rule as the dealing rounds, so the caller's result means the same on either
  // path.
  return MoveExists(engine());
}

eng::Entity* JewelSpawner::JewelInstantiate(int x, int y) {
  assert(JewelObject && "JewelSpawner: the scene must set JewelObject");
  eng::Entity* e = engine().Clone(*JewelObject, JewelParent.get());
  // Added to the template's own position, not set: with a template resting at y 9, a jewel for row
  // 3 starts at y 12 while its JewelPosition already says 3.
  e->localPosition = e->localPosition + eng::Vec3(static_cast<float>(x), static_cast<float>(y), 0);
  JewelObj* obj = JewelOf(*e);
  ObjTmp = e;
  JewelScript = obj;
  obj->jewel.JewelPosition = GridPos(x, y);
  Register(e, obj);
  // Drawn without a look at the neighbours, unlike randomjewel, so the new jewel may complete a
  // line.
  const int c = random().Range(0, ColourCount());
  SetPicture(*e, JewelSprite, c);
  obj->jewel.JewelType = c;
  return e;
}

eng::Entity* JewelSpawner::SpawnJewelPower(int type, int power, eng::Vec3 pos) {
  // The cast drops fractions, so 2.9 lands in column 2; pos should hold whole board coordinates.
  const int x = static_cast<int>(pos.x), y = static_cast<int>(pos.y);
  assert(OnBoard(x, y) && "JewelSpawner::SpawnJewelPower: the position is off the board");
  if (!OnBoard(x, y)) return nullptr;
  // The old jewel's entity goes first; Register below then gives its slot to the new one.
  if (eng::Entity* old = Board::Of(engine()).JewelEntity(x, y).get()) engine().Destroy(old);
  const eng::EntityRef& templ = type == kMagicType ? JewelColor : JewelObject;
  assert(templ && "JewelSpawner: the scene must set JewelObject and JewelColor");
  eng::Entity* e = engine().Clone(*templ, JewelParent.get());
  // Shown at full size at once, with no need for JewelEnable, which dealt jewels wait for.
  if (eng::Entity* pic = PictureOf(*e)) {
    pic->SetActive(true);
    pic->localScale = {1, 1, 1};
    if (auto* sr = pic->Get<eng::SpriteRenderer>()) sr->enabled = true;
  }
  e->localPosition = {static_cast<float>(x), static_cast<float>(y), pos.z};
  JewelObj* obj = JewelOf(*e);
  ObjTmp = e;
  JewelScript = obj;
  obj->jewel.JewelPosition = GridPos(x, y);
  Register(e, obj);
  // The magic type is 8 while its picture is entry 7 of JewelSprite, so the type cannot serve as
  // an index; the clone keeps its template's picture.
  if (type != kMagicType) SetPicture(*e, JewelSprite, type);
  obj->jewel.JewelType = type;
  obj->jewel.JewelPower = power;
  // Untouchable until the special-jewel task has drawn the line together.
  if (auto* collider = e->Get<eng::BoxCollider2D>()) collider->enabled = false;
  if (power == BOOM)
    if (eng::Entity* pic = PictureOf(*e)) EffectSpawner::effect(engine()).Enchant(pic);
  return e;
}

void JewelSpawner::Describe(eng::FieldVisitor& out) const {
  auto type = [this](int x, int y) {
    const JewelObj* j = At(x, y);
    return j ? j->jewel.JewelType : -1;
  };
  // An empty slot and a jewel without power both read 0 here; the -1 in the type grid tells them
  // apart.
  auto power = [this](int x, int y) {
    const JewelObj* j = At(x, y);
    return j ? j->jewel.JewelPower : 0;
  };
  out.GridInt("JewelType", kColumns, kRows, type);
  out.GridInt("JewelPower", kColumns, kRows, power);
  out.Field("isDealt", isDealt);
}
