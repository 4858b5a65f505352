// The play scene's Board as a grid: what each mutator does to the slots, and
// what the rules read of it, live and copied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board/cell_obj.h"
#include "board/jewel_obj.h"
#include "core/grid.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "flow/fall_rules.h"
#include "match/line_rules.h"

namespace {

// A board of plain cells without a scene: jewels are bare entities with a
// JewelObj, placed by hand.
class BoardGrid : public ::testing::Test {
 protected:
  BoardGrid() {
    Grid<int> codes{};
    for (auto& column : codes) column.fill(1);
    board.SetCodes(codes);
    for (int x = 0; x < kColumns; ++x)
      for (int y = 0; y < kRows; ++y) {
        CellObj* c = engine.Create("Cell")->Add<CellObj>();
        c->cell.CellType = 1;
        board.PlaceCell(x, y, *c);
      }
  }

  // A jewel whose JewelPosition is (x, y), not yet on the board.
  JewelObj& Make(int x, int y, int type = 0) {
    JewelObj* j = engine.Create("Jewel")->Add<JewelObj>();
    j->jewel.JewelPosition = {static_cast<float>(x), static_cast<float>(y)};
    j->jewel.JewelType = type;
    return *j;
  }
  JewelObj& Put(int x, int y, int type = 0) {
    JewelObj& j = Make(x, y, type);
    board.Place(j);
    return j;
  }

  // Every slot's jewel, so a test can say which slots a mutator left alone.
  Grid<const JewelObj*> Jewels() const {
    Grid<const JewelObj*> g{};
    for (int x = 0; x < kColumns; ++x)
      for (int y = 0; y < kRows; ++y) g[x][y] = board.Jewel(x, y);
    return g;
  }

  eng::Engine engine;
  Board board;
};

TEST_F(BoardGrid, PlacePutsAJewelAtItsPositionOverWhateverStoodThere) {
  JewelObj& a = Put(2, 3);
  EXPECT_EQ(board.Jewel(2, 3), &a);
  EXPECT_EQ(board.JewelRef(2, 3), &a);
  EXPECT_EQ(board.JewelEntity(2, 3), &a.entity());
  JewelObj& b = Put(2, 3);
  EXPECT_EQ(board.Jewel(2, 3), &b) << "the newcomer takes the slot";
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y)
      if (x != 2 || y != 3) {
        EXPECT_EQ(board.Jewel(x, y), nullptr) << x << "," << y;
      }
  // Off the board every read is none.
  EXPECT_EQ(board.Jewel(-1, 3), nullptr);
  EXPECT_EQ(board.Jewel(2, kRows), nullptr);
  EXPECT_FALSE(board.JewelEntity(kColumns, 0));
}

TEST_F(BoardGrid, ADestroyedJewelReadsAsNoneInItsSlot) {
  JewelObj& a = Put(4, 4, 2);
  engine.Destroy(&a.entity());
  EXPECT_EQ(board.Jewel(4, 4), nullptr);
  EXPECT_FALSE(board.JewelEntity(4, 4));
  EXPECT_EQ(board.Live().at(4, 4).jewel, kNoJewel);
}

TEST_F(BoardGrid, RemoveClearsWhoeverStandsThereAndNothingElse) {
  Put(1, 1);
  JewelObj& other = Put(1, 2);
  // The jewel in the slot need not be the one whose position says so.
  JewelObj& stray = Make(5, 5);
  board.Place(stray);
  stray.jewel.JewelPosition = {0, 0};
  board.Remove(1, 1);
  board.Remove(5, 5);
  EXPECT_EQ(board.Jewel(1, 1), nullptr);
  EXPECT_EQ(board.Jewel(5, 5), nullptr);
  EXPECT_EQ(board.Jewel(1, 2), &other);

  const Grid<const JewelObj*> before = Jewels();
  board.Remove(3, 3);   // an empty slot
  board.Remove(-1, 0);  // off the board
  board.Remove(0, kRows);
  EXPECT_EQ(Jewels(), before);
}

TEST_F(BoardGrid, ReleaseClearsTheSlotOnlyForTheJewelStandingThere) {
  JewelObj& a = Put(3, 4);
  JewelObj& b = Put(3, 5);
  board.Release(a, 3, 5);  // a does not stand there: b stays
  EXPECT_EQ(board.Jewel(3, 5), &b);
  EXPECT_EQ(board.Jewel(3, 4), &a);
  board.Release(a, 3, 4);
  EXPECT_EQ(board.Jewel(3, 4), nullptr);
  EXPECT_EQ(board.Jewel(3, 5), &b);

  // a leaves again after c has moved into its old cell: c stays.
  JewelObj& c = Make(3, 4);
  board.Place(c);
  board.Release(a, 3, 4);
  EXPECT_EQ(board.Jewel(3, 4), &c);
  board.Release(a, -1, 4);  // off the board: nothing happens
  EXPECT_EQ(board.Jewel(3, 4), &c);
}

TEST_F(BoardGrid, MoveLeavesItsCellForTheTarget) {
  struct Case {
    std::string what;
    bool occupied;  // the target holds a jewel
  };
  for (const Case& k : std::vector<Case>{{"onto an empty cell", false}, {"onto an occupied cell", true}}) {
    SCOPED_TRACE(k.what);
    board.ClearJewels();
    JewelObj& j = Put(2, 6, 1);
    JewelObj* below = k.occupied ? &Put(2, 1, 3) : nullptr;
    JewelObj& neighbour = Put(3, 6, 1);
    board.Move(j, {2, 1});
    EXPECT_EQ(board.Jewel(2, 6), nullptr) << "the old cell is left";
    EXPECT_EQ(board.Jewel(2, 1), &j) << "a move puts the jewel over whoever stood there";
    EXPECT_EQ(j.X(), 2);
    EXPECT_EQ(j.Y(), 1);
    EXPECT_EQ(board.Jewel(3, 6), &neighbour);
    if (below) {
      EXPECT_EQ(below->Y(), 1) << "the jewel moved over keeps its own position";
    }
  }
}

TEST_F(BoardGrid, MoveOfAJewelWhoseCellWasTakenLeavesTheNewcomer) {
  JewelObj& j = Put(4, 7);
  JewelObj& newcomer = Make(4, 7);
  board.Place(newcomer);
  board.Move(j, {4, 2});
  EXPECT_EQ(board.Jewel(4, 7), &newcomer);
  EXPECT_EQ(board.Jewel(4, 2), &j);

  board.Move(j, {4, 2});  // to its own cell: it stays
  EXPECT_EQ(board.Jewel(4, 2), &j);
  EXPECT_EQ(j.Y(), 2);
}

TEST_F(BoardGrid, SwapExchangesTheJewelsAndTheirPositionsNotTheCells) {
  JewelObj& a = Put(1, 4, 0);
  JewelObj& b = Put(2, 4, 5);
  JewelObj& c = Put(1, 5, 3);
  const CellObj* cellA = board.CellAt(1, 4);
  const CellObj* cellB = board.CellAt(2, 4);
  board.Swap(a, b);
  EXPECT_EQ(board.Jewel(1, 4), &b);
  EXPECT_EQ(board.Jewel(2, 4), &a);
  EXPECT_EQ(a.X(), 2);
  EXPECT_EQ(b.X(), 1);
  EXPECT_EQ(a.Y(), 4);
  EXPECT_EQ(board.Jewel(1, 5), &c);
  EXPECT_EQ(board.CellAt(1, 4), cellA) << "cells stay where they are";
  EXPECT_EQ(board.CellAt(2, 4), cellB);
  EXPECT_EQ(board.Live().at(1, 4).jewel, 5);
  EXPECT_EQ(board.Live().at(2, 4).jewel, 0);

  // Vertical neighbours, and back again.
  board.Swap(b, c);
  EXPECT_EQ(board.Jewel(1, 4), &c);
  EXPECT_EQ(board.Jewel(1, 5), &b);
  board.Swap(c, b);
  EXPECT_EQ(board.Jewel(1, 4), &b);
  EXPECT_EQ(board.Jewel(1, 5), &c);
}

TEST_F(BoardGrid, ClearJewelsEmptiesEveryJewelSlotAndKeepsTheRest) {
  Grid<int> codes{};
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) codes[x][y] = (x + y) % 3;
  board.SetCodes(codes);
  eng::Entity* crash = engine.Create("Crash");
  board.SetCrash(3, 3, crash);
  const CellObj* cell = board.CellAt(3, 3);
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) Put(x, y);
  board.ClearJewels();
  EXPECT_EQ(Jewels(), Grid<const JewelObj*>{});
  EXPECT_EQ(board.Codes(), codes);
  EXPECT_EQ(board.CellAt(3, 3), cell);
  EXPECT_EQ(board.Crash(3, 3), crash);
}

// What the rules read follows every change of a slot, whoever makes it:
// the mutators, and the records' own fields written in place.
TEST_F(BoardGrid, TheLiveViewAndTheCopyReadTheSlotsAsTheyAreNow) {
  auto same = [this](const std::string& when) {
    const ValueBoard copy = board.Values();
    for (int x = 0; x < kColumns; ++x)
      for (int y = 0; y < kRows; ++y) {
        const ValueSlot live = board.Live().at(x, y), kept = copy.at(x, y);
        EXPECT_EQ(live.code, kept.code) << when << " " << x << "," << y;
        EXPECT_EQ(live.cell, kept.cell) << when << " " << x << "," << y;
        EXPECT_EQ(live.cellType, kept.cellType) << when << " " << x << "," << y;
        EXPECT_EQ(live.cellEffect, kept.cellEffect) << when << " " << x << "," << y;
        EXPECT_EQ(live.jewel, kept.jewel) << when << " " << x << "," << y;
        EXPECT_EQ(live.power, kept.power) << when << " " << x << "," << y;
      }
  };
  JewelObj& j = Put(0, 0, 2);
  EXPECT_EQ(board.Live().at(0, 0).jewel, 2);
  same("placed");
  j.jewel.JewelType = 4;
  j.jewel.JewelPower = 2;
  EXPECT_EQ(board.Live().at(0, 0).jewel, 4);
  EXPECT_EQ(board.Live().at(0, 0).power, 2);
  same("type and power changed");
  CellObj& c = *board.CellAt(0, 0);
  c.cell.CellEffect = kLockOverlay;
  c.cell.CellType = 3;
  EXPECT_TRUE(board.Live().at(0, 0).Locked());
  EXPECT_EQ(board.Live().at(0, 0).cellType, 3);
  same("overlay and layers changed");
  board.Move(j, {0, 5});
  EXPECT_EQ(board.Live().at(0, 0).jewel, kNoJewel);
  EXPECT_EQ(board.Live().at(0, 5).jewel, 4);
  same("moved");
  const ValueSlot off = board.Live().at(kColumns, 0);
  EXPECT_EQ(off.code, 0);
  EXPECT_FALSE(off.cell);
  EXPECT_EQ(off.jewel, kNoJewel);
}

// The rules over the live board see a change made in place at once.
TEST_F(BoardGrid, RulesOverTheLiveBoardSeeChangesAtOnce) {
  Put(1, 4, 1);
  JewelObj& right = Put(3, 4, 2);
  const LiveValues live = board.Live();
  EXPECT_TRUE(rules::LinesAt(live, {2, 4}, {2, 4}, 1).row.empty());
  right.jewel.JewelType = 1;
  EXPECT_EQ(rules::LinesAt(live, {2, 4}, {2, 4}, 1).row, (std::vector<BoardPos>{{1, 4}, {3, 4}}));
  board.CellAt(1, 4)->cell.CellEffect = kIceOverlay;
  EXPECT_TRUE(rules::LinesAt(live, {2, 4}, {2, 4}, 1).row.empty()) << "an iced jewel ends the run";

  EXPECT_EQ(rules::FallTarget(live, 3, 4), 0);
  board.CellAt(3, 2)->cell.CellEffect = kLockOverlay;
  EXPECT_EQ(rules::FallTarget(live, 3, 4), 3) << "a lock below stops the fall above it";
}

}  // namespace
