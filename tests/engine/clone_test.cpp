// Templates and clones: inert templates, deep independent copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/box_collider.h"
#include "engine/component.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/sprite_renderer.h"
#include "tests/engine/engine_test_support.h"

namespace {

using enginetest::Journal;
using enginetest::Recorder;
using enginetest::RunFrames;

// Counting, rather than just finding, lets the tests tell one drawn copy from two and catch a
// template drawn beside its clone.
int CountPictures(const eng::DrawList& list, const std::string& picture) {
  int n = 0;
  for (const auto& item : list.world) n += item.picture == picture;
  return n;
}

// Every component in the tree must belong to the entity that holds it.
void ExpectComponentsOwnedBy(const eng::Entity& e) {
  // Compares addresses, because a copied component that still pointed at its source entity would
  // have equal fields and pass the other checks.
  for (const auto& c : e.components()) EXPECT_EQ(&c->entity(), &e) << e.name();
  for (const eng::Entity* child : e.children()) ExpectComponentsOwnedBy(*child);
}

// Gives every test a fresh engine holding one two-level template and a live board to clone under.
// The values set here are unlike defaults, so a field that a clone fails to copy shows up as a
// difference.
class CloneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tpl = engine.CreateTemplate("Jewel");
    tpl->localPosition = {1, 2, -1};
    tpl->localScale = {0.5f, 0.5f, 1};
    tpl->localEuler = {0, 0, 30};
    tpl->Add<eng::SpriteRenderer>("jewel_pic");
    tpl->Add<eng::BoxCollider2D>(eng::Vec2{2, 2});
    rec = tpl->Add<Recorder>(&journal, "jewel");
    rec->value = 7;
    rec->values = {1, 2, 3};
    // Glow is made with plain Create; it becomes a template only through its parent.
    glow = engine.Create("Glow", tpl);
    glow->localPosition = {0, 0.5f, 0};
    glowSprite = glow->Add<eng::SpriteRenderer>("glow_pic");
    glowSprite->color.a = 0.5f;
    glow->Add<Recorder>(&journal, "glow");
    board = engine.Create("Board");
    // The offset and scale make local and world placement differ: a clone at local (1, 2) under
    // this board lands at 10 + 2 * 1 = 12 and 0 + 2 * 2 = 4.
    board->localPosition = {10, 0, 0};
    board->localScale = {2, 2, 1};
  }

  eng::Engine engine;
  Journal journal;
  // The pointers from here on are set in SetUp and refer to objects made through the engine. Apart
  // from board, they lead to the template side, so tests compare clones against them.
  eng::Entity* tpl = nullptr;
  Recorder* rec = nullptr;
  eng::Entity* glow = nullptr;
  eng::SpriteRenderer* glowSprite = nullptr;
  eng::Entity* board = nullptr;
};

TEST_F(CloneTest, TemplatesNeverAwakeUpdateDrawOrCollide) {
  RunFrames(engine, 3);
  EXPECT_TRUE(journal.lines.empty());
  eng::DrawList list;
  engine.BuildDrawList(list);
  EXPECT_EQ(CountPictures(list, "jewel_pic"), 0);
  EXPECT_EQ(CountPictures(list, "glow_pic"), 0);
  // The point is the template's own position, at the middle of its collider, so a live collider
  // there would be hit.
  EXPECT_EQ(engine.OverlapPoint({1, 2}), nullptr);
  EXPECT_EQ(engine.Find("Glow"), nullptr);
  EXPECT_TRUE(glow->isTemplate()) << "everything under a template root is template";

  // A behaviour added to a template later stays inert too.
  glow->Add<Recorder>(&journal, "late");
  RunFrames(engine, 1);
  EXPECT_TRUE(journal.lines.empty());
}

TEST_F(CloneTest, CloneCopiesTreeComponentsAndFieldsUnderTheNewParent) {
  // No frame has run yet, so the awake lines expected below carry the number 0 and must come from
  // Clone itself.
  eng::Entity* copy = engine.Clone(*tpl, board);

  EXPECT_NE(copy, tpl);
  EXPECT_FALSE(copy->isTemplate());
  EXPECT_EQ(copy->parent(), board);
  EXPECT_EQ(copy->name(), "Jewel");
  EXPECT_EQ(copy->localPosition, tpl->localPosition);
  EXPECT_EQ(copy->localScale, tpl->localScale);
  EXPECT_EQ(copy->localEuler, tpl->localEuler);
  EXPECT_EQ(copy->position(), (eng::Vec3{12, 4, -1})) << "local placement kept under the scaled parent";

  ASSERT_EQ(copy->childCount(), 1);
  eng::Entity* copyGlow = copy->child(0);
  EXPECT_NE(copyGlow, glow);
  EXPECT_EQ(copyGlow->name(), "Glow");
  EXPECT_EQ(copyGlow->parent(), copy);
  EXPECT_EQ(copyGlow->localPosition, glow->localPosition);

  auto* copyRec = copy->Get<Recorder>();
  ASSERT_NE(copyRec, nullptr);
  EXPECT_NE(copyRec, rec);
  EXPECT_EQ(copyRec->value, 7);
  EXPECT_EQ(copyRec->values, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(copyRec->tag(), "jewel");
  ASSERT_NE(copy->Get<eng::BoxCollider2D>(), nullptr);
  EXPECT_EQ(copy->Get<eng::BoxCollider2D>()->size, (eng::Vec2{2, 2}));
  auto* copySprite = copyGlow->Get<eng::SpriteRenderer>();
  ASSERT_NE(copySprite, nullptr);
  EXPECT_NE(copySprite, glowSprite);
  EXPECT_EQ(copySprite->picture, "glow_pic");
  EXPECT_EQ(copySprite->color.a, 0.5f);
  // Equal counts catch a component that was skipped or copied twice, which looking up single types
  // would miss.
  EXPECT_EQ(copy->components().size(), tpl->components().size());
  ExpectComponentsOwnedBy(*copy);

  // The copy awakes at once, parents first, and starts in the next frame.
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"awake jewel 0", "awake glow 0"}));
  RunFrames(engine, 1);
  EXPECT_EQ(journal.Count("start jewel 1"), 1);
  // The template's recorder carries the same tag, so a count of one is what shows that it stayed
  // silent.
  EXPECT_EQ(journal.Count("update jewel 1"), 1) << "only the copy updates";
  EXPECT_EQ(journal.Count("update glow 1"), 1);
}

TEST_F(CloneTest, ChangingTheCloneLeavesTheTemplateAlone) {
  eng::Entity* copy = engine.Clone(*tpl, board);
  eng::Entity* copyGlow = copy->child(0);
  copy->Get<Recorder>()->value = 9;
  // A clone sharing the vector's storage with the template would make the template's values grow
  // to four here.
  copy->Get<Recorder>()->values.push_back(4);
  copyGlow->Get<eng::SpriteRenderer>()->color.a = 1;
  copyGlow->Get<eng::SpriteRenderer>()->picture = "other_pic";
  copyGlow->localPosition.y = 3;
  copy->localScale = {4, 4, 4};
  engine.Create("Extra", copy);
  engine.Destroy(copyGlow);
  // Destroy takes effect at the end of a frame, so one has to run before the template is checked
  // for damage.
  RunFrames(engine, 1);

  EXPECT_EQ(rec->value, 7);
  EXPECT_EQ(rec->values, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(glowSprite->color.a, 0.5f);
  EXPECT_EQ(glowSprite->picture, "glow_pic");
  EXPECT_EQ(glow->localPosition.y, 0.5f);
  EXPECT_EQ(tpl->localScale, (eng::Vec3{0.5f, 0.5f, 1}));
  ASSERT_EQ(tpl->childCount(), 1);
  EXPECT_EQ(tpl->child(0), glow);

  // The template still makes whole copies afterwards, and they are drawn.
  eng::Entity* second = engine.Clone(*tpl);
  ASSERT_EQ(second->childCount(), 1);
  EXPECT_EQ(second->child(0)->Get<eng::SpriteRenderer>()->picture, "glow_pic");
  EXPECT_EQ(second->position(), tpl->localPosition) << "without a parent, the local placement is the world one";
  eng::DrawList list;
  engine.BuildDrawList(list);
  EXPECT_EQ(CountPictures(list, "jewel_pic"), 2);
  // Two clones are alive but the first has lost its glow, so only the second contributes one.
  EXPECT_EQ(CountPictures(list, "glow_pic"), 1);
  // The template's collider stands at the same point, so comparing with the clone's own pointer
  // shows which of them was found.
  EXPECT_EQ(engine.OverlapPoint(second->position().xy()), second->Get<eng::BoxCollider2D>());
}

TEST_F(CloneTest, CopyIsActiveAsTheTemplateIsAndHasItsOwnLifecycle) {
  // Hiding only the child shows that the active flag is copied for each entity, not just for the
  // root.
  glow->SetActive(false);
  eng::Entity* copy = engine.Clone(*tpl, board);
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_FALSE(copy->child(0)->activeSelf());
  RunFrames(engine, 2);
  EXPECT_FALSE(journal.Has("start glow 1"));

  tpl->SetActive(false);
  eng::Entity* hiddenCopy = engine.Clone(*tpl);
  EXPECT_FALSE(hiddenCopy->activeSelf());

  // Copying a live, started entity gives the copy its own Awake and Start.
  journal.lines.clear();
  eng::Entity* copyOfCopy = engine.Clone(*copy);
  // The source sits under the board, yet its clone gets no parent: the parent comes from the
  // argument, not from the source.
  EXPECT_EQ(copyOfCopy->parent(), nullptr);
  EXPECT_TRUE(journal.Has("awake jewel 2"));
  RunFrames(engine, 1);
  EXPECT_EQ(journal.Count("start jewel 3"), 1) << "only the new copy starts; the first one already has";
  // The two updates are from copy and copyOfCopy; hiddenCopy is inactive and the template inert,
  // so neither adds a line.
  EXPECT_EQ(journal.Count("update jewel 3"), 2);
}

}  // namespace
