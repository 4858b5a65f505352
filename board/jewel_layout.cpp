/*
 * Turns a written board of 9 lines by 7 tokens into jewels on the dealt board. The text is parsed
 * into a token grid, the tokens are compared with the board's cells, and only when both steps pass
 * are jewels recoloured, replaced or removed through JewelSpawner. A refused text therefore
 * changes nothing on the board. JewelLayoutReady tells a caller when the deal is over and a layout
 * can be laid.
 */
#include "board/jewel_layout.h"

#include <cassert>
#include <string>
#include <string_view>
#include <vector>

#include "board/grib_manager.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/sprite_renderer.h"
#include "engine/text_parse.h"
#include "flow/effect_spawner.h"
#include "flow/supporter.h"

namespace {

// Digits '0' to '6' are accepted whatever the game, so a layout can place colour 6 in a level game
// although ColourCount is 6 there.
constexpr int kLayoutColours = 7;

using Token = JewelLayoutToken;

// `out` is written before the suffix is checked, so a refused word such as "3x" leaves colour 3 in
// it; use it only on true.
bool ParseToken(std::string_view word, Token& out) {
  if (word == ".") {
    out = {};
    return true;
  }
  if (word == "M") {
    out = {true, kMagicType, MAGIC};
    return true;
  }
  if (word.size() < 1 || word.size() > 2 || word[0] < '0' || word[0] >= '0' + kLayoutColours) return false;
  // For "3r" the type is '3' - '0' = 3 and the power becomes ROW_LIGHTING below; a bare "3" keeps
  // power 0.
  out = {true, word[0] - '0', 0};
  if (word.size() == 1) return true;
  switch (word[1]) {
    case 'b': out.power = BOOM; return true;
    case 'r': out.power = ROW_LIGHTING; return true;
    case 'c': out.power = COLLUMN_LIGHTING; return true;
    case 't': out.power = TIME; return true;
    default: return false;
  }
}

std::string Where(int line, int column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// A jewel from RJewelInstantiate has its picture at scale 0 until the "Enable" clip plays; no clip
// is played here, so the picture is shown directly.
void ShowPicture(eng::Entity& jewel) {
  eng::Entity* pic = jewel.child(0);
  if (!pic) return;
  pic->SetActive(true);
  pic->localScale = {1, 1, 1};
  if (auto* sr = pic->Get<eng::SpriteRenderer>()) sr->enabled = true;
}

void AttachMark(eng::Entity& jewel, int power) {
  EffectSpawner* fx = EffectSpawner::effect.find(jewel.engine());
  if (!fx) return;
  switch (power) {
    case BOOM:
      if (eng::Entity* pic = jewel.child(0)) fx->Enchant(pic);
      break;
    case ROW_LIGHTING:
    case COLLUMN_LIGHTING:
      fx->ThunderRow(&jewel, power);
      break;
    case TIME:
      fx->Clock(&jewel);
      break;
    default:
      break;
  }
}

// The entity is fetched through JewelGrib, so it must be destroyed before Unregister clears the
// slot.
void RemoveJewel(JewelSpawner& spawner, int x, int y) {
  if (eng::Entity* e = spawner.JewelGrib[x][y].get()) spawner.engine().Destroy(e);
  spawner.Unregister(x, y);
}

void Place(JewelSpawner& spawner, int x, int y, const Token& t) {
  if (!t.jewel) {
    RemoveJewel(spawner, x, y);
    return;
  }
  const eng::Vec3 pos{static_cast<float>(x), static_cast<float>(y), 0};
  if (t.type == kMagicType) {
    eng::Entity* e = spawner.SpawnJewelPower(kMagicType, MAGIC, pos);
    if (!e) return;
    // SpawnJewelPower leaves the collider off for a task that is not started here, so it has to be
    // switched on again.
    if (auto* collider = e->Get<eng::BoxCollider2D>()) collider->enabled = true;
    return;
  }
  JewelObj* j = spawner.At(x, y);
  // A dealt plain jewel is recoloured in place; anything carrying a mark or
  // a kind of its own (magic, star) is replaced by a fresh jewel.
  const bool reusable = j && j->jewel.JewelType != kMagicType && j->jewel.JewelType != kStarType &&
                        j->jewel.JewelPower == 0;
  if (!reusable) {
    RemoveJewel(spawner, x, y);
    eng::Entity* e = spawner.RJewelInstantiate(x, y);
    ShowPicture(*e);
    j = e->Get<JewelObj>();
  }
  assert(j && "ApplyJewelLayout: the new jewel has no JewelObj");
  j->jewel.JewelType = t.type;
  j->jewel.JewelPower = t.power;
  assert(t.type < static_cast<int>(spawner.JewelSprite.size()) && "ApplyJewelLayout: JewelSprite lacks a colour");
  if (t.type < static_cast<int>(spawner.JewelSprite.size()))
    if (eng::SpriteRenderer* sr = j->render.get()) sr->picture = spawner.JewelSprite[static_cast<size_t>(t.type)];
  AttachMark(j->entity(), t.power);
}

}  // namespace

bool ParseJewelLayout(std::string_view text, Grid<Token>& tokens, std::string& error) {
  // Blank lines (a leading or trailing line feed) do not count.
  std::vector<std::string_view> lines;
  // The loop also runs with pos equal to the size: "ab\n" gives "ab" at 0, an empty line at 3,
  // which is dropped, and then pos is 4 and it ends.
  for (size_t pos = 0; pos <= text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    if (!eng::SplitWords(line).empty()) lines.push_back(line);
    pos = end + 1;
  }
  if (lines.size() != static_cast<size_t>(kRows)) {
    error = "the layout has " + std::to_string(lines.size()) + " lines, 9 are needed";
    return false;
  }
  for (int i = 0; i < kRows; ++i) {
    const std::vector<std::string_view> words = eng::SplitWords(lines[static_cast<size_t>(i)]);
    if (words.size() != static_cast<size_t>(kColumns)) {
      // Line numbers in errors count the kept lines, so blank lines above do not add to them.
      error = "line " + std::to_string(i + 1) + " has " + std::to_string(words.size()) + " tokens, 7 are needed";
      return false;
    }
    // The text starts with the top row: i = 0 is y = 8 and i = 8 is y = 0.
    const int y = kRows - 1 - i;
    for (int x = 0; x < kColumns; ++x) {
      const std::string_view word = words[static_cast<size_t>(x)];
      if (!ParseToken(word, tokens[x][y])) {
        error = Where(i + 1, x + 1) + ": " + eng::Quoted(word) +
                " is not a jewel (a colour 0-6 with an optional b, r, c or t; M; or .)";
        return false;
      }
    }
  }
  return true;
}

bool ApplyJewelLayout(eng::Engine& engine, std::string_view text, std::string& error) {
  JewelSpawner* spawner = JewelSpawner::spawn.find(engine);
  GribManager* grid = GribManager::cell.find(engine);
  if (!spawner || !grid) {
    error = "there is no board to lay the jewels on";
    return false;
  }
  Grid<Token> tokens{};
  if (!ParseJewelLayout(text, tokens, error)) return false;
  // All tokens are checked before the first is placed, in reading order so that the earliest fault
  // is named; "." passes where there is no cell.
  for (int i = 0; i < kRows; ++i)
    for (int x = 0; x < kColumns; ++x) {
      const int y = kRows - 1 - i;
      if (tokens[x][y].jewel && !grid->GribCellObj[x][y]) {
        error = Where(i + 1, x + 1) + ": a jewel stands where the board has no cell";
        return false;
      }
    }
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (grid->GribCellObj[x][y]) Place(*spawner, x, y, tokens[x][y]);
  if (Supporter* sp = Supporter::sp.find(engine)) {
    sp->isDealExhausted = false;  // a layout is a deal of its own
    sp->isNoMoreMove();
  }
  return true;
}

bool JewelLayoutReady(eng::Engine& engine) {
  const JewelSpawner* spawner = JewelSpawner::spawn.find(engine);
  return spawner && spawner->isDealt;
}
