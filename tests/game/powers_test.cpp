// What the special jewels clear, the colour clear, bonus time, the breaking
// of overlays next to a removal, and the two bonus actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "board/cell_obj.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "board_texts.h"
#include "core/game_enums.h"
#include "core/grid.h"
#include "engine/engine.h"
#include "flow/effect_spawner.h"
#include "flow/spawn_controller.h"
#include "flow/timer.h"
#include "match/game_controller.h"
#include "play_fixture.h"

namespace {

using boardtext::Level;
using boardtext::Layout;

using Cells = std::vector<std::array<int, 2>>;

// Without a layout the jewels text stays empty and the fixture keeps the jewels as dealt.
PlayFixture::Options Opts(const std::optional<Layout>& layout, int mode = 0, std::string level = Level()) {
  PlayFixture::Options o;
  o.mode = mode;
  o.levelText = std::move(level);
  if (layout) o.jewels = layout->Text();
  return o;
}

// Looked up anew on each call, so it follows the fixture alive at that moment, even when a test
// makes several in turn.
GameController& Gc() { return GameController::action(TestEngine()); }

// Remembers which jewel object stands at each position, not its colour, so a new jewel of the same
// colour still counts as a change.
Grid<eng::Ref<JewelObj>> Snapshot(const PlayFixture& f) {
  Grid<eng::Ref<JewelObj>> out{};
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) out[x][y] = f.JewelAt(x, y);
  return out;
}

int JewelCount(const PlayFixture& f) {
  int n = 0;
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) n += f.JewelAt(x, y) ? 1 : 0;
  return n;
}

// Cells whose jewel is no longer the one of `before`.
Cells Changed(const PlayFixture& f, const Grid<eng::Ref<JewelObj>>& before) {
  // The result runs column by column, each from y = 0 up. Expected lists are compared in order and
  // must be written the same way.
  Cells out;
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (f.JewelAt(x, y) != before[x][y].get()) out.push_back({x, y});
  return out;
}

// Keeps the order of the given list, so tests can check the scan order as well as the contents.
Cells Positions(const std::vector<eng::Ref<CellObj>>& cells) {
  Cells out;
  for (const auto& c : cells)
    out.push_back({static_cast<int>(c->cell.CellPosition.x), static_cast<int>(c->cell.CellPosition.y)});
  return out;
}

int EffectCells(const PlayFixture& f) {
  int n = 0;
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (const CellObj* c = f.CellAt(x, y)) n += c->cell.CellEffect > 0 ? 1 : 0;
  return n;
}

// Take this mark just before the action under test; CountNamedSince then counts only entities with
// a higher serial.
uint64_t LastSerial(PlayFixture& f) {
  uint64_t s = 0;
  for (const auto& e : f.engine().entities()) s = std::max(s, e->serial());
  return s;
}

// Sees only entities still in the engine's list, so call it before short-lived effects can
// disappear.
int CountNamedSince(PlayFixture& f, uint64_t serial, std::string_view name) {
  int n = 0;
  for (const auto& e : f.engine().entities()) n += e->serial() > serial && e->name() == name ? 1 : 0;
  return n;
}

// ---- bomb -----------------------------------------------------------------

struct BoomCase {
  int x, y;
  // Neighbours only; the test adds one for the bomb itself.
  size_t cleared;
};

void PrintTo(const BoomCase& c, std::ostream* os) { *os << "bomb at (" << c.x << "," << c.y << ")"; }

class BoomPower : public ::testing::TestWithParam<BoomCase> {};

TEST_P(BoomPower, ClearsTheNeighboursOnTheBoard0Point2sAfterItsRemoval) {
  const BoomCase c = GetParam();
  PlayFixture f(Opts(Layout().Set(c.x, c.y, "0b")));
  f.UntilPlaying();
  const auto before = Snapshot(f);
  f.JewelAt(c.x, c.y)->Destroy();
  // At 60 steps a second 0.2 s is 12 frames. After 11 only the bomb may be gone, and the next
  // frame must fire its power.
  f.Frames(11);
  EXPECT_EQ(Changed(f, before), (Cells{{c.x, c.y}}));
  f.Frames(1);
  const Cells changed = Changed(f, before);
  EXPECT_EQ(changed.size(), c.cleared + 1);
  // Together with the size check this fixes the exact area: a bomb at (0,0) has four positions
  // within distance 1, itself included, and four must have changed.
  for (auto [x, y] : changed) {
    EXPECT_LE(std::abs(x - c.x), 1);
    EXPECT_LE(std::abs(y - c.y), 1);
  }
  EXPECT_TRUE(Gc().drop->enabled);
}

// The board is 7 by 9, so (0,0) and (6,8) are corners with 3 neighbours, (3,0) and (0,4) are edges
// with 5, and (3,4) has all 8.
INSTANTIATE_TEST_SUITE_P(Places, BoomPower,
                         ::testing::Values(BoomCase{0, 0, 3}, BoomCase{6, 8, 3}, BoomCase{3, 0, 5}, BoomCase{0, 4, 5},
                                           BoomCase{3, 4, 8}));

TEST(BoomPower, SparesTheStarAndTakesJewelsUnderOverlays) {
  // The overlays stand diagonally: the bomb's own removal breaks only the
  // four orthogonal neighbours.
  PlayFixture f(Opts(Layout().Set(3, 4, "0b"), 1, Level({{2, 3, 15}, {4, 5, 14}})));
  f.UntilPlaying();
  JewelSpawner::spawn(TestEngine()).SpawnStar({3, 5});
  // The test raises the flag itself after placing the star, as every star test here does.
  Gc().isStar = true;
  const eng::Ref<JewelObj> star = f.JewelAt(3, 5);
  f.JewelAt(3, 4)->Destroy();
  f.Frames(12);
  // The star stands directly above the bomb, inside the blast, and must still be the same object.
  EXPECT_EQ(f.JewelAt(3, 5), star.get());
  EXPECT_EQ(f.JewelAt(2, 3), nullptr) << "iced";
  EXPECT_EQ(f.JewelAt(4, 5), nullptr) << "locked";
}

// ---- row and column -------------------------------------------------------

TEST(LinePowers, RowSparesTheLockedJewelButBreaksTheLock) {
  // Row 4: the row jewel at (4,4), a lock at (2,4), the star at (6,4).
  PlayFixture f(Opts(Layout().Set(4, 4, "0r"), 1, Level({{2, 4, 14}})));
  f.UntilPlaying();
  JewelSpawner::spawn(TestEngine()).SpawnStar({6, 4});
  Gc().isStar = true;
  const eng::Ref<JewelObj> locked = f.JewelAt(2, 4);
  const eng::Ref<JewelObj> star = f.JewelAt(6, 4);
  const auto before = Snapshot(f);
  f.JewelAt(4, 4)->Destroy();
  f.Frames(11);
  // Level code 14 reads back as effect 4. The lock is two cells from the row jewel, beyond the
  // neighbours its removal breaks, so it must still hold before the power fires.
  EXPECT_EQ(f.CellAt(2, 4)->cell.CellEffect, 4);
  EXPECT_EQ(Changed(f, before), (Cells{{4, 4}}));
  f.Frames(1);
  EXPECT_EQ(f.CellAt(2, 4)->cell.CellEffect, 0);
  EXPECT_EQ(f.JewelAt(2, 4), locked.get());
  EXPECT_EQ(f.JewelAt(6, 4), star.get());
  // Row 4 without the locked jewel at x = 2 and the star at x = 6; the row jewel's own position is
  // included.
  EXPECT_EQ(Changed(f, before), (Cells{{0, 4}, {1, 4}, {3, 4}, {4, 4}, {5, 4}}));
}

TEST(LinePowers, ColumnSparesTheStarAndSkipsIcedJewels) {
  PlayFixture f(Opts(Layout().Set(3, 2, "0c"), 1, Level({{3, 7, 15}})));
  f.UntilPlaying();
  JewelSpawner::spawn(TestEngine()).SpawnStar({3, 6});
  Gc().isStar = true;
  const eng::Ref<JewelObj> star = f.JewelAt(3, 6);
  const eng::Ref<JewelObj> iced = f.JewelAt(3, 7);
  const auto before = Snapshot(f);
  f.JewelAt(3, 2)->Destroy();
  f.Frames(12);
  EXPECT_EQ(f.JewelAt(3, 6), star.get());
  EXPECT_EQ(f.JewelAt(3, 7), iced.get());
  // The ice goes but the jewel under it stays, unlike with the bomb, which takes iced jewels too.
  EXPECT_EQ(f.CellAt(3, 7)->cell.CellEffect, 0);
  // Column 3 has nine positions; 6 holds the star and 7 the iced jewel, which leaves seven. The
  // star does not stop the power, since position 8 beyond it is cleared.
  EXPECT_EQ(Changed(f, before), (Cells{{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 8}}));
}

TEST(LinePowers, MagicJewelInTheRowGoesWithoutAColourClear) {
  Layout layout;
  layout.Set(0, 4, "0r").Set(3, 4, "M");
  PlayFixture f(Opts(layout));
  f.UntilPlaying();
  const int before = JewelCount(f);
  f.JewelAt(0, 4)->Destroy();
  f.Frames(30);  // the magic jewel's own removal has run its power step
  // Exactly one row of seven is lost. A colour clear set off by the magic jewel would lower the
  // count further.
  EXPECT_EQ(JewelCount(f), before - kColumns);
}

// ---- colour clear ---------------------------------------------------------

TEST(ColourClear, TakesIcedAndSpecialJewelsAndTheirPowersChain) {
  // Swapping the magic jewel with a 1 clears every 1: one on ice, one bomb.
  // The bomb at (6,6) fires 0.2 s later and hits the row jewel at (5,5),
  // which fires another 0.2 s later.
  Layout layout;
  layout.Set(3, 4, "M").Set(4, 4, "1").Set(0, 0, "1").Set(6, 6, "1b").Set(5, 5, "0r");
  PlayFixture f(Opts(layout, 0, Level({{0, 0, 15}})));
  f.UntilPlaying();
  // Each witness is reached by one link only: (0,5) is in the row jewel's row but far from the
  // bomb, while (5,7) touches the bomb at (6,6) but is outside row 5.
  const eng::Ref<JewelObj> rowFar = f.JewelAt(0, 5);
  const eng::Ref<JewelObj> bombNeighbour = f.JewelAt(5, 7);
  // Hands the swapped pair straight to the rule check, with no pointer input. The clear must
  // happen inside this call, as the checks below run before any frame.
  Gc().RuleChecker(&f.JewelAt(3, 4)->entity(), &f.JewelAt(4, 4)->entity());

  for (auto [x, y] : {std::array{0, 0}, std::array{6, 6}, std::array{3, 4}, std::array{4, 4}})
    EXPECT_EQ(f.JewelAt(x, y), nullptr) << x << "," << y;
  // Sweeps the whole board, so a 1 left anywhere fails, not just one at a position laid above.
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (const JewelObj* j = f.JewelAt(x, y)) {
        EXPECT_NE(j->jewel.JewelType, 1) << x << "," << y;
      }
  EXPECT_TRUE(Gc().NoSelect->activeSelf());

  f.Frames(11);
  EXPECT_TRUE(Gc().NoSelect->activeSelf());
  EXPECT_EQ(f.JewelAt(5, 7), bombNeighbour.get());
  f.Frames(1);
  EXPECT_FALSE(Gc().NoSelect->activeSelf()) << "the blocker is held for 0.2 s";
  EXPECT_EQ(f.JewelAt(5, 7), nullptr) << "first link: the bomb";
  // The row jewel at (5,5) is the bomb's diagonal neighbour, so it goes with this link and its own
  // 12 frames start here.
  EXPECT_EQ(f.JewelAt(5, 5), nullptr);
  EXPECT_EQ(f.JewelAt(0, 5), rowFar.get());
  // Frame 23 since the swap: the second link is due at frame 24, or 0.4 s.
  f.Frames(11);
  EXPECT_EQ(f.JewelAt(0, 5), rowFar.get());
  f.Frames(1);
  EXPECT_EQ(f.JewelAt(0, 5), nullptr) << "second link: the row jewel";
}

TEST(ColourClear, DrawsOneBeamPerJewelInTheWorldsStyle) {
  struct Case {
    int mode;
    const char* effect;
    const char* other;
  };
  // Modes 0 and 1 share one effect and mode 10 uses the other. Each case also demands none of the
  // opposite effect, and each pass builds its own fixture.
  for (const Case c : {Case{0, "Beam", "Projectile"}, Case{1, "Beam", "Projectile"}, Case{10, "Projectile", "Beam"}}) {
    SCOPED_TRACE(c.mode);
    Layout layout;
    layout.Set(2, 2, "1").Set(5, 7, "1").Set(0, 8, "1");
    PlayFixture f(Opts(layout, c.mode));
    f.UntilPlaying();
    const uint64_t serial = LastSerial(f);
    // No frame runs between this call and the counts, so the effects are counted as soon as they
    // are made.
    Gc().PDestroyType(1, f.JewelAt(2, 2)->entity().position());
    EXPECT_EQ(CountNamedSince(f, serial, c.effect), 3);
    EXPECT_EQ(CountNamedSince(f, serial, c.other), 0);
    // One for the whole clear, however many jewels it takes.
    EXPECT_EQ(CountNamedSince(f, serial, "Blur"), 1);
    EXPECT_EQ(f.JewelAt(5, 7), nullptr);
  }
}

// ---- bonus time -----------------------------------------------------------

struct TimeCase {
  float start;
  float afterCall;  // the first step lands in the frame the power fires
  // Zero means the task already ends inside the call, as when starting from 269.5.
  int framesToEnd;  // frames until the task has ended
  float end;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << "from " << c.start; }

class BonusTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(BonusTime, AddsOneSecondPerFrameUpToTheCap) {
  const TimeCase c = GetParam();
  PlayFixture f(Opts(Layout(), 1));
  f.UntilPlaying();
  // A running clock would change GameTime as well and blur the exact sums checked below.
  Timer::timer(TestEngine()).update->enabled = false;  // the clock stands still
  Timer::timer(TestEngine()).GameTime = c.start;
  auto& sched = f.engine().scheduler();
  // The controller may own other tasks, so the test compares against this count rather than zero.
  const size_t tasks = sched.CountFor(&Gc());

  Gc().PBonusTime();
  EXPECT_FLOAT_EQ(Timer::timer(TestEngine()).GameTime, c.afterCall);
  if (c.framesToEnd > 0) {
    // Stops one frame short to show the task is still alive, then takes the last frame, so an
    // early end fails as well as a late one.
    f.Frames(c.framesToEnd - 1);
    EXPECT_EQ(sched.CountFor(&Gc()), tasks + 1) << "still adding";
    f.Frames(1);
  }
  EXPECT_EQ(sched.CountFor(&Gc()), tasks);
  EXPECT_FLOAT_EQ(Timer::timer(TestEngine()).GameTime, c.end);
  // Extra frames prove that nothing goes on adding after the end.
  f.Frames(5);
  EXPECT_FLOAT_EQ(Timer::timer(TestEngine()).GameTime, c.end);
}

// From 200 the call gives 201 and the frames after it add 21 more, to 222, with the task ending at
// frame 22. From 260 the cap of 270 is met after 9 frames. From 269.5 a full second would give
// 270.5, so the cap cuts it to 270.
INSTANTIATE_TEST_SUITE_P(Starts, BonusTime,
                         ::testing::Values(TimeCase{200, 201, 22, 222}, TimeCase{260, 261, 9, 270},
                                           TimeCase{269.5f, 270, 0, 270}, TimeCase{0, 1, 22, 22}));

TEST(BonusTime, TimeJewelFiresWhenRemoved) {
  PlayFixture f(Opts(Layout().Set(3, 4, "0t"), 1));
  f.UntilPlaying();
  Timer::timer(TestEngine()).update->enabled = false;
  Timer::timer(TestEngine()).GameTime = 260;
  f.JewelAt(3, 4)->Destroy();
  f.Frames(11);
  EXPECT_FLOAT_EQ(Timer::timer(TestEngine()).GameTime, 260);
  f.Frames(1);
  EXPECT_FLOAT_EQ(Timer::timer(TestEngine()).GameTime, 261);
  // Nine more seconds lead from 261 to the cap; the remaining frames must leave it at 270.
  f.Frames(20);
  EXPECT_FLOAT_EQ(Timer::timer(TestEngine()).GameTime, 270);
}

// ---- overlays next to a removal --------------------------------------------

TEST(CellEffects, RemovalBreaksTheFourNeighboursOnly) {
  // The first four surround (3,4), (2,3) touches it only diagonally, and (0,0) is kept for the
  // edge check.
  const std::vector<std::tuple<int, int, int>> ice = {{2, 4, 15}, {4, 4, 14}, {3, 3, 15}, {3, 5, 15}, {2, 3, 15},
                                                      {0, 0, 15}};
  PlayFixture f(Opts(Layout(), 0, Level(ice)));
  f.UntilPlaying();
  // No frame follows: the overlays must break within the removal itself, not after the power
  // delay.
  f.JewelAt(3, 4)->Destroy();
  for (auto [x, y] : {std::array{2, 4}, std::array{4, 4}, std::array{3, 3}, std::array{3, 5}})
    EXPECT_EQ(f.CellAt(x, y)->cell.CellEffect, 0) << x << "," << y;
  EXPECT_EQ(f.CellAt(2, 3)->cell.CellEffect, 5) << "diagonal";
  // At the edge the missing neighbours are skipped.
  Gc().CellRemoveEffect(0, 1);
  // (0,0) is directly below (0,1), so its ice goes, although (0,1) has no left neighbour.
  EXPECT_EQ(f.CellAt(0, 0)->cell.CellEffect, 0);
  // In the top right corner (7,8) and (6,9) do not exist. Nothing is checked afterwards; the call
  // only has to return.
  Gc().CellRemoveEffect(6, 8);
}

TEST(CellEffects, CellListsScanRowsFromTheBottom) {
  // Code 25 belongs to two lists at once, as an overlay and as a layered cell, while 14 and 15 are
  // overlays only and 2, 3 and 4 are layered only.
  const std::vector<std::tuple<int, int, int>> codes = {{5, 0, 15}, {1, 1, 14}, {0, 2, 25}, {6, 0, 2},
                                                        {0, 3, 3},  {2, 1, 4},  {3, 8, 0}};
  Layout layout;
  layout.Set(2, 1, ".").Set(3, 8, ".");
  PlayFixture f(Opts(layout, 1, Level(codes)));
  f.UntilPlaying();
  // Unlike Changed, these lists go row by row: (5,0) comes before (1,1), and that before (0,2).
  EXPECT_EQ(Positions(Gc().getListCellEffect()), (Cells{{5, 0}, {1, 1}, {0, 2}}));
  EXPECT_EQ(Positions(Gc().getListNotEmpty()), (Cells{{6, 0}, {0, 2}, {0, 3}})) << "(2,1) holds no jewel";
  const Cells clear = Positions(Gc().getListCell());
  // Of 63 positions three carry overlays and (3,8) has code 0. Layered cells stay in, and so does
  // (2,1) although it holds no jewel.
  EXPECT_EQ(clear.size(), 63u - 3u - 1u);
  // The start of the list is row 0 from the left, with the iced (5,0) skipped.
  EXPECT_EQ((Cells{clear.begin(), clear.begin() + 6}), (Cells{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {6, 0}}));
}

// ---- DestroyRandom ----------------------------------------------------------

struct RandomCase {
  const char* name;
  int mode;
  std::vector<std::tuple<int, int, int>> codes;
  int fill;              // code of every other position
  bool layout;           // lay the filler (full boards only)
  int starY;             // star in column 3 at this row, -1 for none
  // The deltas are signed changes across the one call, so -1 means one fewer afterwards.
  int effectsDelta;
  int layeredJewelsDelta;
  int jewelsDelta;
  // Whether drop must be enabled after the call; the test switches it off beforehand.
  bool dropArmed;
};

void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

class DestroyRandom : public ::testing::TestWithParam<RandomCase> {};

TEST_P(DestroyRandom, ActsForItsWorldAndMode) {
  const RandomCase& c = GetParam();
  std::optional<Layout> layout;
  if (c.layout) layout = Layout();
  PlayFixture f(Opts(layout, c.mode, Level(c.codes, c.fill)));
  f.UntilPlaying();
  eng::Ref<JewelObj> star;
  if (c.starY >= 0) {
    JewelSpawner::spawn(TestEngine()).SpawnStar({3, static_cast<float>(c.starY)});
    Gc().isStar = true;
    star = f.JewelAt(3, c.starY);
  }
  // Switched off first, so finding it on afterwards shows that DestroyRandom did it.
  Gc().drop->enabled = false;
  const int effects = EffectCells(f);
  const int layered = static_cast<int>(Gc().getListNotEmpty().size());
  const int jewels = JewelCount(f);
  const auto before = Snapshot(f);

  Gc().DestroyRandom();
  EXPECT_EQ(EffectCells(f) - effects, c.effectsDelta);
  EXPECT_EQ(static_cast<int>(Gc().getListNotEmpty().size()) - layered, c.layeredJewelsDelta);
  EXPECT_EQ(JewelCount(f) - jewels, c.jewelsDelta);
  EXPECT_EQ(Gc().drop->enabled, c.dropArmed);
  if (c.starY >= 0) {
    EXPECT_EQ(f.JewelAt(3, c.starY), star.get());
    // With the star at row 5, the one lost jewel must come from (3,0) to (3,4). With the star at
    // row 0 nothing qualifies, so the list must be empty.
    for (auto [x, y] : Changed(f, before)) {
      EXPECT_EQ(x, 3);
      EXPECT_LT(y, c.starY) << "only below the star";
    }
  }
}

// None of the ice in the star cases touches column 3 below row 5, so removing a jewel there cannot
// break any by being next to it, and effectsDelta stays 0.
const std::vector<std::tuple<int, int, int>> kTwoIce = {{1, 1, 15}, {5, 5, 15}};
const std::vector<std::tuple<int, int, int>> kTwoLayered = {{1, 1, 3}, {5, 5, 3}};
const std::vector<std::tuple<int, int, int>> kThreeIce = {{1, 1, 15}, {5, 5, 15}, {2, 7, 15}};
const std::vector<std::tuple<int, int, int>> kFiveIce = {{1, 1, 15}, {5, 5, 15}, {2, 7, 15}, {6, 0, 15}, {0, 8, 15}};
// Used with fill 0, so these are the only cells with a code. All are iced and there are fewer than
// five, which leaves nothing to ice and nothing to break.
const std::vector<std::tuple<int, int, int>> kThreeIcedCells = {{2, 4, 15}, {3, 4, 15}, {4, 4, 15}};

// In mode 1 a star comes before overlays, and overlays before layered cells. In mode 10 a star
// also comes first; otherwise three iced cells become four and five also become four. Drop is
// enabled in every mode 0 and 1 case and in no mode 10 case.
INSTANTIATE_TEST_SUITE_P(
    Worlds, DestroyRandom,
    ::testing::Values(
        RandomCase{"PrimaryBreaksAnOverlay", 1, kTwoIce, 1, true, -1, -1, 0, 0, true},
        RandomCase{"PrimaryClearsALayeredCell", 1, kTwoLayered, 1, true, -1, 0, -1, -1, true},
        RandomCase{"PrimaryWithNothingToDo", 1, {}, 1, true, -1, 0, 0, 0, true},
        RandomCase{"ClassicOnlyArmsGravity", 0, {{1, 1, 15}, {5, 5, 3}}, 1, true, -1, 0, 0, 0, true},
        RandomCase{"PrimaryStarFirst", 1, kTwoIce, 1, true, 5, 0, 0, -1, true},
        RandomCase{"PrimaryNothingBelowTheStar", 1, {}, 1, true, 0, 0, 0, 0, true},
        RandomCase{"SecondaryIcesBelowFive", 10, kThreeIce, 1, true, -1, 1, 0, 0, false},
        RandomCase{"SecondaryBreaksAtFive", 10, kFiveIce, 1, true, -1, -1, 0, 0, false},
        RandomCase{"SecondaryEveryCellIced", 10, kThreeIcedCells, 0, false, -1, 0, 0, 0, false},
        RandomCase{"SecondaryStarFirst", 10, kThreeIce, 1, true, 5, 0, 0, -1, false}),
    [](const ::testing::TestParamInfo<RandomCase>& p) { return std::string(p.param.name); });

TEST(DestroyRandomLists, DestroyNotEmptyWithNoLayeredJewelDoesNothing) {
  PlayFixture f(Opts(Layout(), 1));
  f.UntilPlaying();
  const auto before = Snapshot(f);
  // The list of layered cells is empty here, so this covers the pick from an empty list, which
  // must leave every jewel in place.
  Gc().destroynotempty();
  EXPECT_TRUE(Changed(f, before).empty());
}

// ---- AddBonusPower ----------------------------------------------------------

TEST(AddBonusPower, GivesARowOrColumnPowerOnlyToPlainJewelsOnClearCells) {
  // Row 8 magic, row 7 bombs, row 6 time jewels, row 0 iced: only rows 1-5
  // can take a power.
  Layout layout;
  for (int x = 0; x < kColumns; ++x) layout.Set(x, 8, "M").Set(x, 7, std::to_string(x % 2) + "b").Set(x, 6, "1t");
  std::vector<std::tuple<int, int, int>> ice;
  for (int x = 0; x < kColumns; ++x) ice.emplace_back(x, 0, 15);
  PlayFixture f(Opts(layout, 1, Level(ice)));
  f.UntilPlaying();
  // Reads the jewel without a null check. That holds because the board is full and no frame runs
  // during the calls.
  auto power = [&f](int x, int y) { return f.JewelAt(x, y)->jewel.JewelPower; };

  int rows = 0, columns = 0;
  // Rows 1 to 5 offer 35 plain jewels, so 20 calls cannot run out of candidates.
  for (int call = 1; call <= 20; ++call) {
    Gc().AddBonusPower();
    int powered = 0;
    for (int x = 0; x < kColumns; ++x) {
      EXPECT_EQ(power(x, 8), MAGIC);
      EXPECT_EQ(power(x, 7), BOOM);
      EXPECT_EQ(power(x, 6), TIME);
      EXPECT_EQ(power(x, 0), 0);
      for (int y = 1; y <= 5; ++y) {
        const int p = power(x, y);
        EXPECT_TRUE(p == 0 || p == ROW_LIGHTING || p == COLLUMN_LIGHTING) << p;
        powered += p != 0 ? 1 : 0;
        // Powers add up from call to call, so the kinds are tallied only on the last pass;
        // counting each time would count the same jewels again.
        if (call == 20) {
          rows += p == ROW_LIGHTING ? 1 : 0;
          columns += p == COLLUMN_LIGHTING ? 1 : 0;
        }
      }
    }
    // Also shows that no call picks a jewel already given a power, since the total would then fall
    // behind the number of calls.
    EXPECT_EQ(powered, call) << "one new power per call";
  }
  EXPECT_GT(rows, 0);
  EXPECT_GT(columns, 0);
}

TEST(AddBonusPower, DoesNothingWhenNoJewelQualifies) {
  Layout noneFree;
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) noneFree.Set(x, y, (x + y) % 2 ? "M" : "0b");
  PlayFixture f(Opts(noneFree, 1));
  f.UntilPlaying();
  const uint64_t serial = LastSerial(f);
  Gc().AddBonusPower();
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) EXPECT_EQ(f.JewelAt(x, y)->jewel.JewelPower, (x + y) % 2 ? MAGIC : BOOM);
  // Unchanged powers alone would not reveal a mark made for no jewel, so new entities are checked
  // too.
  EXPECT_EQ(CountNamedSince(f, serial, "RowMark"), 0);
}

TEST(AddBonusPower, PutsTheMarkOnTheChosenJewel) {
  PlayFixture f(Opts(Layout(), 1));
  f.UntilPlaying();
  const uint64_t serial = LastSerial(f);
  Gc().AddBonusPower();
  int marked = 0;
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      const JewelObj* j = f.JewelAt(x, y);
      // Either power may have been chosen; the same mark name is expected for both.
      if (j->jewel.JewelPower == 0) continue;
      ++marked;
      const eng::Entity* picture = j->entity().child(0);
      // Ends the test here on failure, because the next line dereferences the picture.
      ASSERT_NE(picture, nullptr);
      EXPECT_NE(picture->FindDescendant("RowMark"), nullptr);
    }
  EXPECT_EQ(marked, 1);
  // Together with the search above, one new mark in all means none was left elsewhere in the
  // scene.
  EXPECT_EQ(CountNamedSince(f, serial, "RowMark"), 1);
}

}  // namespace
