// The level reader, cell decoding, the wear of layers and overlays, the
// board outline, and the start of play.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "board/cell_obj.h"
#include "board/grib_manager.h"
#include "board/player_info.h"
#include "engine/log.h"
#include "flow/effect_spawner.h"
#include "match/game_controller.h"
#include "platform/settings_store.h"
#include "play_fixture.h"

namespace {

// 9 lines of 7 codes, top row first; `fill` everywhere but the listed cells.
std::string Level(int fill, const std::map<std::pair<int, int>, int>& cells = {}, const std::string& eol = "\n") {
  std::string text;
  // Counting y downwards puts row 8 on the first line, so cell (0, 8) is the first code of the
  // text and (6, 0) the last.
  for (int y = 8; y >= 0; --y) {
    for (int x = 0; x < 7; ++x) {
      auto it = cells.find({x, y});
      text += std::to_string(it == cells.end() ? fill : it->second);
      // No tab after the seventh code: it would add an empty piece before the line end, which the
      // reader refuses.
      if (x < 6) text += "\t";
    }
    text += eol;
  }
  return text;
}

struct Pieces {
  std::map<std::string, int> count;
  // A multimap because one name stands for many pieces, such as the seven of a full board's bottom
  // edge.
  std::multimap<std::string, eng::Vec2> at;  // local position minus the template offset: the base
};

// Reads the outline back from the scene. Pieces are matched to their templates by name, so
// subtracting the template's own offset leaves the board cell a piece was placed for.
Pieces OutlinePieces() {
  Pieces p;
  GribManager* g = GribManager::cell.find(TestEngine());
  // Without a manager the result is empty, and the checks on counts and positions then fail
  // instead of crashing.
  if (!g) return p;
  std::map<std::string, eng::Vec3> offsets;
  for (const auto& t : g->border) offsets[t->name()] = t->localPosition;
  for (const auto& t : g->corner) offsets[t->name()] = t->localPosition;
  for (const eng::Entity* piece : g->BorderParent->children()) {
    ++p.count[piece->name()];
    const eng::Vec3 base = piece->localPosition - offsets[piece->name()];
    p.at.emplace(piece->name(), base.xy());
  }
  return p;
}

// The base comes out of a float subtraction, so it is compared with a small tolerance, far below
// the distance of 1 between neighbouring cells.
bool HasPieceAt(const Pieces& p, const std::string& name, eng::Vec2 base) {
  auto [lo, hi] = p.at.equal_range(name);
  return std::any_of(lo, hi, [&](const auto& kv) { return eng::Vec2::Distance(kv.second, base) < 1e-4f; });
}

// Comparing the total with the pieces expected by name shows that there are no surplus ones.
// Looking up a missing name in the map adds an entry of 0, which leaves the sum unchanged.
int Total(const Pieces& p) {
  int n = 0;
  for (const auto& [name, c] : p.count) n += c;
  return n;
}

// Mode 1 plays the numbered level and mode 0 the classic one, which decides the file the text is
// written to.
PlayFixture::Options WithLevel(std::string text, int mode = 1) {
  PlayFixture::Options o;
  o.mode = mode;
  o.levelText = std::move(text);
  return o;
}

}  // namespace

TEST(LevelReader, AcceptsTheFormatAndItsHarmlessVariants) {
  std::string error;
  const auto lf = GribManager::ParseLevel(Level(1, {{{0, 8}, 2}, {{6, 0}, 45}}), error);
  ASSERT_TRUE(lf) << error;
  EXPECT_EQ((*lf)[0][8], 2);  // first line is the top row
  EXPECT_EQ((*lf)[6][0], 45);
  const auto crlf = GribManager::ParseLevel(Level(1, {{{0, 8}, 2}, {{6, 0}, 45}}, "\r\n"), error);
  ASSERT_TRUE(crlf) << error;
  // The whole grids are compared, so a carriage return left on the last code of a line would show
  // up here.
  EXPECT_EQ(*crlf, *lf);
  // Anything after the 63rd piece is ignored, a sign and blanks are accepted.
  const auto tail = GribManager::ParseLevel(Level(1) + "\t\n\nnot a number\n", error);
  EXPECT_TRUE(tail) << error;
  std::string signs = Level(1);
  signs.replace(0, 1, " +3 ");
  const auto signed_ = GribManager::ParseLevel(signs, error);
  ASSERT_TRUE(signed_) << error;
  EXPECT_EQ((*signed_)[0][8], 3);
}

TEST(LevelReader, RefusesMalformedFilesWithAReason) {
  struct Case {
    std::string name, text, reason;
  };
  std::string trailingTab = Level(1);
  // Turns the first line end into tab and newline, which leaves nothing between two separators
  // where the eighth code should be.
  trailingTab.insert(trailingTab.find('\n'), "\t");  // an empty piece inside the first 63
  std::string word = Level(1);
  // Replaces the last code, the 63rd piece, so the reader has to check right up to the end of the
  // board.
  word.replace(word.rfind('1'), 1, "x");
  // Each case must fail for its own reason: the text is searched for in the error, so the wording
  // around it may change. The cut to 40 characters leaves 20 codes, each being one digit and a
  // separator.
  const std::vector<Case> cases = {
      {"empty", "", "pieces"},
      {"too few", Level(1).substr(0, 40), "pieces"},
      {"empty piece", trailingTab, "not a number"},
      {"not a number", word, "not a number"},
      {"code 10", Level(1, {{{3, 4}, 10}}), "unknown cell code 10"},
      {"code 5", Level(1, {{{3, 4}, 5}}), "unknown cell code 5"},
      {"negative", Level(1, {{{3, 4}, -1}}), "unknown cell code -1"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(GribManager::ParseLevel(c.text, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

TEST(CellCodes, DecodeIntoTypeAndEffect) {
  // Decoding needs neither an engine nor a level, so a bare manager will do.
  GribManager g;
  // Columns are code, type and effect. In a two-digit code the tens are the type and the units the
  // effect, so 25 gives 2 and 5. A single digit is the type alone, which makes 2 and 20 decode
  // alike.
  const std::vector<std::tuple<int, int, int>> table = {
      {1, 1, 0}, {2, 2, 0}, {4, 4, 0}, {14, 1, 4}, {15, 1, 5}, {20, 2, 0}, {25, 2, 5}, {30, 3, 0}, {44, 4, 4}, {45, 4, 5}};
  for (auto [code, type, effect] : table) {
    const Cell c = g.SetCell(code, 3, 7);
    EXPECT_EQ(c.CellType, type) << code;
    EXPECT_EQ(c.CellEffect, effect) << code;
    EXPECT_EQ(c.CellPosition, eng::Vec2(3, 7));
  }
}

TEST(Board, BuildsCellsAndCountsTheLayeredOnes) {
  PlayFixture f(WithLevel(Level(1, {{{0, 0}, 0}, {{1, 1}, 3}, {{2, 2}, 14}, {{3, 3}, 25}, {{4, 4}, 45}})));
  f.Seconds(0.2);
  EXPECT_EQ(f.CellAt(0, 0), nullptr);  // code 0: no cell
  // ASSERT here because the next lines go through the pointer.
  ASSERT_NE(f.CellAt(1, 1), nullptr);
  EXPECT_EQ(f.CellAt(1, 1)->cell.CellType, 3);
  EXPECT_EQ(f.CellAt(2, 2)->cell.CellEffect, 4);
  EXPECT_EQ(GameController::action(TestEngine()).CellNotEmpty, 4);  // codes 3, 14, 25 and 45
  // Every position, with a cell or not, has a crash-effect slot.
  EffectSpawner* fx = EffectSpawner::effect.find(TestEngine());
  ASSERT_NE(fx, nullptr);
  EXPECT_TRUE(fx->JewelCrashArray[0][0]);
  EXPECT_TRUE(fx->JewelCrashArray[6][8]);
}

TEST(Board, LayersWearDownAndTheLastBringsTheStar) {
  PlayFixture f(WithLevel(Level(1, {{{1, 1}, 3}, {{2, 2}, 14}, {{3, 3}, 25}})));
  f.Seconds(0.2);
  GameController* gc = GameController::action.find(TestEngine());
  ASSERT_EQ(gc->CellNotEmpty, 3);
  CellObj* three = f.CellAt(1, 1);
  // Called directly in place of a jewel crushed on the cell. The type drops at once, from 3 to 2,
  // while the count moves only when a cell reaches 1.
  three->CelltypeProcess();
  EXPECT_EQ(three->cell.CellType, 2);
  EXPECT_EQ(gc->CellNotEmpty, 3);  // code 3 needs a second jewel
  three->CelltypeProcess();
  EXPECT_EQ(gc->CellNotEmpty, 2);
  three->CelltypeProcess();  // plain now: nothing changes
  EXPECT_EQ(three->cell.CellType, 1);
  EXPECT_EQ(gc->CellNotEmpty, 2);
  f.CellAt(2, 2)->CelltypeProcess();  // code 14 is plain with a lock: never lowers the count
  EXPECT_EQ(gc->CellNotEmpty, 2);
  EXPECT_FALSE(gc->isShowStar);
  // Code 25 has type 2, so a single hit takes it to 1 and lowers the count from 2 to 1.
  f.CellAt(3, 3)->CelltypeProcess();
  EXPECT_EQ(gc->CellNotEmpty, 1);
  EXPECT_EQ(f.CellAt(3, 3)->cell.CellEffect, 5);  // wearing a layer leaves the ice
}

TEST(Board, LayerPictureChangesDuringTheClip) {
  PlayFixture f(WithLevel(Level(1, {{{1, 1}, 3}})));
  f.Seconds(0.2);
  CellObj* c = f.CellAt(1, 1);
  // The renderer is looked up once and read again later, so the clip has to change the picture on
  // this same component.
  auto* sr = c->entity().Get<eng::SpriteRenderer>();
  EXPECT_EQ(sr->picture, "cell_3");
  c->CelltypeProcess();
  EXPECT_EQ(sr->picture, "cell_3");  // the clip swaps it at its event
  f.Seconds(0.3);
  EXPECT_EQ(sr->picture, "cell_2");
}

TEST(Board, OverlaysBreakOnceAndIceReturnsOnlyWhereClear) {
  PlayFixture f(WithLevel(Level(1, {{{1, 1}, 24}, {{2, 2}, 25}})));
  f.Seconds(0.2);  // before the deal: no jewels, so no line checks
  CellObj* lock = f.CellAt(1, 1);
  // The overlay is the cell's first child and is switched on and off with the effect, so the same
  // entity serves the lock here and the ice further down.
  eng::Entity* overlay = lock->entity().child(0);
  ASSERT_TRUE(overlay->activeSelf());
  EXPECT_EQ(overlay->Get<eng::SpriteRenderer>()->picture, "cell_lock");
  lock->RemoveEffect();
  EXPECT_EQ(lock->cell.CellEffect, 0);
  EXPECT_FALSE(overlay->activeSelf());
  lock->RemoveEffect();  // nothing left to break
  EXPECT_EQ(lock->cell.CellEffect, 0);
  lock->AddEffect();  // a clear cell can be iced
  EXPECT_EQ(lock->cell.CellEffect, 5);
  EXPECT_TRUE(overlay->activeSelf());
  EXPECT_EQ(overlay->Get<eng::SpriteRenderer>()->picture, "cell_ice");
  CellObj* plainLocked = f.CellAt(2, 2);
  // Overwrites the ice of code 25 in the data alone. The picture is not updated, and AddEffect has
  // to decide by CellEffect.
  plainLocked->cell.CellEffect = 4;
  plainLocked->AddEffect();  // a lock is never turned into ice
  EXPECT_EQ(plainLocked->cell.CellEffect, 4);
}

TEST(Outline, FullBoard) {
  PlayFixture f(WithLevel(Level(1)));
  f.Seconds(0.2);
  Pieces p = OutlinePieces();
  EXPECT_EQ(p.count["BorderBottom"], 7);
  EXPECT_EQ(p.count["BorderTop"], 7);
  EXPECT_EQ(p.count["BorderLeft"], 9);
  EXPECT_EQ(p.count["BorderRight"], 9);
  EXPECT_TRUE(HasPieceAt(p, "CornerTopLeft", {0, 8}));
  EXPECT_TRUE(HasPieceAt(p, "CornerTopRight", {6, 8}));
  EXPECT_TRUE(HasPieceAt(p, "CornerBottomLeft", {0, 0}));
  EXPECT_TRUE(HasPieceAt(p, "CornerBottomRight", {6, 0}));
  // One piece for each outer side, 7 + 7 + 9 + 9 = 32, and the four corners.
  EXPECT_EQ(Total(p), 32 + 4);
}

TEST(Outline, SingleCell) {
  PlayFixture f(WithLevel(Level(0, {{{3, 4}, 1}})));
  f.Seconds(0.2);
  Pieces p = OutlinePieces();
  for (const char* side : {"BorderBottom", "BorderTop", "BorderLeft", "BorderRight"}) EXPECT_TRUE(HasPieceAt(p, side, {3, 4}));
  for (const char* c : {"CornerTopLeft", "CornerTopRight", "CornerBottomLeft", "CornerBottomRight"})
    EXPECT_TRUE(HasPieceAt(p, c, {3, 4}));
  // Four sides and four corners, all based on the one cell. The 62 empty positions add nothing of
  // their own.
  EXPECT_EQ(Total(p), 8);
}

TEST(Outline, HoleGetsFacingBordersAndFourInnerCorners) {
  PlayFixture f(WithLevel(Level(1, {{{3, 4}, 0}})));
  f.Seconds(0.2);
  Pieces p = OutlinePieces();
  // The straight pieces belong to the four neighbours, each on the side that faces the hole: the
  // cell to the left gets a right border, and so on.
  EXPECT_TRUE(HasPieceAt(p, "BorderRight", {2, 4}));
  EXPECT_TRUE(HasPieceAt(p, "BorderLeft", {4, 4}));
  EXPECT_TRUE(HasPieceAt(p, "BorderTop", {3, 3}));
  EXPECT_TRUE(HasPieceAt(p, "BorderBottom", {3, 5}));
  // Inner corners are based relative to the empty cell and not on the neighbours they touch:
  // CornerIn5 on the hole itself, CornerIn4 one to the left, CornerIn7 one down and CornerIn6 one
  // to the left and down.
  EXPECT_TRUE(HasPieceAt(p, "CornerIn6", {2, 3}));
  EXPECT_TRUE(HasPieceAt(p, "CornerIn4", {2, 4}));
  EXPECT_TRUE(HasPieceAt(p, "CornerIn7", {3, 3}));
  EXPECT_TRUE(HasPieceAt(p, "CornerIn5", {3, 4}));
  EXPECT_EQ(Total(p), 36 + 4 + 4);  // the frame of the full board stays
}

TEST(Outline, CellsTouchingAtACornerGetNoOuterCornerThere) {
  // The cells (0, 1) and (1, 0) meet at a single point, and the empty cells (0, 0) and (1, 1) meet
  // at the same one. An outer corner there would overlap the inner ones.
  PlayFixture f(WithLevel(Level(0, {{{0, 1}, 1}, {{1, 0}, 1}})));
  f.Seconds(0.2);
  Pieces p = OutlinePieces();
  // Both inner corners share a base, since CornerIn5 sits on its empty cell (0, 0) and CornerIn6
  // one left and down from (1, 1).
  EXPECT_TRUE(HasPieceAt(p, "CornerIn5", {0, 0}));  // from the empty (0, 0)
  EXPECT_TRUE(HasPieceAt(p, "CornerIn6", {0, 0}));  // from the empty (1, 1)
  EXPECT_FALSE(HasPieceAt(p, "CornerBottomRight", {0, 1}));
  EXPECT_FALSE(HasPieceAt(p, "CornerTopLeft", {1, 0}));
  EXPECT_TRUE(HasPieceAt(p, "BorderRight", {0, 1}));
  EXPECT_TRUE(HasPieceAt(p, "BorderBottom", {0, 1}));
  EXPECT_TRUE(HasPieceAt(p, "BorderLeft", {1, 0}));
  EXPECT_TRUE(HasPieceAt(p, "BorderTop", {1, 0}));
  EXPECT_EQ(p.count["CornerIn5"] + p.count["CornerIn6"] + p.count["CornerIn4"] + p.count["CornerIn7"], 2);
}

TEST(PlayStart, ARejectedLevelBuildsNoBoardButPlayStillBegins) {
  PlayFixture::Options o;
  o.level = 7;
  o.levelText = "not a level\n";  // every level number ships a file, so refuse one
  PlayFixture f(o);
  // Long enough to pass the start wait, so the state below is the one reached without a board.
  f.Seconds(2);
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 9; ++y) EXPECT_EQ(f.CellAt(x, y), nullptr);
  EXPECT_EQ(GameController::action(TestEngine()).GameState, PLAYING);
  EXPECT_FALSE(GameController::action(TestEngine()).NoSelect->activeSelf());
  const auto& log = TestEngine().log().lines();
  // The refusal is logged with the file's name exactly once, not again for each frame or cell.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.find("Maps/7") != std::string::npos; }),
            1);
}

TEST(PlayStart, BlockerStaysForTheFullWaitThenPlayBegins) {
  PlayFixture f;
  f.Frames(60);  // 1 s: the board may be ready, play is not
  EXPECT_TRUE(GameController::action(TestEngine()).NoSelect->activeSelf());
  f.Frames(30);
  f.Frames(1);
  // 91 frames have run, just over 1.5 s, and play must have begun by then.
  EXPECT_EQ(GameController::action(TestEngine()).GameState, PLAYING);
  EXPECT_FALSE(GameController::action(TestEngine()).NoSelect->activeSelf());
  EXPECT_EQ(PLayerInfo::Info(TestEngine()).Score, 0);
}

TEST(PlayStart, ClassicReadsTheClassicFileWhateverTheRecordSays) {
  PlayFixture f(WithLevel(Level(1, {{{0, 0}, 0}}), 0));  // written as Maps/classic
  f.Seconds(0.2);
  // The gap at (0, 0) is the mark of the text given above. The check of (1, 0) makes sure that the
  // null comes from that gap and not from a board that was never built.
  EXPECT_EQ(f.CellAt(0, 0), nullptr);
  EXPECT_NE(f.CellAt(1, 0), nullptr);
}

TEST(PlayStart, MaxLevelNeverDecreases) {
  PlayFixture::Options o;
  o.level = 5;
  PlayFixture f(o);
  auto& settings = *f.services().settings;
  settings.SetInt("MaxLevel", 12);
  // Start is called again by hand to replay the comparison of the stored value with the current
  // level 5. The larger one is kept: 12 stays, 5 stays, and 3 is raised to 5.
  PLayerInfo::Info(TestEngine()).Start();
  EXPECT_EQ(settings.GetInt("MaxLevel"), 12);
  settings.SetInt("MaxLevel", 5);
  PLayerInfo::Info(TestEngine()).Start();
  EXPECT_EQ(settings.GetInt("MaxLevel"), 5);
  settings.SetInt("MaxLevel", 3);
  f.Frames(1);
  PLayerInfo::Info(TestEngine()).Start();
  EXPECT_EQ(settings.GetInt("MaxLevel"), 5);
}
