// World transforms through parents and the 2D point query.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/math.h"

namespace {

// Checks world placement through parent chains and the lookup of the front-most collider at a
// point. The first half sets local position, angle and scale and compares the world values with
// results worked out by hand, then solves the other way from world to local. The second half
// places boxes that overlap, are scaled or are mirrored, and asks the engine which one lies under
// a point. Positions are compared within one absolute tolerance on each axis.
constexpr float kTol = 1e-4f;

void ExpectNear(eng::Vec3 actual, eng::Vec3 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, kTol) << what;
  EXPECT_NEAR(actual.y, expected.y, kTol) << what;
  EXPECT_NEAR(actual.z, expected.z, kTol) << what;
}

// ---- transforms -------------------------------------------------------------------

struct PlacementCase {
  const char* name;
  eng::Vec3 parentPosition;
  // Degrees about z, positive counter-clockwise: 90 takes (1, 0) to (0, 1).
  float parentAngle;
  eng::Vec3 parentScale;
  eng::Vec3 childLocal;
  eng::Vec3 expectedWorld;
};

// The child's local position is scaled first, then turned, then moved. In "all three", (1, 0.5)
// scales to (2, 1), turns to (-1, 2) and moves by (1, 2) to (0, 4). Another order would give
// another point.
TEST(Transform, WorldPositionComposesParentTranslationScaleAndRotation) {
  // std::cos and std::sin take radians, hence the division.
  const float c30 = std::cos(30 / eng::kRad2Deg), s30 = std::sin(30 / eng::kRad2Deg);
  const PlacementCase cases[] = {
      {"translation", {10, -5, 1}, 0, {1, 1, 1}, {1, 2, 3}, {11, -3, 4}},
      {"scale per axis", {0, 0, 0}, 0, {2, 3, 4}, {1, 1, 1}, {2, 3, 4}},
      {"quarter turn", {0, 0, 0}, 90, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}},
      {"clockwise turn", {0, 0, 0}, -30, {1, 1, 1}, {2, 0, 0}, {2 * c30, -2 * s30, 0}},
      {"all three", {1, 2, 0}, 90, {2, 2, 1}, {1, 0.5f, 0}, {0, 4, 0}},
      {"mirrored", {0, 0, 0}, 0, {-1, 1, 1}, {3, 1, 0}, {-3, 1, 0}},
  };
  for (const auto& c : cases) {
    eng::Engine engine;
    eng::Entity* parent = engine.Create("parent");
    parent->localPosition = c.parentPosition;
    parent->localEuler = {0, 0, c.parentAngle};
    parent->localScale = c.parentScale;
    eng::Entity* child = engine.Create("child", parent);
    child->localPosition = c.childLocal;
    ExpectNear(child->position(), c.expectedWorld, c.name);
    EXPECT_EQ(child->localPosition, c.childLocal) << c.name << ": reading the world position changes nothing";
  }
}

class Chain : public ::testing::Test {
 protected:
  // Both upper levels turn by 90 and only grand is scaled, unevenly in z, so a level that is
  // skipped or applied in the wrong order shows up in the leaf's position.
  void SetUp() override {
    grand = engine.Create("grand");
    grand->localPosition = {1, 2, 5};
    grand->localEuler = {0, 0, 90};
    grand->localScale = {2, 2, 3};
    mid = engine.Create("mid", grand);
    mid->localPosition = {1, 0, 1};
    mid->localEuler = {0, 0, 90};
    leaf = engine.Create("leaf", mid);
    leaf->localPosition = {1, 0, 0};
  }
  eng::Engine engine;
  eng::Entity* grand = nullptr;
  eng::Entity* mid = nullptr;
  eng::Entity* leaf = nullptr;
};

TEST_F(Chain, ThreeLevelsCompose) {
  ExpectNear(mid->position(), {1, 4, 8}, "mid");
  EXPECT_NEAR(mid->rotation(), 180, kTol);
  // In mid's parent space the leaf is (0, 1, 0) + (1, 0, 1) = (1, 1, 1). Grand scales that to (2,
  // 2, 3), turns it to (-2, 2, 3) and adds (1, 2, 5).
  ExpectNear(leaf->position(), {-1, 4, 8}, "leaf");
  EXPECT_EQ(leaf->lossyScale(), (eng::Vec3{2, 2, 3}));
}

TEST_F(Chain, SetPositionIsTheInverseOfPosition) {
  leaf->SetPosition({3, -2, 7});
  // Undoing grand gives (2, -4, 2), turned back (-4, -2, 2), unscaled (-2, -1, 2/3). Undoing mid
  // gives (-3, -1, -1/3), turned back (-1, 3, -1/3).
  ExpectNear(leaf->localPosition, {-1, 3, -1.0f / 3}, "local solved through turned, scaled parents");
  for (eng::Vec3 world : {eng::Vec3{0, 0, 0}, eng::Vec3{-7.5f, 3.25f, 2}, eng::Vec3{100, -40, -9}}) {
    // Each entity is checked right after it is set, because moving one also moves those below it.
    for (eng::Entity* e : {grand, mid, leaf}) {
      e->SetPosition(world);
      ExpectNear(e->position(), world, e->name());
    }
  }
  // Moving the parent carries the child along; keepWorld re-parenting does not.
  const eng::Vec3 before = leaf->position();
  // Grand has no parent, so its local x is world x and the leaf moves by exactly 1, not by a
  // scaled amount.
  grand->localPosition.x += 1;
  ExpectNear(leaf->position(), {before.x + 1, before.y, before.z}, "child follows parent");
  const eng::Vec3 world = leaf->position();
  eng::Entity* other = engine.Create("other");
  other->localPosition = {-3, 9, 1};
  other->localScale = {0.25f, 0.25f, 1};
  leaf->SetParent(other, /*keepWorld=*/true);
  ExpectNear(leaf->position(), world, "SetParent keepWorld");
  const eng::Vec3 local = leaf->localPosition;
  leaf->SetParent(grand);
  // Compared exactly, since a plain re-parenting has nothing to recompute; the world position may
  // jump.
  EXPECT_EQ(leaf->localPosition, local) << "plain SetParent keeps the local placement";
}

// ---- point query ----------------------------------------------------------------

// Two overlapping 2x2 boxes: "back" at z 0 centred on the origin, "front" at
// z -1 centred on (0.5, 0) under "group". The overlap is x in [-0.5, 1].
struct OverlapScene {
  OverlapScene() {
    back = engine.Create("back");
    back->Add<eng::BoxCollider2D>(eng::Vec2{2, 2});
    group = engine.Create("group");
    front = engine.Create("front", group);
    front->localPosition = {0.5f, 0, -1};
    front->Add<eng::BoxCollider2D>(eng::Vec2{2, 2});
  }
  // Turns a miss into "none", so the case table can expect hits and misses alike as plain strings.
  std::string HitName(eng::Vec2 p) const {
    const eng::BoxCollider2D* hit = engine.OverlapPoint(p);
    return hit ? hit->entity().name() : "none";
  }
  eng::Engine engine;
  eng::Entity* back = nullptr;
  eng::Entity* group = nullptr;
  eng::Entity* front = nullptr;
};

TEST(PointQuery, FrontMostUsableColliderWins) {
  struct Case {
    const char* name;
    // Null leaves the scene as built; calling an empty std::function would throw, so the loop
    // tests it first.
    std::function<void(OverlapScene&)> change;
    eng::Vec2 point;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"overlap: smaller z wins", nullptr, {0.2f, 0}, "front"},
      {"only back", nullptr, {-0.8f, 0.9f}, "back"},
      {"only front", nullptr, {1.4f, -0.9f}, "front"},
      {"outside both", nullptr, {3, 0}, "none"},
      {"front moved behind", [](OverlapScene& s) { s.front->localPosition.z = 2; }, {0.2f, 0}, "back"},
      {"depth through the parent", [](OverlapScene& s) { s.group->localPosition.z = 3; }, {0.2f, 0}, "back"},
      {"disabled collider", [](OverlapScene& s) { s.front->Get<eng::BoxCollider2D>()->enabled = false; },
       {0.2f, 0}, "back"},
      {"inactive entity", [](OverlapScene& s) { s.front->SetActive(false); }, {0.2f, 0}, "back"},
      {"inactive parent", [](OverlapScene& s) { s.group->SetActive(false); }, {0.2f, 0}, "back"},
      {"destroyed, not yet flushed", [](OverlapScene& s) { s.engine.Destroy(s.front); }, {0.2f, 0}, "back"},
      {"template",
       [](OverlapScene& s) {
         // This box would cover (3, 0) at the smallest z of all, so "none" shows that templates
         // are left out of the query.
         eng::Entity* tpl = s.engine.CreateTemplate("tpl");
         tpl->localPosition = {3, 0, -5};
         tpl->Add<eng::BoxCollider2D>(eng::Vec2{10, 10});
       },
       {3, 0}, "none"},
      {"same depth: the one made last",
       [](OverlapScene& s) {
         eng::Entity* twin = s.engine.Create("twin");
         // Front's world z is also -1, and (0.2, 0) lies within half a unit of the twin's centre,
         // so only creation order can decide.
         twin->localPosition = {0, 0, -1};
         twin->Add<eng::BoxCollider2D>(eng::Vec2{1, 1});
       },
       {0.2f, 0}, "twin"},
  };
  for (const auto& c : cases) {
    OverlapScene scene;
    if (c.change) c.change(scene);
    EXPECT_EQ(scene.HitName(c.point), c.expected) << c.name;
  }
}

TEST(PointQueryScale, ColliderFollowsWorldScaleAndOffset) {
  eng::Engine engine;
  eng::Entity* parent = engine.Create("parent");
  parent->localPosition = {1, 1, 0};
  parent->localScale = {3, 0.5f, 1};
  eng::Entity* e = engine.Create("box", parent);
  e->localScale = {1, 2, 1};  // world scale (3, 1)
  auto* box = e->Add<eng::BoxCollider2D>(eng::Vec2{1, 1});
  // The offset is scaled like a child position: x is 1 + 1 * 3 = 4. The box spans x 2.5 to 5.5 and
  // y 0.5 to 1.5, and the probes sit 0.1 either side of those edges. The entity's own position,
  // (1, 1), lies outside.
  box->offset = {1, 0};  // world centre (4, 1), half size (1.5, 0.5)
  struct Probe {
    eng::Vec2 point;
    bool hit;
  };
  for (const Probe& p : {Probe{{4, 1}, true}, Probe{{5.4f, 1}, true}, Probe{{5.6f, 1}, false},
                         Probe{{2.6f, 1.4f}, true}, Probe{{2.4f, 1}, false}, Probe{{4, 1.6f}, false},
                         Probe{{1, 1}, false}}) {
    EXPECT_EQ(engine.OverlapPoint(p.point) == box, p.hit) << p.point.x << "," << p.point.y;
  }
  // The centre moves to 1 + 1 * -3 = -2, and the width must count as a magnitude, or the box would
  // have its edges swapped and hold no point.
  parent->localScale.x = -3;  // mirrored: the box flips to the other side
  EXPECT_EQ(engine.OverlapPoint({-2, 1}), box);
  EXPECT_EQ(engine.OverlapPoint({4, 1}), nullptr);
}

}  // namespace
