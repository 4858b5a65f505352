// The redraw planner on plain boxes and looks: a table stands in for the
// painter, so these run without SDL.
#include "backends/sdl/redraw_planner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Redraw = RedrawPlanner::Redraw;
constexpr stage::DrawArea kArea{0, 0, 480, 800, 0, 800};

// An item covers `size` pixels square from its position in pixels. Its
// look is its picture at that place in its colour: a turn does not show,
// as with a turn below a step.
struct TableMeasure final : ItemMeasure {
  PictureSource source;
  int worldMeasured = 0, uiMeasured = 0;

  void PlaceClips(const eng::DrawList&, const stage::DrawArea&) override {}
  PixelBox World(const eng::WorldItem& item, const eng::DrawList&, const stage::DrawArea&, Look& look) override {
    ++worldMeasured;
    const int x = static_cast<int>(item.position.x), y = static_cast<int>(item.position.y);
    const int side = static_cast<int>(item.size);
    if (!item.picture.empty())
      look = {{&source, side, side, 0, 0}, -1, x, y, side, side, static_cast<uint32_t>(std::lround(item.color.a * 255))};
    return {x, y, x + side, y + side};
  }
  PixelBox UI(const eng::UIItem& item, const stage::DrawArea&, float) override {
    ++uiMeasured;
    return {static_cast<int>(item.rect.x), static_cast<int>(item.rect.y), static_cast<int>(item.rect.x + item.rect.w),
            static_cast<int>(item.rect.y + item.rect.h)};
  }
};

eng::WorldItem At(float x, float y, float size = 20) {
  eng::WorldItem w;
  w.picture = "gem";
  w.position = {x, y, 0};
  w.size = size;
  return w;
}

// Ten small items down the left, a label at the top.
eng::DrawList Board(uint64_t serial = 0) {
  eng::DrawList list;
  list.orthographicSize = 5;
  list.serial = serial;
  for (int i = 0; i < 10; ++i) list.world.push_back(At(10, static_cast<float>(10 + 40 * i)));
  eng::UIItem label;
  label.kind = eng::UIItem::Kind::Text;
  label.rect = {300, 10, 100, 30};
  label.text = "100";
  list.ui.push_back(label);
  return list;
}

// One frame as the backend runs it; the planner's answer.
Redraw Frame(RedrawPlanner& planner, TableMeasure& measure, const eng::DrawList& list, bool keepsPicture = true,
             bool mustRedraw = false) {
  const bool inPart = planner.Measure(list, kArea, measure, list.patched);
  const Redraw r = planner.Decide(list, kArea, keepsPicture, mustRedraw, inPart);
  planner.Remember(list, kArea, inPart);
  return r;
}

bool Covers(const std::vector<PixelBox>& boxes, const PixelBox& b) {
  for (const PixelBox& d : boxes)
    if (d.Contains(b)) return true;
  return false;
}

TEST(RedrawPlanner, DrawsWholeWhenTheKeptPictureCannotServe) {
  struct Case {
    const char* what;
    bool keepsPicture, mustRedraw;
    void (*change)(eng::DrawList&);
    Redraw want;
  };
  const Case cases[] = {
      {"nothing changed", true, false, [](eng::DrawList&) {}, Redraw::Nothing},
      {"the target keeps no picture", false, false, [](eng::DrawList&) {}, Redraw::Whole},
      {"the picture was lost", true, true, [](eng::DrawList&) {}, Redraw::Whole},
      {"the camera moved", true, false, [](eng::DrawList& l) { l.cameraPosition.x += 0.1f; }, Redraw::Whole},
      {"the background changed", true, false, [](eng::DrawList& l) { l.background.r = 0.5f; }, Redraw::Whole},
      {"a clip changed", true, false, [](eng::DrawList& l) { l.clips.push_back({{0, 0, 1, 1}}); }, Redraw::Whole},
      {"an item moved", true, false, [](eng::DrawList& l) { l.world[3].position.x += 30; }, Redraw::Parts},
      {"half the screen changed", true, false, [](eng::DrawList& l) { l.world.push_back(At(0, 0, 480)); },
       Redraw::Whole},
  };
  for (const Case& c : cases) {
    RedrawPlanner planner;
    TableMeasure measure;
    EXPECT_EQ(Frame(planner, measure, Board()), Redraw::Whole) << "the first frame";
    eng::DrawList next = Board();
    c.change(next);
    EXPECT_EQ(Frame(planner, measure, next, c.keepsPicture, c.mustRedraw), c.want) << c.what;
  }
}

TEST(RedrawPlanner, AMovedItemDirtiesWhereItWasAndWhereItIsAndNothingElse) {
  RedrawPlanner planner;
  TableMeasure measure;
  Frame(planner, measure, Board());
  eng::DrawList next = Board();
  next.world[3].position.x = 200;
  next.ui[0].text = "200";
  const int before = measure.worldMeasured;
  ASSERT_EQ(Frame(planner, measure, next), Redraw::Parts);
  EXPECT_EQ(measure.worldMeasured - before, 1) << "unchanged items keep last frame's boxes";
  const std::vector<PixelBox>& dirty = planner.dirty();
  EXPECT_TRUE(Covers(dirty, {10, 130, 30, 150})) << "where it was";
  EXPECT_TRUE(Covers(dirty, {200, 130, 220, 150})) << "where it is";
  EXPECT_TRUE(Covers(dirty, {300, 10, 400, 40})) << "the label";
  for (const PixelBox& d : dirty) EXPECT_FALSE(d.Intersects({10, 210, 30, 230})) << "an item that stayed";
  EXPECT_EQ(planner.partialRedraws(), 1);
  EXPECT_EQ(planner.fullRedraws(), 1);
}

// A patched list is measured in part only right after the list it patches;
// after a gap in the serials every item is measured again.
TEST(RedrawPlanner, APatchedListIsMeasuredInPartOnlyAfterItsPredecessor) {
  RedrawPlanner planner;
  TableMeasure measure;
  Frame(planner, measure, Board(1));
  eng::DrawList next = Board(2);
  next.patched = true;
  next.patchedWorld = {4};
  next.world[4].position.x = 100;
  int before = measure.worldMeasured;
  ASSERT_EQ(Frame(planner, measure, next), Redraw::Parts);
  EXPECT_EQ(planner.measuredInPart(), 1);
  EXPECT_EQ(measure.worldMeasured - before, 1);
  EXPECT_TRUE(Covers(planner.dirty(), {100, 170, 120, 190}));

  eng::DrawList skipped = next;  // 4 patches 3, never seen
  skipped.serial = 4;
  skipped.world[4].position.x = 150;
  skipped.world[7].position.x = 150;
  before = measure.worldMeasured;
  const bool inPart = planner.Measure(skipped, kArea, measure, true);
  EXPECT_FALSE(inPart);
  EXPECT_EQ(planner.Decide(skipped, kArea, true, false, inPart), Redraw::Parts);
  EXPECT_TRUE(Covers(planner.dirty(), {150, 290, 170, 310})) << "the item the patch did not name";
  planner.Remember(skipped, kArea, inPart);
  EXPECT_EQ(measure.worldMeasured - before, 2) << "the changed items, compared one by one";
  EXPECT_EQ(planner.measuredInPart(), 1);

  // A frame not drawn keeps the serial chain: the next patch follows it.
  eng::DrawList same = skipped;
  same.serial = 5;
  planner.RememberSame(same);
  eng::DrawList after = same;
  after.serial = 6;
  after.patched = true;
  after.patchedWorld = {0};
  after.world[0].position.y += 5;
  EXPECT_EQ(Frame(planner, measure, after), Redraw::Parts);
  EXPECT_EQ(planner.measuredInPart(), 2);
}

// A patched item that changed without changing its look (a turn below a
// step) spares the redraw; a change of look does not.
TEST(RedrawPlanner, AChangeThatKeepsTheLookIsNotRedrawn) {
  struct Case {
    const char* what;
    void (*change)(eng::WorldItem&);
    Redraw want;
    int same;
  };
  const Case cases[] = {
      {"turned below a step", [](eng::WorldItem& w) { w.rotation = 0.3f; }, Redraw::Nothing, 1},
      {"faded", [](eng::WorldItem& w) { w.color.a = 0.5f; }, Redraw::Parts, 0},
      {"no look: not a copy", [](eng::WorldItem& w) { w.picture.clear(); }, Redraw::Parts, 0},
  };
  for (const Case& c : cases) {
    RedrawPlanner planner;
    TableMeasure measure;
    Frame(planner, measure, Board(1));
    eng::DrawList next = Board(2);
    next.patched = true;
    next.patchedWorld = {2};
    c.change(next.world[2]);
    EXPECT_EQ(Frame(planner, measure, next), c.want) << c.what;
    EXPECT_EQ(planner.changedButSame(), c.same) << c.what;
  }
}

}  // namespace
