// The effects catalogue on a small scene of plain templates: placement,
// turning and stretching, flights, lifetimes and the world differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/grib_manager.h"
#include "board/jewel_spawner.h"
#include "board/player_info.h"
#include "core/game_enums.h"
#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/sprite_renderer.h"
#include "engine/text_mesh.h"
#include "engine/ui.h"
#include "flow/effect_spawner.h"
#include "platform/audio_out.h"
#include "shell/game_services.h"
#include "shell/sound_controller.h"

namespace {

using eng::Vec2;
using eng::Vec3;

// Tolerance for positions and scales. Angles are compared more loosely, at 1e-3 degrees or more.
constexpr float kEps = 1e-4f;

// A bare engine without a loaded scene, holding just what EffectSpawner refers to. Template i is
// named "Fx<i>", which is how the tests later recognise its clones.
class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<eng::Engine>(nullptr, 3);
    engine->log().SetEcho(false);
    // Mode 1 is the default for the tests here; those about world or mode differences overwrite it
    // before they call the effect.
    PLayerInfo::MODE(*engine) = 1;
    services.ProvideTo(*engine);
    engine->Create("SoundController")->Add<SoundController>();

    auto* spawner = engine->Create("JewelSpawner")->Add<JewelSpawner>();
    // The names carry their index, so a test can tell from the picture alone which entry a jewel
    // type selected.
    spawner->JewelSprite = {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7"};

    fx = engine->Create("EffectSpawner")->Add<EffectSpawner>();
    fx->jewelSpawner = spawner;
    fx->parent = engine->Create("Effects");
    fx->JewelCrashParent = engine->Create("CrashParent");
    // The offset makes local and world coordinates differ, so the pool test notices a slot that
    // was placed in world space.
    fx->JewelCrashParent->localPosition = {-3, -4, 0};
    // 270 / 90 = 3, so a beam at x scale 1 is 3 units long. A target 5 units away therefore needs
    // a scale of 5/3.
    fx->LightingWidth = 270;
    fx->itemWidth = 90;
    fx->EffectTemplates.resize(15);
    for (int i = 0; i < 15; ++i) {
      // Slot 3 stays an empty reference; no test here asks for that effect.
      if (i == 3) continue;
      eng::Entity* t = engine->CreateTemplate("Fx" + std::to_string(i));
      t->Add<eng::SpriteRenderer>("fx" + std::to_string(i));
      // A depth that no effect sets by itself. A clone at -1.5 kept its template's depth, while
      // one at -0.22 or -2.2 was given a new one.
      t->localPosition.z = -1.5f;
      fx->EffectTemplates[static_cast<size_t>(i)] = t;
    }
    // ScoreEff writes its number into this child, which the score test reads back as child 0 of
    // the clone.
    engine->Create("Text", fx->EffectTemplates[4].get())->Add<eng::TextMesh>();
    // The root's own picture is off, so what is seen of the win star is its Glow child, and the
    // fade is measured there.
    fx->EffectTemplates[8]->Get<eng::SpriteRenderer>()->enabled = false;
    engine->Create("Glow", fx->EffectTemplates[8].get())->Add<eng::SpriteRenderer>("glow");
    fx->EffectTemplates[8]->localScale = {0.5f, 0.5f, 1};
    // The uneven y scale shows whether stretching a beam changes its thickness too: y has to
    // remain 0.8.
    fx->EffectTemplates[11]->localScale = {1, 0.8f, 1};

    auto* glass = engine->Create("RedGlass")->Add<eng::Animator>();
    fx->redglass = glass;

    eng::Entity* bar = engine->Create("EnergyBar");
    bar->Add<eng::UIRect>(Vec2{0.5f, 0}, Vec2{0, 100}, Vec2{300, 22});
    fx->Energy = bar->Add<eng::UIImage>("bar");
  }
  // Advances in fixed frames of 1/60 s, so a lifetime in seconds times 60 is the number of frames
  // to wait.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(1.0 / 60.0, {});
  }
  // Counts exact names in the silent output's log. The cast relies on GameServices::ForTests
  // supplying a SilentAudioOut, and the count covers the whole test so far, not just the last
  // call.
  int Played(const std::string& what) {
    const auto& p = static_cast<plat::SilentAudioOut&>(*services.audio).played;
    return static_cast<int>(std::count(p.begin(), p.end(), what));
  }
  // The live clones of template i under the effects parent.
  std::vector<eng::Entity*> Clones(int i) {
    // The raw pointers are good only until frames run, because an effect may end in any of them.
    // Tests that step on keep an EntityRef, which turns false once the entity is gone.
    std::vector<eng::Entity*> out;
    for (eng::Entity* c : fx->parent->children())
      if (c->name() == "Fx" + std::to_string(i) && !c->destroyed()) out.push_back(c);
    return out;
  }
  // The Render child comes first, so it is child 0. Effects put on the picture hang under it,
  // while those put on the jewel itself follow as child 1.
  eng::Entity* JewelEntity() {
    eng::Entity* jewel = engine->Create("Jewel");
    jewel->localPosition = {1, 2, 0};
    engine->Create("Render", jewel);
    return jewel;
  }

  // Declared before the engine, so it is destroyed after it: members go in reverse order, and the
  // engine uses these services until its end.
  GameServices services = GameServices::ForTests();
  std::unique_ptr<eng::Engine> engine;
  // Owned by its entity in the engine; valid as long as the engine lives.
  EffectSpawner* fx = nullptr;
};

// The angle is that of the line from start to target, and the x scale is its length divided by the
// 3 units of an unscaled beam. For (0,0) to (3,4) that gives 53.13 degrees and 5/3.
TEST_F(EffectsTest, BeamTurnsTowardsItsTargetAndSpansTheDistance) {
  struct Case {
    Vec3 from, to;
    float degrees, scaleX;
  };
  const Case cases[] = {
      {{0, 0, 0}, {3, 0, 0}, 0, 1},          {{0, 0, 0}, {0, 5, 0}, 90, 5.0f / 3},
      {{2, 2, 0}, {0, 2, 0}, 180, 2.0f / 3}, {{1, 1, 0}, {1, -2, 0}, -90, 1},
      {{0, 0, 0}, {3, 4, 0}, 53.130102f, 5.0f / 3},
  };
  for (const Case& c : cases) {
    eng::Entity* beam = fx->MGE(c.from, c.to, false);
    ASSERT_NE(beam, nullptr);
    EXPECT_NEAR(beam->rotation(), c.degrees, 1e-3f);
    EXPECT_NEAR(beam->localScale.x, c.scaleX, kEps);
    EXPECT_FLOAT_EQ(beam->localScale.y, 0.8f) << "only the length stretches";
    // The beam is anchored at its start, not at the middle of the span, and its depth is fixed at
    // -0.22 whatever the template says.
    EXPECT_EQ(beam->position(), (Vec3{c.from.x, c.from.y, -0.22f}));
  }
  // One shot sound for each of the five beams.
  EXPECT_EQ(Played("effect:Gun"), 5);
}

TEST_F(EffectsTest, BeamPlacementForms) {
  // With true as the last argument the start point isn't used for placement: the beam stands at
  // the origin instead of (2,3).
  EXPECT_EQ(fx->MGE({2, 3, 0}, {4, 3, 0}, true)->position(), (Vec3{0, 0, -0.22f}));
  // A float as third argument selects the form that shifts the depth: -0.22 - 0.4 = -0.62. Place
  // and stretch stay as in the plain form, here 2 units / 3.
  eng::Entity* deep = fx->MGE(Vec3{2, 3, 0}, Vec3{4, 3, 0}, -0.4f);
  EXPECT_NEAR(deep->position().x, 2, kEps);
  EXPECT_NEAR(deep->position().y, 3, kEps);
  EXPECT_NEAR(deep->position().z, -0.62f, kEps);
  EXPECT_NEAR(deep->localScale.x, 2.0f / 3, kEps);
}

TEST_F(EffectsTest, ProjectileFliesStraightToItsTargetAtTheShiftedDepth) {
  const Vec3 from{1, -2, 0}, to{-2, 4, 0};
  eng::Entity* shot = fx->MGE2(from, to, -0.4f);
  ASSERT_NE(shot, nullptr);
  // Taken while the shot is alive, so that its end can be seen without touching a dead pointer.
  const eng::EntityRef ref = shot;
  // The line runs 3 to the left and 6 up, which is about 116.6 degrees. atan2 is needed because a
  // plain quotient would lose the quadrant.
  EXPECT_NEAR(shot->rotation(), std::atan2(6.0f, -3.0f) * eng::kRad2Deg, 1e-3f);
  EXPECT_EQ(Played("effect:Gun"), 1);
  // One frame of flight is 1/24 of the way.
  const float frame = Vec2::Distance(from.xy(), to.xy()) / 24;
  Step(12);
  // Twelve of the 24 frames reach the midpoint (-0.5, 1). The path is about 6.71 long, so two
  // frames of slack are about 0.56 units.
  EXPECT_NEAR(Vec2::Distance(ref->position().xy(), {-0.5f, 1}), 0, 2 * frame);
  EXPECT_NEAR(ref->position().z, -0.62f, kEps);
  // Frame 23 is the last one checked in flight. Two more make 25, past the 24 frames that 0.4 s
  // last.
  Step(11);
  ASSERT_TRUE(ref);
  EXPECT_NEAR(Vec2::Distance(ref->position().xy(), to.xy()), 0, 3 * frame);
  Step(2);
  EXPECT_FALSE(ref) << "gone after 0.4 s";
}

// Brackets each lifetime from both sides: 0.5 s is 30 frames, so the clone must exist after 28 and
// be gone after 32.
TEST_F(EffectsTest, EachFreeEffectLivesItsFixedTime) {
  struct Case {
    const char* name;
    std::function<void()> make;
    int templ;
    float seconds;
  };
  ::Jewel jewel;
  const Case cases[] = {
      {"boom", [&] { fx->boom({1, 1, 0}); }, 1, 0.5f},
      {"ScoreEff", [&] { fx->ScoreEff(20, {1, 1, 0}); }, 4, 0.5f},
      {"FireArrow", [&] { fx->FireArrow({1, 1, 0}, false); }, 6, 0.4f},
      {"StarWinEffect", [&] { fx->StarWinEffect({1, 1, 0}); }, 8, 1.0f},
      {"MGE", [&] { fx->MGE({0, 0, 0}, {1, 1, 0}, false); }, 11, 0.4f},
      {"MiniStar", [&] { fx->MiniStar({1, 1, 0}, jewel); }, 12, 1.2f},
      {"Blur", [&] { fx->Blur({1, 1, 0}); }, 13, 0.4f},
      {"MGE2", [&] { fx->MGE2({0, 0, 0}, {1, 1, 0}, false); }, 14, 0.4f},
  };
  for (const Case& c : cases) {
    c.make();
    const std::vector<eng::Entity*> made = Clones(c.templ);
    // Exactly one clone also shows that the call made no extra copies of its template.
    ASSERT_EQ(made.size(), 1u) << c.name;
    const eng::EntityRef ref = made[0];
    // Rounded, because 0.4f * 60 need not come out as exactly 24 and truncation could lose a
    // frame.
    const int frames = static_cast<int>(std::lround(c.seconds * 60));
    Step(frames - 2);
    EXPECT_TRUE(ref) << c.name << " is still there just before " << c.seconds << " s";
    Step(4);
    EXPECT_FALSE(ref) << c.name << " is gone just after " << c.seconds << " s";
  }
  // Only boom makes this sound; the other seven effects leave the count at one.
  EXPECT_EQ(Played("effect:Boom"), 1);
}

// Over 60 frames the scale goes from the template's 0.5 to 3, the place from (2,-1) to the origin
// and the glow's alpha from 1 to 0. The checks at half way and shortly before the end pin all
// three to the same second.
TEST_F(EffectsTest, StarWinEffectGrowsGlidesHomeAndFadesWithinItsSecond) {
  fx->StarWinEffect({2, -1, 0});
  ASSERT_EQ(Clones(8).size(), 1u);
  const eng::EntityRef win = Clones(8)[0];
  EXPECT_EQ(win->position(), (Vec3{2, -1, -1.5f})) << "keeps its own depth";
  const eng::Animation* anim = win->Get<eng::Animation>();
  ASSERT_NE(anim, nullptr);
  EXPECT_TRUE(anim->IsPlaying("Startwin"));
  Step(31);  // half way
  const eng::SpriteRenderer* glow = win->child(0)->Get<eng::SpriteRenderer>();
  // The midpoint of 0.5 and 3 is 1.75, on both axes.
  EXPECT_NEAR(win->localScale.x, (0.5f + 3) / 2, 0.05f);
  EXPECT_NEAR(win->localScale.y, (0.5f + 3) / 2, 0.05f);
  EXPECT_NEAR(win->position().x, 1, 0.03f);
  EXPECT_NEAR(win->position().y, -0.5f, 0.03f);
  EXPECT_FLOAT_EQ(win->position().z, -1.5f);
  EXPECT_NEAR(glow->color.a, 0.5f, 0.03f);
  // 58 frames in all, just short of the end: the star must be nearly full size and nearly
  // transparent, yet still there.
  Step(27);
  ASSERT_TRUE(win);
  EXPECT_GT(win->localScale.x, 2.8f);
  EXPECT_LT(glow->color.a, 0.1f);
  Step(4);
  EXPECT_FALSE(win);
}

// The jewel's type picks the picture by index, but the magic type shows p7, the last one.
TEST_F(EffectsTest, MiniStarShowsTheJewelsPictureAndFliesToTheTop) {
  struct Case {
    int type;
    const char* picture;
  };
  for (const Case c : {Case{0, "p0"}, Case{5, "p5"}, Case{kMagicType, "p7"}}) {
    ::Jewel j;
    j.JewelType = c.type;
    fx->MiniStar({2, -3, 0}, j);
    const std::vector<eng::Entity*> stars = Clones(12);
    // Each round needs the previous star gone, which the last check of the loop has established.
    ASSERT_EQ(stars.size(), 1u);
    const eng::EntityRef star = stars[0];
    EXPECT_EQ(star->Get<eng::SpriteRenderer>()->picture, c.picture) << "type " << c.type;
    EXPECT_EQ(star->localScale, (Vec3{0.3f, 0.3f, 0.3f}));
    // After one frame the star is still close to where it started, so a jump straight to the
    // target would fail here.
    Step(1);
    EXPECT_NEAR(star->position().x, 2, 0.05f);
    EXPECT_NEAR(star->position().y, -3, 0.05f);
    EXPECT_FLOAT_EQ(star->position().z, -2.2f);
    // 71 of the 72 frames that 1.2 s last: the star is still alive and almost at its target.
    Step(70);
    EXPECT_NEAR(Vec2::Distance(star->position().xy(), {0, 4.518f}), 0, 0.3f);
    Step(3);
    EXPECT_FALSE(star);
  }
}

TEST_F(EffectsTest, RedGlassFlashesOnlyInLevelGames) {
  struct Case {
    unsigned char mode;
    int flashes;
  };
  int total = 0;
  for (const Case c : {Case{1, 1}, Case{10, 1}, Case{0, 0}}) {
    PLayerInfo::MODE(*engine) = c.mode;
    fx->glass();
    // The trigger count is never reset, so it is compared with a running total: 1 after mode 1, 2
    // after mode 10, and still 2 after classic.
    total += c.flashes;
    EXPECT_EQ(fx->redglass->TriggerCount("Active"), total) << "mode " << int(c.mode);
  }
}

TEST_F(EffectsTest, ColumnArrowsTurnAndRowArrowsDoNot) {
  fx->FireArrow({1, 2, 0}, true);
  fx->FireArrow({3, 4, 0}, false);
  const std::vector<eng::Entity*> arrows = Clones(6);
  ASSERT_EQ(arrows.size(), 2u);
  EXPECT_FLOAT_EQ(arrows[0]->rotation(), 90);
  EXPECT_EQ(arrows[0]->position(), (Vec3{1, 2, -2.2f}));
  EXPECT_FLOAT_EQ(arrows[1]->rotation(), 0);
  EXPECT_EQ(arrows[1]->position(), (Vec3{3, 4, -2.2f}));
}

TEST_F(EffectsTest, ScoreEffectShowsTheNumberAtItsOwnDepth) {
  fx->ScoreEff(30, {1.5f, -2, 0.7f});
  ASSERT_EQ(Clones(4).size(), 1u);
  const eng::Entity* score = Clones(4)[0];
  // Only x and y come from the argument. The 0.7 passed as z is dropped in favour of the
  // template's -1.5.
  EXPECT_EQ(score->position(), (Vec3{1.5f, -2, -1.5f}));
  EXPECT_EQ(score->child(0)->Get<eng::TextMesh>()->text, "30");
}

// These effects become children of the jewel or of its picture, so they have no timer of their own
// and end with the jewel.
TEST_F(EffectsTest, JewelEffectsStayOnTheJewelForItsWholeLife) {
  eng::Entity* jewel = JewelEntity();
  fx->Enchant(jewel);
  fx->ThunderRow(jewel, COLLUMN_LIGHTING);
  fx->Clock(jewel);
  eng::Entity* other = JewelEntity();
  fx->ThunderRow(other, ROW_LIGHTING);

  ASSERT_EQ(jewel->childCount(), 2);
  const eng::EntityRef enchant = jewel->child(1);
  EXPECT_EQ(enchant->name(), "Fx2");
  // Local, not world: the jewel stands at (1,2), but the clone keeps the template's own offset
  // beneath it.
  EXPECT_EQ(enchant->localPosition, (Vec3{0, 0, -1.5f})) << "template placement under the jewel";
  eng::Entity* picture = jewel->child(0);
  ASSERT_EQ(picture->childCount(), 2);
  EXPECT_EQ(picture->child(0)->name(), "Fx5");
  EXPECT_FLOAT_EQ(picture->child(0)->localEuler.z, 90);
  EXPECT_EQ(picture->child(1)->name(), "Fx7");
  ASSERT_EQ(other->child(0)->childCount(), 1);
  EXPECT_FLOAT_EQ(other->child(0)->child(0)->localEuler.z, 0);

  // Ten seconds, far beyond the longest timed effect at 1.2 s.
  Step(600);
  EXPECT_TRUE(enchant);
  // Destroying the parent makes references to its children false at once; no frame is needed in
  // between.
  engine->Destroy(jewel);
  EXPECT_FALSE(enchant);
}

// The slot is made inactive and unattended, ready to be shown later. Its place is local to the
// crash parent, with a depth of -0.2.
TEST_F(EffectsTest, CrashPoolSlotWaitsHiddenAtItsPlace) {
  eng::Entity* slot = fx->JewelCash({2, 3});
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->parent(), fx->JewelCrashParent.get());
  EXPECT_EQ(slot->localPosition, (Vec3{2, 3, -0.2f}));
  EXPECT_FALSE(slot->activeSelf());
  Step(120);
  EXPECT_TRUE(slot->ref()) << "pooled: no lifetime";
}

TEST_F(EffectsTest, IceAndLockBreaksStandOnTheirCell) {
  engine->Create("GribManager")->Add<GribManager>();
  eng::Entity* cell = engine->Create("Cell");
  // A depth other than zero, so that taking over only the cell's x and y would be noticed.
  cell->localPosition = {5, 6, 0.2f};
  Board::Of(*engine).PlaceCellEntity(2, 3, cell);
  fx->IceCrash({2, 3});
  fx->LockCrash({2, 3});
  fx->IceCrash({4, 4});   // no cell there
  fx->LockCrash({9, -1});  // off the board
  ASSERT_EQ(Clones(9).size(), 1u);
  ASSERT_EQ(Clones(10).size(), 1u);
  EXPECT_EQ(Clones(9)[0]->position(), cell->position());
  EXPECT_EQ(Clones(10)[0]->position(), cell->position());
  // Still there after 28 frames and gone after 32, which puts the life of both effects at about
  // half a second.
  Step(28);
  EXPECT_EQ(Clones(9).size(), 1u);
  Step(4);
  EXPECT_TRUE(Clones(9).empty());
  EXPECT_TRUE(Clones(10).empty());
}

TEST_F(EffectsTest, BoltStartsAtTheEnergyBarAndDiffersByWorld) {
  // The bar's centre is 100 canvas pixels below the top: 300 px above the
  // middle of an 800 px screen, 60 px per unit, so 5 units up.
  const Vec3 cell{3, 1, 0.2f};
  fx->Thunder(cell);
  ASSERT_EQ(Clones(11).size(), 1u);
  const eng::Entity* beam = Clones(11)[0];
  EXPECT_NEAR(beam->position().x, 0, 1e-3f);
  EXPECT_NEAR(beam->position().y, 5, 1e-3f);
  EXPECT_NEAR(beam->position().z, -0.62f, kEps);
  // From (0,5) to (3,1) is 3 right and 4 down: 5 units long, hence the 5/3 stretch, at about -53.1
  // degrees.
  EXPECT_NEAR(beam->rotation(), std::atan2(-4.0f, 3.0f) * eng::kRad2Deg, 1e-2f);
  EXPECT_NEAR(beam->localScale.x, 5.0f / 3, 1e-3f);
  EXPECT_TRUE(Clones(14).empty());

  PLayerInfo::MODE(*engine) = 10;
  fx->Thunder(cell);
  // No frame has run since the first bolt, so its beam is still alive. A second beam would make
  // the count two.
  EXPECT_EQ(Clones(11).size(), 1u) << "no beam in the secondary world";
  ASSERT_EQ(Clones(14).size(), 1u);
  const eng::EntityRef shot = Clones(14)[0];
  EXPECT_NEAR(shot->position().z, -0.62f, kEps);
  // One frame before the 0.4 s are over. The path is 5 units, about 0.21 a frame, so 0.5 allows
  // for a little more than two frames.
  Step(23);
  ASSERT_TRUE(shot);
  EXPECT_NEAR(Vec2::Distance(shot->position().xy(), cell.xy()), 0, 0.5f);
}

TEST_F(EffectsTest, AMissingTemplateLosesOnlyThatEffect) {
  // The list keeps its length and only the entries are empty, so this tests a missing template,
  // not an index out of range.
  fx->EffectTemplates.assign(15, eng::EntityRef());
  fx->boom({0, 0, 0});
  // The repeated call would write a second line if the message weren't limited to one per
  // template.
  fx->boom({0, 0, 0});
  EXPECT_EQ(fx->MGE({0, 0, 0}, {1, 0, 0}, false), nullptr);
  EXPECT_EQ(fx->MGE2({0, 0, 0}, {1, 0, 0}, -0.4f), nullptr);
  EXPECT_EQ(fx->JewelCash({1, 1}), nullptr);
  fx->ScoreEff(10, {0, 0, 0});
  fx->Enchant(JewelEntity());
  Step(2);
  // None of the calls may leave a half-made clone behind.
  EXPECT_TRUE(fx->parent->children().empty());
  const auto& lines = engine->log().lines();
  // The space after the 1 in the search text keeps templates 10 to 14 from matching.
  EXPECT_LE(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("template 1 ") != std::string::npos; }),
            1)
      << "one line per missing template, not per call";
}

}  // namespace
