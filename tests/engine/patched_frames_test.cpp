// Frames in which only clips move get last frame's draw list with the
// animated subtrees walked again. Whatever else changes the picture in such
// a frame (a task, a behaviour at the wake it announced, a clip event, input,
// a new entity, an item that comes, goes or changes depth) must still show
// in that very frame, exactly as a whole walk shows it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/backend.h"
#include "engine/clip_shape.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/sprite_renderer.h"
#include "engine/task.h"
#include "tests/wasm/skip.h"

namespace {

// Wants every list; keeps the last and checks each against a whole walk.
class CheckingBackend final : public eng::Backend {
 public:
  explicit CheckingBackend(eng::Engine& engine) : engine_(engine) {}
  void PollInput(eng::InputState& input) override {
    input.pointerPressed = pressNext;
    pressNext = false;
  }
  double FrameDelta() override { return 1.0 / 60; }
  void Render(const eng::DrawList& list, bool changed) override {
    eng::DrawList whole;
    engine_.BuildDrawList(whole);
    if (!(whole.world == list.world && whole.ui == list.ui && whole.clips == list.clips)) ++wrongFrames;
    if (changed != !(list == last)) ++wrongChanged;
    last = list;
  }
  bool pressNext = false;
  int wrongFrames = 0;
  int wrongChanged = 0;
  eng::DrawList last;

 private:
  eng::Engine& engine_;
};

// Does one thing to the still sprite 0.3 s in, the way the case says.
class Actor : public eng::BehaviourOf<Actor> {
 public:
  std::function<void(Actor&)> onUpdate;
  bool OnMessage(std::string_view name) override {
    if (name != "Nudge" || !still) return false;
    still->localPosition.x += 1;
    return true;
  }
  void Update() override {
    if (onUpdate) onUpdate(*this);
  }
  eng::Entity* still = nullptr;
  float left = 0.3f;
};

struct Scene {
  explicit Scene(std::shared_ptr<eng::AnimationClip> clip) {
    engine.SetPatchClipFrames(true);
    eng::Entity* board = engine.Create("board");
    board->localPosition = {0.5f, -1, 0};
    board->localEuler.z = 10;  // the subtree's placement comes down turned
    spinner = engine.Create("spinner", board);
    spinner->Add<eng::SpriteRenderer>(eng::Picture("spin"));
    anim = spinner->Add<eng::Animation>();
    actor = spinner->Add<Actor>();
    still = engine.Create("still", board);
    still->localPosition = {2, 0, 0.5f};
    still->Add<eng::SpriteRenderer>(eng::Picture("still"));
    actor->still = still;
    anim->AddClip(std::move(clip), "Wobble");
    anim->Play("Wobble");
  }
  eng::Engine engine;
  eng::Entity* spinner;
  eng::Entity* still;
  eng::Animation* anim;
  Actor* actor;
};

std::shared_ptr<eng::AnimationClip> Wobble() {
  auto c = std::make_shared<eng::AnimationClip>();
  c->SetCurve("", "localEulerAngles.z", {{0, 0}, {0.2f, 12}, {0.5f, -12}, {0.8f, 0}});
  c->SetCurve("", "m_LocalScale.x", {{0, 1}, {0.4f, 1.1f}, {0.8f, 1}});
  c->wrap = eng::WrapMode::Loop;
  return c;
}

eng::Task MoveLater(eng::Entity* still) {
  co_await eng::WaitSeconds(0.3);
  still->localPosition.x += 1;
}

eng::Task MakeLater(eng::Engine* engine) {
  co_await eng::WaitSeconds(0.3);
  engine->Create("late")->Add<eng::SpriteRenderer>(eng::Picture("late"));
}

TEST(PatchedFrames, EveryOtherChangeShowsInItsFrame) {
  struct Case {
    const char* what;
    std::function<void(eng::AnimationClip&)> clip;  // adds to the wobble
    std::function<void(Scene&)> setUp;
    int pressAt = -1;  // frame of a tap
    bool movesStill = false;
    unsigned patchedAtLeast = 30;  // of the 90 frames
    std::function<void(Scene&)> betweenFrames = nullptr;  // after frame 20
  };
  const std::vector<Case> cases = {
      {"nothing but the clip", {}, {}},
      {"a task moves the still sprite", {}, [](Scene& s) { s.actor->StartTask(MoveLater(s.still)); }, -1, true},
      {"a task makes an entity", {}, [](Scene& s) { s.actor->StartTask(MakeLater(&s.engine)); }},
      {"a behaviour moves it at the wake it announced", {},
       [](Scene& s) {
         s.actor->onUpdate = [](Actor& a) {
           if (a.left <= 0) return;
           a.left -= a.time().deltaTime;
           if (a.left > 0)
             a.engine().WakeWithin(a.left);
           else
             a.still->localPosition.x += 1;
         };
       },
       -1, true},
      {"a clip event moves it", [](eng::AnimationClip& c) { c.AddEvent(0.3f, "Nudge"); }, {}, -1, true},
      {"a tap moves it", {},
       [](Scene& s) {
         s.actor->onUpdate = [](Actor& a) {
           if (a.engine().input().pointerPressed) a.still->localPosition.x += 1;
         };
       },
       20, true},
      {"a harness moves it between frames and says so", {}, {}, -1, true, 30,
       [](Scene& s) {
         s.still->localPosition.x += 1;
         s.engine.NoteShownChange();
       }},
      {"a handler another behaviour calls moves it and says so", {},
       [](Scene& s) {
         s.actor->onUpdate = [](Actor& a) {
           if (a.engine().time().frameCount != 20) return;
           a.entity().SendMessage("Nudge");
           a.engine().NoteShownChange();
         };
       },
       -1, true},
      {"the clip fades its sprite out and back",
       [](eng::AnimationClip& c) {
         c.SetCurve("", "m_Color.a", {{0, 1}, {0.3f, 0}, {0.6f, 1}});
       },
       {}},
      {"the clip takes its sprite behind the still one",
       [](eng::AnimationClip& c) {
         c.SetCurve("", "localPosition.z", {{0, 0}, {0.4f, 1}, {0.8f, 0}});
       },
       {}, -1, false, 0},  // depth moves its place in the order: walked whole
      {"the clip hides its entity",
       [](eng::AnimationClip& c) {
         c.SetCurve("", "m_IsActive", {{0, 1}, {0.3f, 1}, {0.31f, 0}});
       },
       {}, -1, false, 10},  // a hidden entity's clip stands
  };
  for (const Case& c : cases) {
    std::shared_ptr<eng::AnimationClip> clip = Wobble();
    if (c.clip) c.clip(*clip);
    Scene s(clip);
    if (c.setUp) c.setUp(s);
    CheckingBackend backend(s.engine);
    const float stillX = s.still->localPosition.x;
    for (int f = 0; f < 90; ++f) {
      backend.pressNext = f == c.pressAt;
      s.engine.Frame(backend);
      if (f == 20 && c.betweenFrames) c.betweenFrames(s);
    }
    EXPECT_EQ(backend.wrongFrames, 0) << c.what;
    EXPECT_EQ(backend.wrongChanged, 0) << c.what;
    EXPECT_GE(s.engine.patchedFrames(), c.patchedAtLeast) << c.what << ": the quiet frames are patched";
    if (c.movesStill) {
      EXPECT_GE(s.still->localPosition.x, stillX + 1) << c.what << ": the change happened";
    }
  }
}

// Off by default: code outside frames (tests, tools) may change entities.
TEST(PatchedFrames, OffUnlessAsked) {
  eng::Engine engine;
  eng::Entity* e = engine.Create("e");
  auto* sprite = e->Add<eng::SpriteRenderer>(eng::Picture("a"));
  auto* anim = e->Add<eng::Animation>();
  anim->AddClip(Wobble(), "Wobble");
  anim->Play("Wobble");
  CheckingBackend backend(engine);
  for (int f = 0; f < 10; ++f) engine.Frame(backend);
  sprite->picture = "b";  // between frames
  engine.Frame(backend);
  EXPECT_EQ(engine.patchedFrames(), 0u);
  ASSERT_EQ(backend.last.world.size(), 1u);
  EXPECT_EQ(backend.last.world[0].picture, "b");
}

// A clip shape's boxes come from its tiles, wherever they stand: a tile's
// clip changes the clips of items far from its own subtree.
TEST(PatchedFrames, AnAnimatedTileMovesTheClipOfWhatItClips) {
  eng::Engine engine;
  engine.SetPatchClipFrames(true);
  eng::Entity* cells = engine.Create("cells");
  eng::Entity* cell = engine.Create("cell", cells);
  cell->Add<eng::SpriteRenderer>(eng::Picture("cell"));
  auto* anim = cell->Add<eng::Animation>();
  anim->AddClip(Wobble(), "Wobble");
  anim->Play("Wobble");
  eng::Entity* jewels = engine.Create("jewels");
  jewels->Add<eng::ClipShape>()->tiles = cells;
  engine.Create("jewel", jewels)->Add<eng::SpriteRenderer>(eng::Picture("jewel"));
  CheckingBackend backend(engine);
  for (int f = 0; f < 60; ++f) engine.Frame(backend);
  EXPECT_EQ(backend.wrongFrames, 0);
  ASSERT_EQ(backend.last.clips.size(), 1u);
}

// Turns its sprite red on frame 20 and tells nobody.
class Sneak : public eng::BehaviourOf<Sneak> {
 public:
  void Update() override {
    if (engine().time().frameCount == 20) entity().Get<eng::SpriteRenderer>()->color = {1, 0, 0, 1};
  }
};

// Frames that change what is drawn without a word look like frames in which
// only clips move: the check must stop at the first one, naming the item.
TEST(PatchedFramesDeathTest, AChangeNotAnnouncedStopsTheCheckNamingTheItem) {
#if GTEST_HAS_DEATH_TEST
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    Scene s(Wobble());
    s.engine.SetCheckPatchedFrames(true);  // also where NDEBUG leaves it off
    s.still->Add<Sneak>();
    CheckingBackend backend(s.engine);
    for (int f = 0; f < 40; ++f) s.engine.Frame(backend);
  };
  EXPECT_DEATH(run(), "patched draw list differs from the whole walk: world item [0-9]+ of \"board/still\" part 0 "
                      "\\(sprite \"still\".*colour \\(1, 0, 0, 1\\)\\) is drawn as .*colour \\(1, 1, 1, 1\\)");
#else
  FACET_SKIP_WITHOUT_DEATH_TESTS();
#endif
}

// The same change with the check off shows at the next whole walk, within
// the patched frames allowed in a row.
TEST(PatchedFrames, AChangeNotAnnouncedShowsAtTheNextWholeWalk) {
  Scene s(Wobble());
  s.engine.SetCheckPatchedFrames(false);
  s.still->Add<Sneak>();
  CheckingBackend backend(s.engine);
  int frame = 0;
  auto red = [&] {
    for (const eng::WorldItem& w : backend.last.world)
      if (w.picture == "still") return w.color == eng::Color{1, 0, 0, 1};
    return false;
  };
  while (frame < 20 + eng::DrawListBuilder::kPatchedInARow + 1 && !red()) {
    s.engine.Frame(backend);
    ++frame;
  }
  EXPECT_TRUE(red()) << "still not shown " << frame << " frames in";
  EXPECT_GT(backend.wrongFrames, 0) << "the frames between were patched, without the change";
}

}  // namespace
