// A cull group draws exactly what the same scene draws without it, minus the
// children far outside the camera's view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/cull_group.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/input.h"
#include "engine/sprite_renderer.h"
#include "engine/text_mesh.h"

namespace {

constexpr float kMargin = 1.5f;
constexpr float kOrtho = 6.6667f;

// 2000 buttons up a winding path, each a face, a number and a star, all at
// the button's height so that a test can tell which button an item is from.
struct Path {
  explicit Path(bool culled) {
    camera = engine.Create("Camera");
    camera->localPosition = {0, 0, -10};
    camera->Add<eng::Camera>();
    eng::Entity* back = engine.Create("backdrop");  // not in the group: always drawn
    back->Add<eng::SpriteRenderer>(eng::Picture("map_tile_0"));
    parent = engine.Create("mapParent");
    parent->localPosition = {0.1f, -3.5f, 0};
    if (culled) parent->Add<eng::CullGroup>(kMargin);
    for (int i = 0; i < 2000; ++i) {
      eng::Entity* b = engine.Create(std::to_string(i + 1), parent);
      b->localPosition = {(i % 7) * 0.6f - 1.8f, i * 0.333f, 0};
      engine.Create("face", b)->Add<eng::SpriteRenderer>(eng::Picture("map_button_open"));
      engine.Create("number", b)->Add<eng::TextMesh>()->text = std::to_string(i + 1);
      eng::Entity* star = engine.Create("star", b);
      star->localPosition = {0.3f, 0, -0.1f};
      star->Add<eng::SpriteRenderer>(eng::Picture("star_gold"));
    }
  }
  eng::DrawList List() const {
    eng::DrawList out;
    engine.BuildDrawList(out);
    return out;
  }
  eng::Engine engine;
  eng::Entity* camera;
  eng::Entity* parent;
};

// The full list without the items of buttons outside the view and margin;
// `tall`: the camera's heights the window shows the world over.
eng::DrawList Expected(const eng::DrawList& full, float cameraY, float tall = 1) {
  eng::DrawList out = full;
  out.world.clear();
  for (const eng::WorldItem& w : full.world) {
    const bool inGroup = w.picture != "map_tile_0";
    const float reach = kOrtho * tall + kMargin;
    if (!inGroup || (w.position.y >= cameraY - reach && w.position.y <= cameraY + reach))
      out.world.push_back(w);
  }
  return out;
}

TEST(CullGroup, DrawsWhatTheUnculledSceneDrawsNearTheView) {
  // A window taller than the screen shows the world on up and down, as far
  // as a 21:9 shape: what lies there is drawn too.
  struct Window {
    int worldHeight;
    float tall;
  };
  for (const Window w : {Window{0, 1}, Window{800, 1}, Window{1000, 1.25f}, Window{1120, 1.4f}, Window{2000, 1.4f}}) {
    Path culled(true), plain(false);
    eng::InputState in;
    in.worldHeight = w.worldHeight;
    culled.engine.Step(0, in);
    for (float y : {0.0f, 5.0f, 123.4f, 331.2f, 660.0f, 700.0f, -50.0f}) {
      culled.camera->localPosition.y = plain.camera->localPosition.y = y;
      const eng::DrawList got = culled.List();
      EXPECT_EQ(got, Expected(plain.List(), y, w.tall)) << "camera at " << y << ", world " << w.worldHeight << " high";
      if (y >= 0 && y <= 660) {
        EXPECT_GE(got.world.size(), 60u) << "some twenty buttons or more in view at " << y;
      }
      EXPECT_LE(got.world.size(), 280u);
    }
  }
}

TEST(CullGroup, NoticesChildrenThatMoveComeOrHide) {
  Path p(true);
  p.camera->localPosition.y = 100;
  const auto count = [&p](const std::string& text) {
    int n = 0;
    for (const eng::WorldItem& w : p.List().world) n += w.text == text;
    return n;
  };
  ASSERT_EQ(count("1"), 0);
  p.parent->child(0)->localPosition.y = 103.5f;  // level 1 moved up into view
  EXPECT_EQ(count("1"), 1);
  p.parent->child(0)->SetActive(false);
  EXPECT_EQ(count("1"), 0);
  eng::Entity* extra = p.engine.Create("extra", p.parent);
  extra->localPosition = {0, 103.5f, 0};
  p.engine.Create("n", extra)->Add<eng::TextMesh>()->text = "new";
  EXPECT_EQ(count("new"), 1);
  p.engine.Destroy(extra);
  p.engine.Step(1.0 / 60, {});
  EXPECT_EQ(count("new"), 0);
  // The group's own entity may move: the children go with it.
  p.parent->localPosition.y = -100 - 3.5f;
  EXPECT_EQ(count("601"), 1);  // local y 199.8 is world 96.3
  // Turned, the group is not culled at all.
  p.parent->localEuler.z = 1;
  EXPECT_EQ(count("2000"), 1);
}

// A still group draws the same as any while its children stay put, and
// still sees children come and go.
TEST(CullGroup, AStillGroupSeesChildrenComeAndGo) {
  Path still(true), plain(true);
  still.parent->Get<eng::CullGroup>()->still = true;
  // The same view twice running takes the last answer; it must be the same.
  for (float y : {0.0f, 5.0f, 331.2f, 331.2f, 5.0f, 5.0f}) {
    still.camera->localPosition.y = plain.camera->localPosition.y = y;
    EXPECT_EQ(still.List(), plain.List()) << "camera at " << y;
  }
  for (Path* p : {&still, &plain}) {
    eng::Entity* extra = p->engine.Create("extra", p->parent);
    extra->localPosition = {0, 6, 0};
    p->engine.Create("n", extra)->Add<eng::TextMesh>()->text = "new";
  }
  EXPECT_EQ(still.List(), plain.List());
  const auto count = [](const eng::DrawList& l) {
    return std::count_if(l.world.begin(), l.world.end(), [](const eng::WorldItem& w) { return w.text == "new"; });
  };
  EXPECT_EQ(count(still.List()), 1);
  still.engine.Destroy(still.parent->child(still.parent->childCount() - 1));
  still.engine.Step(1.0 / 60, {});
  EXPECT_EQ(count(still.List()), 0);
}

#if GTEST_HAS_DEATH_TEST && !defined(NDEBUG)
TEST(CullGroupDeathTest, AStillGroupStopsOnAChildThatMoved) {
  Path p(true);
  p.parent->Get<eng::CullGroup>()->still = true;
  p.camera->localPosition.y = 100;
  p.List();
  p.parent->child(0)->localPosition.y = 103.5f;
  EXPECT_DEATH(p.List(), "a child of a still group moved");
}
#endif

}  // namespace
