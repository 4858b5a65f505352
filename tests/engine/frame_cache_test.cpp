// The draw walk and the animation phase keep what they found last frame
// (each entity's drawing components, the clips that play). Whatever changes
// between two frames must show in the very next one, as if nothing were kept.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/input.h"
#include "engine/light.h"
#include "engine/sprite_renderer.h"
#include "engine/text_mesh.h"
#include "tests/engine/engine_test_support.h"

namespace {

class Idle : public eng::BehaviourOf<Idle> {};

// What the world items say, in drawing order: pictures, texts and lights by
// what tells them apart.
std::vector<std::string> Shown(const eng::DrawList& list) {
  std::vector<std::string> out;
  for (const eng::WorldItem& w : list.world) {
    switch (w.kind) {
      case eng::WorldItem::Kind::Sprite: out.push_back(w.picture); break;
      case eng::WorldItem::Kind::Text: out.push_back("text:" + w.text); break;
      case eng::WorldItem::Kind::Light: out.push_back("light"); break;
    }
  }
  return out;
}

struct Scene {
  Scene() {
    // Siblings at one depth draw in creation order; each entity's items in
    // component order.
    a = engine.Create("a");
    a->Add<Idle>();
    a->Add<eng::SpriteRenderer>(eng::Picture("a0"));
    b = engine.Create("b");
    b->Add<eng::SpriteRenderer>(eng::Picture("b0"));
    bare = engine.Create("bare");
    bare->Add<Idle>();
  }
  // A frame, then the list the next frame shows.
  std::vector<std::string> Next() {
    engine.Step(enginetest::kStep, eng::InputState{});
    eng::DrawList list;
    engine.BuildDrawList(list);
    return Shown(list);
  }
  eng::Engine engine;
  eng::Entity* a;
  eng::Entity* b;
  eng::Entity* bare;
};

using Strings = std::vector<std::string>;
using enginetest::Journal;

TEST(DrawCache, ChangesBetweenFramesShowInTheNextList) {
  struct Case {
    const char* what;
    std::function<void(Scene&)> change;
    Strings expected;
  };
  const std::vector<Case> cases = {
      {"a sprite added to an entity that drew nothing",
       [](Scene& s) { s.bare->Add<eng::SpriteRenderer>(eng::Picture("n0")); },
       {"a0", "b0", "n0"}},
      {"a second sprite after a behaviour, in component order",
       [](Scene& s) { s.a->Add<eng::SpriteRenderer>(eng::Picture("a1")); },
       {"a0", "a1", "b0"}},
      {"a text and a light",
       [](Scene& s) {
         s.bare->Add<eng::TextMesh>()->text = "hi";
         s.b->Add<eng::Light>();
       },
       {"a0", "b0", "light", "text:hi"}},
      {"a sprite switched off", [](Scene& s) { s.a->Get<eng::SpriteRenderer>()->enabled = false; }, {"b0"}},
      {"a picture changed", [](Scene& s) { s.b->Get<eng::SpriteRenderer>()->picture = "b9"; }, {"a0", "b9"}},
      {"a child made under a drawn entity",
       [](Scene& s) { s.engine.Create("c", s.a)->Add<eng::SpriteRenderer>(eng::Picture("c0")); },
       {"a0", "b0", "c0"}},
      {"an entity destroyed", [](Scene& s) { s.engine.Destroy(s.a); }, {"b0"}},
      {"an entity moved under a hidden one",
       [](Scene& s) {
         eng::Entity* hidden = s.engine.Create("hidden");
         hidden->SetActive(false);
         s.a->SetParent(hidden);
       },
       {"b0"}},
      {"an entity hidden", [](Scene& s) { s.b->SetActive(false); }, {"a0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    ASSERT_EQ(s.Next(), (Strings{"a0", "b0"}));
    c.change(s);
    EXPECT_EQ(s.Next(), c.expected);
  }
}

TEST(DrawCache, ASwitchedOffSpriteComesBackWhenSwitchedOn) {
  Scene s;
  auto* sprite = s.b->Get<eng::SpriteRenderer>();
  sprite->enabled = false;
  EXPECT_EQ(s.Next(), (Strings{"a0"}));
  sprite->enabled = true;
  EXPECT_EQ(s.Next(), (Strings{"a0", "b0"}));
}

// An entity not visited while the scene changed elsewhere keeps what it
// found before; shown again, it must draw its own components, not whatever
// the others found meanwhile.
TEST(DrawCache, AnEntityHiddenWhileOthersChangedDrawsItsOwnWhenShown) {
  Scene s;
  s.a->SetActive(false);
  EXPECT_EQ(s.Next(), (Strings{"b0"}));
  s.bare->Add<eng::SpriteRenderer>(eng::Picture("n0"));
  s.b->Add<eng::SpriteRenderer>(eng::Picture("b1"));
  EXPECT_EQ(s.Next(), (Strings{"b0", "b1", "n0"}));
  s.a->SetActive(true);
  EXPECT_EQ(s.Next(), (Strings{"a0", "b0", "b1", "n0"}));
  s.engine.Create("late")->Add<eng::SpriteRenderer>(eng::Picture("l0"));
  EXPECT_EQ(s.Next(), (Strings{"a0", "b0", "b1", "n0", "l0"}));
}

std::shared_ptr<eng::AnimationClip> Slide() {
  auto clip = std::make_shared<eng::AnimationClip>();
  clip->SetCurve("", "localPosition.x", {{0, 1}, {1, 5}});
  return clip;
}

// Many clips stand and one starts; only standing clips may be passed over.
TEST(PlayingClips, AClipStartedAmongStandingOnesAdvancesFromTheNextFrame) {
  eng::Engine engine;
  Journal journal;
  enginetest::RecordingBackend backend(journal, engine);
  std::vector<eng::Animation*> anims;
  for (int i = 0; i < 20; ++i) {
    eng::Entity* e = engine.Create("gem" + std::to_string(i));
    e->Add<eng::SpriteRenderer>(eng::Picture("gem"));
    anims.push_back(e->Add<eng::Animation>());
    anims.back()->AddClip(Slide(), "Slide");
  }
  for (int i = 0; i < 3; ++i) engine.Frame(backend);
  eng::Entity& moved = anims[13]->entity();
  EXPECT_EQ(moved.localPosition.x, 0) << "nothing plays yet";
  EXPECT_FALSE(backend.last.inMotion);

  anims[13]->Play("Slide");
  engine.Frame(backend);
  EXPECT_EQ(moved.localPosition.x, 1) << "the first sample is applied in the same frame";
  engine.Frame(backend);
  EXPECT_GT(moved.localPosition.x, 1);
  EXPECT_TRUE(backend.last.inMotion);
  EXPECT_TRUE(anims[13]->InMotion());

  anims[13]->Stop();
  EXPECT_FALSE(anims[13]->InMotion()) << "a stopped clip is not in motion";
  const float held = moved.localPosition.x;
  engine.Frame(backend);
  EXPECT_EQ(moved.localPosition.x, held);
  EXPECT_FALSE(backend.last.inMotion);

  anims[2]->Play("Slide");  // another, earlier in the scene
  engine.Frame(backend);
  EXPECT_EQ(anims[2]->entity().localPosition.x, 1);
  EXPECT_EQ(moved.localPosition.x, held);
}

}  // namespace
