// Clip shapes in the draw list: which items they cover, where their boxes
// stand, and tiles joined into few rectangles; and the draw-list walk seeing
// what comes after its first look.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/camera.h"
#include "engine/clip_shape.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/sprite_renderer.h"
#include "engine_test_support.h"

namespace {

// The pointer leads into list.world, so it holds only until the list is built again. Null means
// that no item has the picture; where several share it, the first in the list is returned.
const eng::WorldItem* ItemOf(const eng::DrawList& list, const std::string& picture) {
  for (const auto& w : list.world)
    if (w.picture == picture) return &w;
  return nullptr;
}

// Overlapping parts are counted twice, so an equal sum says something about equal cover only when
// paired with the Overlap check.
float Area(const std::vector<eng::WorldBox>& boxes) {
  float a = 0;
  for (const auto& b : boxes) a += (b.x1 - b.x0) * (b.y1 - b.y0);
  return a;
}

// The 1e-4 margin lets boxes that share an edge, or cross it by a rounding error, count as
// separate.
bool Overlap(const eng::WorldBox& a, const eng::WorldBox& b) {
  return a.x0 < b.x1 - 1e-4f && b.x0 < a.x1 - 1e-4f && a.y0 < b.y1 - 1e-4f && b.y0 < a.y1 - 1e-4f;
}

// Each box is the position plus scale times rect: with the board at (10, 20) and scale 2, x runs
// from 10 - 2 to 10 + 2 and y from 20 - 2 to 20 + 0. The inner box begins at y 20, where the
// board's ends, so intersecting the two would leave nothing; expecting it whole shows that the
// clips are not combined.
TEST(ClipShape, CoversItsSubtreeFollowsItsEntityAndInnerClipsReplaceIt) {
  eng::Engine engine;
  engine.Create("cam")->Add<eng::Camera>();
  eng::Entity* board = engine.Create("board");
  board->localPosition = {10, 20, 0};
  board->localScale = {2, 2, 1};
  board->Add<eng::ClipShape>()->rects = {{-1, -1, 1, 0}};
  // The row in between has no clip, so the jewel has to get the board's from two levels up.
  engine.Create("jewel", engine.Create("row", board))->Add<eng::SpriteRenderer>("inside");
  eng::Entity* inner = engine.Create("inner", board);
  inner->Add<eng::ClipShape>()->rects = {{0, 0, 1, 1}};
  engine.Create("deep", inner)->Add<eng::SpriteRenderer>("deep");
  engine.Create("free")->Add<eng::SpriteRenderer>("outside");

  eng::DrawList list;
  engine.BuildDrawList(list);
  ASSERT_EQ(list.clips.size(), 2u);
  EXPECT_EQ(list.clips[0], (std::vector<eng::WorldBox>{{8, 18, 12, 20}})) << "moved and scaled with the board";
  EXPECT_EQ(list.clips[1], (std::vector<eng::WorldBox>{{10, 20, 12, 22}}));
  EXPECT_EQ(ItemOf(list, "inside")->clip, 0);
  EXPECT_EQ(ItemOf(list, "deep")->clip, 1);
  EXPECT_EQ(ItemOf(list, "outside")->clip, -1);

  board->Get<eng::ClipShape>()->enabled = false;
  // The same list is filled again, so the single clip counted next also shows that the earlier two
  // were dropped.
  engine.BuildDrawList(list);
  EXPECT_EQ(list.clips.size(), 1u);
  EXPECT_EQ(ItemOf(list, "inside")->clip, -1) << "a switched-off clip clips nothing";
}

TEST(ClipShape, TilesFollowTheActiveChildrenOfTheirParent) {
  eng::Engine engine;
  eng::Entity* board = engine.Create("board");
  board->localPosition = {-3, -4, 0};
  eng::Entity* cells = engine.Create("cells", board);
  eng::Entity* jewels = engine.Create("jewels", board);
  // The shape comes from a sibling branch: cells holds the tiles, while jewels holds what they
  // clip.
  jewels->Add<eng::ClipShape>()->tiles = cells;
  engine.Create("j", jewels)->Add<eng::SpriteRenderer>("jewel");
  // An L of three cells, and a hidden fourth.
  for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
    engine.Create("cell", cells)->localPosition = {static_cast<float>(x), static_cast<float>(y), 0};
  // The last cell made stands at (1, 1); hiding it leaves the L, whose area is 3.
  cells->children().back()->SetActive(false);

  eng::DrawList list;
  engine.BuildDrawList(list);
  ASSERT_EQ(list.clips.size(), 1u);
  EXPECT_FLOAT_EQ(Area(list.clips[0]), 3);
  EXPECT_EQ(list.clips[0].size(), 2u) << "a row of two and one above";
  cells->children().back()->SetActive(true);
  engine.BuildDrawList(list);
  // A cell reaches half a unit around its position, so from the board's (-3, -4) the square runs
  // to -3 + 1.5 in x and -4 + 1.5 in y.
  EXPECT_EQ(list.clips[0], (std::vector<eng::WorldBox>{{-3.5f, -4.5f, -1.5f, -2.5f}})) << "a full square is one box";
}

TEST(ClipShape, MergedTilesCoverTheSameAreaWithoutOverlaps) {
  // A board with holes: rows of 7 with gaps, two equal rows stacked.
  const std::vector<std::vector<int>> rows = {
      {1, 1, 1, 1, 1, 1, 1}, {1, 1, 0, 0, 1, 1, 1}, {1, 1, 0, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 0}};
  std::vector<eng::WorldBox> tiles;
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      if (rows[y][x]) {
        // The tenth puts edges on values a float cannot hold exactly, so neighbours may disagree
        // slightly about a shared edge and must still join.
        const float fx = static_cast<float>(x) + 0.1f, fy = static_cast<float>(y) * 1.0f + 0.1f;
        tiles.push_back({fx - 0.5f, fy - 0.5f, fx + 0.5f, fy + 0.5f});
      }
  const std::vector<eng::WorldBox> merged = eng::MergeTiles(tiles);
  EXPECT_NEAR(Area(merged), Area(tiles), 1e-3f);
  // The pieces account for all 22 tiles: 7 in the full row, 2x2 left of the hole, 3x2 right of it,
  // and 5 in the last row.
  EXPECT_EQ(merged.size(), 4u) << "the full row, two stacked pairs, the last row";
  for (size_t i = 0; i < merged.size(); ++i)
    for (size_t j = i + 1; j < merged.size(); ++j) EXPECT_FALSE(Overlap(merged[i], merged[j])) << i << " " << j;
  EXPECT_TRUE(eng::MergeTiles({}).empty());
}

}  // namespace

namespace {

// The draw-list walk keeps what it found on each entity between frames:
// components that come later, and entities made in the place of removed
// ones, must still be seen.
TEST(DrawListWalk, SeesComponentsAndEntitiesThatComeLater) {
  eng::Engine engine;
  engine.Create("cam")->Add<eng::Camera>();
  eng::Entity* board = engine.Create("board");
  eng::Entity* jewel = engine.Create("jewel", board);
  eng::DrawList list;
  // This build must come before the components are added, since it is what makes the walk look at
  // both entities while they are still bare.
  engine.BuildDrawList(list);
  EXPECT_TRUE(list.world.empty());

  jewel->Add<eng::SpriteRenderer>("gem");
  board->Add<eng::ClipShape>()->rects = {{-1, -1, 1, 1}};
  engine.BuildDrawList(list);
  ASSERT_NE(ItemOf(list, "gem"), nullptr) << "a picture added later is drawn";
  EXPECT_EQ(ItemOf(list, "gem")->clip, 0) << "a clip added later clips";

  engine.Destroy(board);
  enginetest::RunFrames(engine, 1);  // removed at the frame's end
  // Made only after the frame has removed the board and its jewel, so anything remembered about
  // them would show up as a stale picture or clip.
  eng::Entity* fresh = engine.Create("fresh");
  fresh->Add<eng::SpriteRenderer>("new");
  engine.BuildDrawList(list);
  EXPECT_EQ(ItemOf(list, "gem"), nullptr);
  ASSERT_NE(ItemOf(list, "new"), nullptr);
  EXPECT_TRUE(list.clips.empty()) << "nothing of the removed board's clip is left";
}

}  // namespace
