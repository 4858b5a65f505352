// Swap test and match resolution on the real play scene: which swaps stand,
// what each line set becomes, and when every step of a removal happens.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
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
#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/engine.h"
#include "flow/effect_spawner.h"
#include "flow/spawn_controller.h"
#include "flow/supporter.h"
#include "match/game_controller.h"
#include "play_fixture.h"
#include "scenes/play_layout.h"

namespace {

using boardtext::Level;
using boardtext::Layout;

// Builds a scene from text for both the level and the jewels, so a test fixes the jewels it
// depends on instead of relying on a seed. The level string is taken by value and moved in.
PlayFixture::Options Opts(const Layout& layout, int mode = 1, std::string level = Level()) {
  PlayFixture::Options o;
  o.mode = mode;
  o.levelText = std::move(level);
  o.jewels = layout.Text();
  return o;
}

GameController& Gc() { return GameController::action(TestEngine()); }

// Looks up the entity that RuleChecker wants. A missing jewel is reported as a failure with its
// cell, but the test continues and gets null.
eng::Entity* E(PlayFixture& f, int x, int y) {
  JewelObj* j = f.JewelAt(x, y);
  EXPECT_NE(j, nullptr) << "no jewel at " << x << "," << y;
  return j ? &j->entity() : nullptr;
}

// -1 where there is no jewel.
Grid<int> Types(const PlayFixture& f) {
  // A snapshot of the whole board, compared before and after a swap. Empty cells need -1 because 0
  // is a real jewel type.
  Grid<int> out{};
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      const JewelObj* j = f.JewelAt(x, y);
      out[x][y] = j ? j->jewel.JewelType : -1;
    }
  return out;
}

// The bounce clips play on the picture, the first child, and not on the jewel entity itself. Null
// means the child or its animation is missing.
eng::Animation* PictureAnim(const JewelObj& j) {
  eng::Entity* pic = j.entity().child(0);
  return pic ? pic->Get<eng::Animation>() : nullptr;
}

// A jewel without a collider counts as untouchable, just like one whose collider is disabled.
bool Touchable(const JewelObj& j) {
  const auto* c = j.entity().Get<eng::BoxCollider2D>();
  return c && c->enabled;
}

// Turns a world position back into a cell by taking off the board origin and rounding. World x =
// -1 belongs to column 2, since the origin lies at x = -3. Rounding absorbs float error and
// offsets below half a cell.
std::array<int, 2> CellOfWorld(eng::Vec3 p) {
  return {static_cast<int>(std::lround(p.x - layout::kBoardOrigin.x)),
          static_cast<int>(std::lround(p.y - layout::kBoardOrigin.y))};
}

// The cells at which score labels appeared after `serial`, in creation order.
std::vector<std::array<int, 2>> ScoreCellsSince(PlayFixture& f, uint64_t serial) {
  // Serials grow as entities are created, so those above the given mark are newer than it, and
  // sorting by serial restores creation order whatever order the engine lists them in. Take the
  // mark with LastSerial before the swap, and read the labels before they are destroyed.
  std::vector<const eng::Entity*> labels;
  for (const auto& e : f.engine().entities())
    if (e->serial() > serial && e->name() == "ScoreEffect" && !e->destroyed()) labels.push_back(e.get());
  std::sort(labels.begin(), labels.end(), [](auto* a, auto* b) { return a->serial() < b->serial(); });
  std::vector<std::array<int, 2>> cells;
  for (const eng::Entity* e : labels) cells.push_back(CellOfWorld(e->position()));
  return cells;
}

uint64_t LastSerial(PlayFixture& f) {
  uint64_t s = 0;
  for (const auto& e : f.engine().entities()) s = std::max(s, e->serial());
  return s;
}

// ---- refused swaps ------------------------------------------------------

struct BounceCase {
  // The two cells in the order they are handed to RuleChecker, with the clip expected on the jewel
  // of each.
  int x1, y1, x2, y2;
  const char* clip1;
  const char* clip2;
};

void PrintTo(const BounceCase& c, std::ostream* os) {
  *os << "(" << c.x1 << "," << c.y1 << ") with (" << c.x2 << "," << c.y2 << ")";
}

class RefusedSwap : public ::testing::TestWithParam<BounceCase> {};

TEST_P(RefusedSwap, BothBounceTowardsEachOtherAndTheBoardStays) {
  const BounceCase c = GetParam();
  PlayFixture f(Opts(Layout()));
  f.UntilPlaying();
  // The bounce is shown only while this flag is false; the test after this group covers the other
  // value. It is set by hand so the outcome does not depend on what the scene left there.
  Supporter::sp(TestEngine()).isNomove = false;
  const Grid<int> before = Types(f);
  const eng::Ref<JewelObj> a = f.JewelAt(c.x1, c.y1);
  const eng::Ref<JewelObj> b = f.JewelAt(c.x2, c.y2);
  ASSERT_TRUE(a && b);
  const eng::Vec3 localA = a->entity().localPosition;

  Gc().RuleChecker(&a->entity(), &b->entity());
  EXPECT_TRUE(PictureAnim(*a)->IsPlaying(c.clip1));
  EXPECT_TRUE(PictureAnim(*b)->IsPlaying(c.clip2));
  EXPECT_FALSE(Gc().drop->enabled) << "a refused swap must not arm gravity";

  // Half a second gives the bounce time to finish and would also expose a change to the board that
  // comes late. The exact comparison of the local position shows that the jewel entity itself has
  // not drifted.
  f.Seconds(0.5);
  EXPECT_EQ(Types(f), before);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(f.JewelAt(c.x1, c.y1), a.get());
  EXPECT_EQ(f.JewelAt(c.x2, c.y2), b.get());
  EXPECT_EQ(a->jewel.JewelPosition, eng::Vec2(static_cast<float>(c.x1), static_cast<float>(c.y1)));
  EXPECT_EQ(a->entity().localPosition, localA);
}

// Both axes are tried in both argument orders. The clip depends on where the partner lies, not on
// which jewel comes first: (2,4) bounces right when it meets (3,4), either way round.
INSTANTIATE_TEST_SUITE_P(Directions, RefusedSwap,
                         ::testing::Values(BounceCase{2, 4, 3, 4, "MoveBack_Right", "MoveBack_Left"},
                                           BounceCase{3, 4, 2, 4, "MoveBack_Left", "MoveBack_Right"},
                                           BounceCase{2, 4, 2, 5, "MoveBack_Up", "MoveBack_Down"},
                                           BounceCase{2, 5, 2, 4, "MoveBack_Down", "MoveBack_Up"}));

TEST(SwapRules, RefusedSwapWhileNoMoveShowsNoBounce) {
  PlayFixture f(Opts(Layout()));
  f.UntilPlaying();
  Supporter::sp(TestEngine()).isNomove = true;
  const Grid<int> before = Types(f);
  JewelObj* a = f.JewelAt(2, 4);
  JewelObj* b = f.JewelAt(3, 4);
  Gc().RuleChecker(&a->entity(), &b->entity());
  EXPECT_FALSE(PictureAnim(*a)->isPlaying());
  EXPECT_FALSE(PictureAnim(*b)->isPlaying());
  f.Frames(2);
  EXPECT_EQ(Types(f), before);
}

TEST(SwapRules, MagicNextToTheStarIsRefusedInBothOrders) {
  PlayFixture f(Opts(Layout().Set(3, 4, "M")));
  f.UntilPlaying();
  JewelSpawner::spawn(TestEngine()).SpawnStar({4, 4});
  // SpawnStar is called directly here instead of through a gravity pass, so the test raises the
  // flag itself.
  Gc().isStar = true;
  const eng::Ref<JewelObj> magic = f.JewelAt(3, 4);
  const eng::Ref<JewelObj> star = f.JewelAt(4, 4);
  ASSERT_TRUE(magic && star);
  ASSERT_EQ(star->jewel.JewelType, kStarType);
  const Grid<int> before = Types(f);

  Gc().RuleChecker(&magic->entity(), &star->entity());
  EXPECT_TRUE(PictureAnim(*magic)->IsPlaying("MoveBack_Right"));
  EXPECT_TRUE(PictureAnim(*star)->IsPlaying("MoveBack_Left"));
  // The pause lets the first bounce end. Without it the checks after the second call could be
  // satisfied by clips left over from the first.
  f.Seconds(0.4);
  ASSERT_TRUE(magic && star);
  EXPECT_EQ(Types(f), before);
  Gc().RuleChecker(&star->entity(), &magic->entity());
  EXPECT_TRUE(PictureAnim(*star)->IsPlaying("MoveBack_Left"));
  EXPECT_TRUE(PictureAnim(*magic)->IsPlaying("MoveBack_Right"));
  f.Seconds(0.4);
  EXPECT_EQ(Types(f), before);
  EXPECT_EQ(f.JewelAt(3, 4), magic.get());
  EXPECT_EQ(f.JewelAt(4, 4), star.get());
}

// The star takes the partner's cell; only its goal (the lowest cell of its
// column) wins.
TEST(SwapRules, StarSwappedWithALineMakerMovesAndChecksItsGoal) {
  struct Case {
    int starY;
    bool wins;
  };
  for (const Case c : {Case{1, true}, Case{5, false}}) {
    SCOPED_TRACE(c.starY);
    // The star stands in the gap of a row of zeros with the third zero right below it. For starY 1
    // the partner rises from (3,0) to (3,1) and completes row 1, while the star goes down to
    // (3,0), the lowest cell, and wins. For starY 5 it stops at (3,4) and play goes on.
    const int lineY = c.starY, partnerY = c.starY - 1;
    Layout layout;
    layout.Set(3, partnerY, "0").Set(2, lineY, "0").Set(4, lineY, "0");
    PlayFixture f(Opts(layout));
    f.UntilPlaying();
    JewelSpawner::spawn(TestEngine()).SpawnStar({3, static_cast<float>(c.starY)});
    Gc().isStar = true;
    JewelObj* star = f.JewelAt(3, c.starY);
    JewelObj* partner = f.JewelAt(3, partnerY);
    ASSERT_TRUE(star && partner);

    Gc().RuleChecker(&star->entity(), &partner->entity());
    // The win is decided inside RuleChecker, so no frame has to pass. The star pointer is raw and
    // is read only on the branch where the game continues, because a win takes the star off the
    // board.
    if (c.wins) {
      EXPECT_EQ(Gc().GameState, WIN);
    } else {
      EXPECT_EQ(Gc().GameState, PLAYING);
      EXPECT_EQ(f.JewelAt(3, partnerY), star);
      EXPECT_EQ(star->jewel.JewelPosition, eng::Vec2(3, static_cast<float>(partnerY)));
    }
    // The partner completed its line in the star's old cell.
    EXPECT_EQ(f.JewelAt(3, lineY), nullptr);
    EXPECT_EQ(f.JewelAt(2, lineY), nullptr);
    EXPECT_EQ(f.JewelAt(4, lineY), nullptr);
  }
}

// ---- accepted swaps -----------------------------------------------------

TEST(SwapResolution, LineOfThreeLeavesTheGridsAtOnceAndGoesAfterTheRemoval) {
  // The jewel at (2,5) drops into (2,4) between two of its colour.
  PlayFixture f(Opts(Layout().Set(1, 4, "0").Set(3, 4, "0").Set(2, 5, "0")));
  f.UntilPlaying();
  // Refs are taken before the swap because the grids lose these jewels at once; afterwards a ref
  // is the way to tell whether an entity still exists.
  const eng::Ref<JewelObj> mover = f.JewelAt(2, 5);
  const eng::Ref<JewelObj> partner = f.JewelAt(2, 4);
  const eng::Ref<JewelObj> left = f.JewelAt(1, 4), right = f.JewelAt(3, 4);
  const int combo = EffectSpawner::effect(TestEngine()).ComboCount;

  Gc().RuleChecker(&mover->entity(), &partner->entity());
  // The logical swap is immediate, the line leaves both grids at once.
  EXPECT_EQ(partner->jewel.JewelPosition, eng::Vec2(2, 5));
  EXPECT_EQ(f.JewelAt(2, 5), partner.get());
  EXPECT_EQ(JewelSpawner::spawn(TestEngine()).JewelGrib[2][5], partner.entity());
  // JewelAt and JewelGrib are separate views of the board, and both have to be empty, or gravity
  // and matching could disagree about a cell.
  for (auto [x, y] : {std::array{1, 4}, std::array{2, 4}, std::array{3, 4}}) {
    EXPECT_EQ(f.JewelAt(x, y), nullptr);
    EXPECT_EQ(JewelSpawner::spawn(TestEngine()).JewelGrib[x][y], nullptr);
  }
  // The mover is still on screen during its removal, so its collider has to be off to keep it from
  // being picked again.
  EXPECT_FALSE(Touchable(*mover));
  EXPECT_EQ(EffectSpawner::effect(TestEngine()).ComboCount, combo + 1);
  EXPECT_TRUE(Gc().drop->enabled);
  EXPECT_FLOAT_EQ(Gc().drop->DELAY, GameController::DROP_DELAY);

  // 0.2 s wait, then three end-of-frame steps: gone in the 14th frame.
  f.Frames(13);
  // At 60 fps the wait of 0.2 s ends in frame 12, and the three steps then close frames 12, 13 and
  // 14. Checking on both sides of the last one pins the removal to a single frame.
  EXPECT_TRUE(mover && left && right);
  f.Frames(1);
  EXPECT_FALSE(mover || left || right);
  EXPECT_TRUE(partner);
  EXPECT_EQ(partner->entity().localPosition.xy(), eng::Vec2(2, 5)) << "the partner's picture follows in 0.2 s";
}

// Removal goes in list order: the column part from the bottom up, the mover,
// then the row part from left to right.
TEST(SwapResolution, LineSetsAreRemovedInListOrder) {
  struct Case {
    const char* name;
    // Listed without the mover, which is placed at moverFrom and completes the line when it
    // reaches moverTo.
    std::vector<std::array<int, 2>> zeros;  // besides the mover
    std::array<int, 2> moverFrom, moverTo;
    std::vector<std::array<int, 2>> order;
  };
  const std::vector<Case> cases = {
      {"column around the mover", {{3, 3}, {3, 5}}, {2, 4}, {3, 4}, {{3, 3}, {3, 5}, {3, 4}}},
      {"column below the mover", {{3, 2}, {3, 3}}, {2, 4}, {3, 4}, {{3, 2}, {3, 3}, {3, 4}}},
      {"row around the mover", {{2, 4}, {4, 4}}, {3, 5}, {3, 4}, {{3, 4}, {2, 4}, {4, 4}}},
      {"row left of the mover", {{1, 4}, {2, 4}}, {3, 5}, {3, 4}, {{3, 4}, {1, 4}, {2, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout layout;
    for (auto [x, y] : c.zeros) layout.Set(x, y, "0");
    layout.Set(c.moverFrom[0], c.moverFrom[1], "0");
    PlayFixture f(Opts(layout, 0));
    f.UntilPlaying();
    // The mark is taken before the swap, so labels that already exist are left out.
    const uint64_t serial = LastSerial(f);
    Gc().RuleChecker(E(f, c.moverFrom[0], c.moverFrom[1]), E(f, c.moverTo[0], c.moverTo[1]));
    // Score labels come in the first end-of-frame step and the jewels go in the third, in frame
    // 14, so after 13 frames the labels of the whole line are there to read.
    f.Frames(13);
    EXPECT_EQ(ScoreCellsSince(f, serial), c.order);
  }
}

TEST(SwapResolution, BothListsResolveEachWithItsOwnSpecialJewel) {
  // 0 at (3,4) and 1 at (4,4) trade places: the 0 completes a column of four
  // in column 4, the 1 one in column 3.
  Layout layout;
  // After the trade column 4 holds zeros in rows 1 to 4 and column 3 holds ones in rows 4 to 7.
  // Each jewel of the swap thus has a line of its own, and neither may swallow the other.
  layout.Set(3, 4, "0").Set(4, 4, "1");
  for (int y : {1, 2, 3}) layout.Set(4, y, "0");
  for (int y : {5, 6, 7}) layout.Set(3, y, "1");
  PlayFixture f(Opts(layout, 0));
  f.UntilPlaying();
  Gc().RuleChecker(E(f, 3, 4), E(f, 4, 4));
  for (int y = 1; y <= 4; ++y) EXPECT_EQ(f.JewelAt(4, y), nullptr) << y;
  for (int y = 4; y <= 7; ++y) EXPECT_EQ(f.JewelAt(3, y), nullptr) << y;
  // 24 frames are 0.4 s, the moment at which special jewels appear.
  f.Frames(24);
  // Each bomb jewel stands where its mover landed and keeps that mover's colour: type 0 at (4,4)
  // and type 1 at (3,4).
  JewelObj* boom0 = f.JewelAt(4, 4);
  JewelObj* boom1 = f.JewelAt(3, 4);
  ASSERT_TRUE(boom0 && boom1);
  EXPECT_EQ(boom0->jewel.JewelType, 0);
  EXPECT_EQ(boom0->jewel.JewelPower, BOOM);
  EXPECT_EQ(boom1->jewel.JewelType, 1);
  EXPECT_EQ(boom1->jewel.JewelPower, BOOM);
}

TEST(SwapResolution, CrossingRowAndColumnOfThreeMakeOneMagicJewel) {
  // The mover lands at (3,4): (1,4),(2,4) to its left and (3,5),(3,6) above.
  Layout layout;
  layout.Set(1, 4, "0").Set(2, 4, "0").Set(3, 5, "0").Set(3, 6, "0").Set(4, 4, "0");
  PlayFixture f(Opts(layout, 0));
  f.UntilPlaying();
  // The row (1,4), (2,4), (3,4) and the column (3,4), (3,5), (3,6) share the mover, which makes
  // five jewels in one set. Resolving the two parts separately would raise the combo by two.
  const int combo = EffectSpawner::effect(TestEngine()).ComboCount;
  Gc().RuleChecker(E(f, 4, 4), E(f, 3, 4));
  EXPECT_EQ(EffectSpawner::effect(TestEngine()).ComboCount, combo + 1) << "one line set, not two clears";
  for (auto [x, y] : {std::array{1, 4}, std::array{2, 4}, std::array{3, 4}, std::array{3, 5}, std::array{3, 6}})
    EXPECT_EQ(f.JewelAt(x, y), nullptr);
  f.Frames(24);
  JewelObj* magic = f.JewelAt(3, 4);
  ASSERT_NE(magic, nullptr);
  EXPECT_EQ(magic->jewel.JewelType, kMagicType);
  EXPECT_EQ(magic->jewel.JewelPower, MAGIC);
  for (auto [x, y] : {std::array{1, 4}, std::array{2, 4}, std::array{3, 5}, std::array{3, 6}})
    EXPECT_EQ(f.JewelAt(x, y), nullptr) << "no second special at " << x << "," << y;
}

// ---- the worked timeline of a line of four ------------------------------

// Row 4: 0 0 _ 0 with the mover coming down from (2,5); the leftmost line
// jewel stands on a cell with three layers.
class LineOfFour : public ::testing::Test {
 protected:
  // The level gives cell (0,4) type 4, and the removal above it is later seen to bring that to 3.
  // The refs are collected once the game is playing, since the board must be filled by then.
  LineOfFour()
      : f(Opts(Layout().Set(0, 4, "0").Set(1, 4, "0").Set(3, 4, "0").Set(2, 5, "0"), 1,
               Level({{0, 4, 4}}))) {
    f.UntilPlaying();
    // Columns 0, 1 and 3 go in first and the mover last, so line[0] is the jewel at (0,4).
    for (int x : {0, 1, 3}) line.emplace_back(f.JewelAt(x, 4));
    mover = f.JewelAt(2, 5);
    line.push_back(mover);
    // This jewel rests on the leftmost line cell, so its fall from (0,5) to (0,4) shows when
    // gravity runs.
    above = f.JewelAt(0, 5);
  }
  void Swap() { Gc().RuleChecker(&mover->entity(), E(f, 2, 4)); }
  // Steps on to the given frame counted from the swap.
  void Until(int frame) {
    // Takes an absolute frame number, so a test reads like a timetable; going backwards is an
    // error. The count starts at zero, which is why Swap() must come before the first call. The
    // same frame twice steps nothing.
    ASSERT_GE(frame, frame_);
    f.Frames(frame - frame_);
    frame_ = frame;
  }
  bool AllAlive() const {
    return std::all_of(line.begin(), line.end(), [](const eng::Ref<JewelObj>& j) { return bool(j); });
  }
  // This is not the opposite of AllAlive: a line that is partly gone fails both checks, so
  // together they show that the jewels leave in the same frame.
  bool NoneAlive() const {
    return std::none_of(line.begin(), line.end(), [](const eng::Ref<JewelObj>& j) { return bool(j); });
  }

  // Declared before the refs and therefore destroyed after them, so the scene outlives the refs
  // into it.
  PlayFixture f;
  std::vector<eng::Ref<JewelObj>> line;
  eng::Ref<JewelObj> mover;
  eng::Ref<JewelObj> above;
  int frame_ = 0;
};

TEST_F(LineOfFour, FollowsTheTimelineFrameByFrame) {
  CellObj* layered = f.CellAt(0, 4);
  ASSERT_EQ(layered->cell.CellType, 4);
  Swap();
  for (int x : {0, 1, 2, 3}) EXPECT_EQ(f.JewelAt(x, 4), nullptr) << "left the grids at once, column " << x;
  EXPECT_TRUE(Gc().drop->enabled);

  // 0.185 s (frame 12 at 60 fps): removal starts, cell work at their own cells.
  Until(11);
  // 0.185 s is 11.1 frames, so the first frame to reach it is the twelfth. The layer must still be
  // whole in frame 11 and reduced by one in frame 12.
  EXPECT_EQ(layered->cell.CellType, 4);
  Until(12);
  EXPECT_EQ(layered->cell.CellType, 3);
  EXPECT_TRUE(AllAlive());

  // 0.385 s: the power step postpones gravity; 0.4 s: the bomb jewel.
  Until(23);
  // 0.385 s is 23.1 frames and 0.4 s is exactly 24, so the power step and the bomb jewel both fall
  // into frame 24 and nothing may show in frame 23.
  EXPECT_EQ(f.JewelAt(2, 4), nullptr);
  Until(24);
  const eng::Ref<JewelObj> boom = f.JewelAt(2, 4);
  ASSERT_TRUE(boom);
  EXPECT_EQ(boom->jewel.JewelType, 0);
  EXPECT_EQ(boom->jewel.JewelPower, BOOM);
  // The bomb jewel is on the board already but stays untouchable until 0.6 s, which is frame 36.
  EXPECT_FALSE(Touchable(*boom));
  // The delay is back at its full value because the power step has started it anew. Counted from
  // the swap, 0.5 s would have run out in frame 30, before the bomb jewel could be touched.
  EXPECT_FLOAT_EQ(Gc().drop->DELAY, GameController::DROP_DELAY);
  EXPECT_TRUE(AllAlive());

  // Score, combo and the end, one end-of-frame apart.
  Until(25);
  EXPECT_TRUE(AllAlive());
  Until(26);
  EXPECT_TRUE(NoneAlive());

  // 0.6 s: the bomb jewel can be touched.
  Until(35);
  ASSERT_TRUE(boom);
  EXPECT_FALSE(Touchable(*boom));
  Until(36);
  ASSERT_TRUE(boom);
  EXPECT_TRUE(Touchable(*boom));

  // Gravity runs 0.5 s after the last power step: frame 54 (55 with float rounding).
  Until(53);
  // The last frame before gravity: the cell below is empty and the jewel has not moved. The
  // restart in frame 24 plus 30 frames gives 54.
  ASSERT_TRUE(above);
  EXPECT_EQ(above->jewel.JewelPosition, eng::Vec2(0, 5));
  EXPECT_EQ(f.JewelAt(0, 4), nullptr);
  // Frame 54 itself is skipped, as rounding may push the pass one frame later; by frame 55 it has
  // run in either case.
  Until(55);
  ASSERT_TRUE(above);
  EXPECT_EQ(above->jewel.JewelPosition, eng::Vec2(0, 4));
  EXPECT_EQ(f.JewelAt(0, 4), above.get());
}

TEST_F(LineOfFour, PicturesGatherAtTheMoversCell) {
  Swap();
  // Frame 25 is the last one in which the line still exists, so the gathering is as complete as it
  // will get.
  Until(25);
  for (const auto& j : line) {
    ASSERT_TRUE(j);
    EXPECT_NEAR(j->entity().localPosition.x, 2.0f, 1e-3);
    EXPECT_NEAR(j->entity().localPosition.y, 4.0f, 1e-3);
  }
  // Their records still name their own cells.
  EXPECT_EQ(line[0]->jewel.JewelPosition, eng::Vec2(0, 4));
}

// A power in the line fires at its own cell, 0.385 s in, and the new bomb
// jewel next to it survives.
TEST(SwapResolution, PowerInALineOfFourFiresAtItsOwnCell) {
  Layout layout;
  // The line's own bomb is at (1,4), while the new bomb jewel will arise at (2,4), where the mover
  // lands.
  layout.Set(0, 4, "0").Set(1, 4, "0b").Set(3, 4, "0").Set(2, 5, "0");
  PlayFixture f(Opts(layout, 0));
  f.UntilPlaying();
  // (0,3) touches (1,4) diagonally but lies two columns from (2,4), so losing it tells the two
  // centres apart. (4,3) is next to neither and has to survive.
  const eng::Ref<JewelObj> nearBomb = f.JewelAt(0, 3);  // next to (1,4) only
  const eng::Ref<JewelObj> farAway = f.JewelAt(4, 3);
  Gc().RuleChecker(E(f, 2, 5), E(f, 2, 4));
  // One frame before the power step the neighbour is still there, so the next frame ties its loss
  // to the bomb and not to the swap.
  f.Frames(23);
  EXPECT_EQ(f.JewelAt(0, 3), nearBomb.get());
  f.Frames(1);
  EXPECT_EQ(f.JewelAt(0, 3), nullptr) << "the bomb fires around (1,4), not around the special cell";
  EXPECT_EQ(f.JewelAt(4, 3), farAway.get());
  JewelObj* boom = f.JewelAt(2, 4);
  ASSERT_NE(boom, nullptr) << "the new bomb jewel must outlast the line's own bomb";
  EXPECT_EQ(boom->jewel.JewelPower, BOOM);
}

// ---- magic swaps --------------------------------------------------------

TEST(MagicSwap, ClearsThePartnersColourFromThePartnersPlace) {
  Layout layout;
  // Besides the partner, three more ones are spread far apart, two of them in corners, to show
  // that colour and not distance decides.
  layout.Set(3, 4, "M").Set(4, 4, "1").Set(0, 0, "1").Set(6, 8, "1").Set(5, 2, "1");
  PlayFixture f(Opts(layout, 0));
  f.UntilPlaying();
  const eng::Ref<JewelObj> magic = f.JewelAt(3, 4);
  const eng::Ref<JewelObj> red = f.JewelAt(4, 4);
  Gc().RuleChecker(&magic->entity(), &red->entity());
  EXPECT_EQ(f.JewelAt(3, 4), nullptr);
  EXPECT_EQ(f.JewelAt(4, 4), nullptr);
  for (auto [x, y] : {std::array{0, 0}, std::array{6, 8}, std::array{5, 2}}) EXPECT_EQ(f.JewelAt(x, y), nullptr);
  // Scans the whole board, so a one that came from the background layout and not from the calls
  // above would be noticed too.
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (const JewelObj* j = f.JewelAt(x, y)) {
        EXPECT_NE(j->jewel.JewelType, 1) << x << "," << y;
      }
  // A count of one means a single removal is pending, so the two swapped jewels were not cleared a
  // second time along with the colour.
  EXPECT_EQ(f.engine().scheduler().CountFor(magic.get()), 1u);
  EXPECT_EQ(f.engine().scheduler().CountFor(red.get()), 1u);
}

TEST(MagicSwap, TwoMagicJewelsClearEveryMagicJewelWithRepeatedRemovals) {
  Layout layout;
  // The third magic jewel lies far from the swap at (0,8), so it can go only because it is of the
  // same type as the partner.
  layout.Set(3, 4, "M").Set(4, 4, "M").Set(0, 8, "M");
  PlayFixture f(Opts(layout, 0));
  f.UntilPlaying();
  const eng::Ref<JewelObj> first = f.JewelAt(3, 4);
  const eng::Ref<JewelObj> second = f.JewelAt(4, 4);
  const eng::Ref<JewelObj> third = f.JewelAt(0, 8);
  Gc().RuleChecker(&first->entity(), &second->entity());
  EXPECT_EQ(f.JewelAt(0, 8), nullptr);
  auto& sched = f.engine().scheduler();
  // Clearing a jewel again adds another task to those still waiting, so the counts of 3, 2 and 1
  // tell how often each one was cleared. Nothing filters out the repeats.
  EXPECT_EQ(sched.CountFor(first.get()), 3u);
  EXPECT_EQ(sched.CountFor(second.get()), 2u);
  EXPECT_EQ(sched.CountFor(third.get()), 1u);
  // The first removal task to finish ends the others with the entity.
  f.Frames(14);
  // The jewels go in frame 14, as in a plain line of three: more tasks neither delay the removal
  // nor keep the entity alive.
  EXPECT_FALSE(first || second || third);
}

TEST(MagicSwap, PartnerLineGatheredBeforeIsStillResolved) {
  // The red (1) at (4,4) swapped into (3,4) also completes 1 1 _ in row 4.
  Layout layout;
  // The red jewel moves to (3,4) and completes row 4 from column 1 to 3. The one at (6,0) belongs
  // to no line and can be reached by colour alone.
  layout.Set(3, 4, "M").Set(4, 4, "1").Set(1, 4, "1").Set(2, 4, "1").Set(6, 0, "1");
  PlayFixture f(Opts(layout, 0));
  f.UntilPlaying();
  const eng::Ref<JewelObj> a = f.JewelAt(1, 4), b = f.JewelAt(2, 4), lone = f.JewelAt(6, 0);
  const eng::Ref<JewelObj> red = f.JewelAt(4, 4);
  Gc().RuleChecker(E(f, 3, 4), &red->entity());
  auto& sched = f.engine().scheduler();
  // The line has to be gathered before the colour clear empties the grids. Gathered afterwards,
  // (1,4) and (2,4) would no longer be found and their counts would stay at one, like that of the
  // lone jewel.
  EXPECT_EQ(sched.CountFor(a.get()), 2u) << "cleared by colour, then by its line";
  EXPECT_EQ(sched.CountFor(b.get()), 2u);
  EXPECT_EQ(sched.CountFor(red.get()), 2u);
  EXPECT_EQ(sched.CountFor(lone.get()), 1u);
}

}  // namespace
