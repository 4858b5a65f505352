// Clips: linear curves on named properties, wrap modes, events, restarts.
// Steps of 0.25 s keep clip times exact in binary.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/input.h"
#include "engine/sprite_renderer.h"
#include "engine/task.h"
#include "tests/engine/engine_test_support.h"

namespace {

using enginetest::Journal;
using enginetest::Recorder;

constexpr double kQuarter = 0.25;

void Step(eng::Engine& engine, int frames = 1, double delta = kQuarter) {
  for (int i = 0; i < frames; ++i) engine.Step(delta, eng::InputState{});
}

std::shared_ptr<eng::AnimationClip> MoveClip(eng::WrapMode wrap = eng::WrapMode::Once) {
  auto clip = std::make_shared<eng::AnimationClip>();
  clip->SetCurve("", "localPosition.x", {{0, 0}, {1, 8}});
  clip->SetCurve("", "localPosition.y", {{0, 2}, {0.5f, 4}});
  clip->SetCurve("", "m_LocalScale.x", {{0.5f, 3}, {0, 1}, {1, 2}});  // keys given out of order
  clip->SetCurve("", "localEulerAngles.z", {{0, 0}, {1, 90}});
  clip->wrap = wrap;
  return clip;
}

struct Animated {
  explicit Animated(eng::Engine& engine) {
    entity = engine.Create("gem");
    entity->localPosition = {50, 50, 5};
    anim = entity->Add<eng::Animation>();
    anim->AddClip(MoveClip(), "Move");
    anim->AddClip(MoveClip(eng::WrapMode::Loop), "MoveLoop");
    anim->AddClip(MoveClip(eng::WrapMode::ClampForever), "MoveClamp");
  }
  eng::Entity* entity;
  eng::Animation* anim;
};

TEST(AnimationCurves, InterpolateLinearlyAndOnceEndsOnTheEndValues) {
  eng::Engine engine;
  Animated a(engine);
  ASSERT_TRUE(a.anim->Play("Move"));
  struct Expect {
    float x, y, scaleX, angle;
    bool playing;
  };
  const Expect frames[] = {
      {0, 2, 1, 0, true},         // first sample is time 0, not time dt
      {2, 3, 2, 22.5f, true},     // t 0.25
      {4, 4, 3, 45, true},        // t 0.5
      {6, 4, 2.5f, 67.5f, true},  // t 0.75: y held at its own curve's end
      {8, 4, 2, 90, false},       // t 1: the end, Once stops
  };
  for (size_t i = 0; i < std::size(frames); ++i) {
    Step(engine);
    const Expect& e = frames[i];
    const eng::Entity& g = *a.entity;
    EXPECT_FLOAT_EQ(g.localPosition.x, e.x) << "frame " << i;
    EXPECT_FLOAT_EQ(g.localPosition.y, e.y) << "frame " << i;
    EXPECT_FLOAT_EQ(g.localScale.x, e.scaleX) << "frame " << i;
    EXPECT_FLOAT_EQ(g.localEuler.z, e.angle) << "frame " << i;
    EXPECT_EQ(a.anim->isPlaying(), e.playing) << "frame " << i;
    EXPECT_EQ(g.localPosition.z, 5) << "no curve, never written";
    EXPECT_EQ(g.localScale.y, 1) << "no curve, never written";
  }
  // Stopped: nothing is written any more.
  a.entity->localPosition.x = 100;
  Step(engine, 3);
  EXPECT_EQ(a.entity->localPosition.x, 100);
}

TEST(AnimationCurves, OnceAppliesEndValuesEvenWhenAFrameOvershoots) {
  eng::Engine engine;
  Animated a(engine);
  a.anim->Play("Move");
  Step(engine);
  Step(engine, 1, 5.0);
  EXPECT_EQ(a.entity->localPosition.x, 8);
  EXPECT_EQ(a.entity->localScale.x, 2);
  EXPECT_FALSE(a.anim->isPlaying());
}

TEST(AnimationCurves, LoopWrapsAndClampForeverHoldsWhilePlaying) {
  eng::Engine engine;
  Animated a(engine);
  a.anim->Play("MoveLoop");
  Step(engine, 6);  // t 1.25 wraps to 0.25
  EXPECT_FLOAT_EQ(a.entity->localPosition.x, 2);
  EXPECT_TRUE(a.anim->IsPlaying("MoveLoop"));

  a.anim->Play("MoveClamp");
  Step(engine, 8);
  EXPECT_FLOAT_EQ(a.entity->localPosition.x, 8);
  EXPECT_TRUE(a.anim->IsPlaying("MoveClamp"));
  EXPECT_FALSE(a.anim->IsPlaying("MoveLoop")) << "Play stops any other clip";
}

// The frame's draw list says whether a clip is moving on, so that a backend
// keeps its frame rate while it does.
TEST(AnimationCurves, FramesAreInMotionOnlyWhileAClipMovesOn) {
  eng::Engine engine;
  Journal journal;
  enginetest::RecordingBackend backend(journal, engine);
  Animated a(engine);
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) engine.Frame(backend);
    return backend.last.inMotion;
  };
  EXPECT_FALSE(frames(1)) << "nothing plays";
  a.anim->Play("Move");  // one second at 1/60 s a frame
  EXPECT_TRUE(frames(1));
  EXPECT_TRUE(frames(30));
  EXPECT_FALSE(frames(40)) << "the clip has ended";
  a.anim->Play("MoveClamp");
  EXPECT_TRUE(frames(30));
  EXPECT_FALSE(frames(40)) << "held at its end";
  EXPECT_TRUE(a.anim->IsPlaying("MoveClamp"));
  a.anim->Play("MoveLoop");
  frames(1);
  engine.time().timeScale = 0;
  EXPECT_FALSE(frames(1)) << "a standing clock moves nothing";
  engine.time().timeScale = 1;
  EXPECT_TRUE(frames(200)) << "a loop goes on";
}

eng::Task Sleep(double seconds) { co_await eng::WaitSeconds(seconds); }
class Sleeper : public eng::BehaviourOf<Sleeper> {};
// Counts down in Update and says when it next needs a frame.
class Countdown : public eng::BehaviourOf<Countdown> {
 public:
  void Update() override {
    left -= time().deltaTime;
    if (left > 0) engine().WakeWithin(left);
  }
  double left = 0.5;
};

// A pulse that moves, holds, moves back and holds again before it loops:
// through the holds the frames are still, and the list tells how long until
// the next key moves it, in real seconds and round the loop.
TEST(AnimationCurves, StillStretchesOfAPlayingClipSayWhenTheNextKeyComes) {
  eng::Engine engine;
  Journal journal;
  enginetest::RecordingBackend backend(journal, engine);
  eng::Entity* gem = engine.Create("gem");
  auto* anim = gem->Add<eng::Animation>();
  auto pulse = std::make_shared<eng::AnimationClip>();
  pulse->SetCurve("", "m_LocalScale.x", {{0, 1}, {0.25f, 1.2f}, {0.75f, 1.2f}, {1, 1}, {1.5f, 1}});
  pulse->SetCurve("", "localPosition.y", {{0, 0}, {1.2f, 0}, {1.2f, 3}, {1.5f, 3}});  // a step at 1.2
  pulse->wrap = eng::WrapMode::Loop;
  anim->AddClip(pulse, "Pulse");
  auto until = [&](int frames) {
    for (int i = 0; i < frames; ++i) engine.Frame(backend);
    return backend.last.untilChange;
  };
  constexpr double kFrame = enginetest::kStep;
  EXPECT_TRUE(std::isinf(until(1))) << "nothing plays";
  anim->Play("Pulse");
  EXPECT_EQ(until(1), 0);
  EXPECT_TRUE(backend.last.inMotion);
  // t = 0.5: half way through the first hold.
  EXPECT_NEAR(until(30), 0.25, kFrame);
  EXPECT_FALSE(backend.last.inMotion) << "a hold between equal keys is still";
  engine.time().timeScale = 0.5f;
  EXPECT_NEAR(until(1), 2 * (0.75 - 0.5 - kFrame), 2 * kFrame) << "real seconds at half speed";
  engine.time().timeScale = 0;
  EXPECT_TRUE(std::isinf(until(1))) << "a standing clock changes nothing";
  EXPECT_TRUE(backend.last.clockStopped);
  engine.time().timeScale = 1;
  // t = 1.1: the step at 1.2 is the next change.
  EXPECT_NEAR(until(36), 0.1, 2 * kFrame);
  EXPECT_FALSE(backend.last.inMotion);
  // t = 1.3: nothing moves before the loop starts over and the scale grows.
  EXPECT_NEAR(until(12), 0.2, 2 * kFrame);
  EXPECT_EQ(until(15), 0) << "moving again after the loop point";
  EXPECT_TRUE(backend.last.inMotion);

  // The time of a waiting task counts as well; equality ignores the countdown.
  anim->Stop();
  gem->Add<Sleeper>()->StartTask(Sleep(2));
  const double first = until(1);
  EXPECT_NEAR(first, 2, 2 * kFrame);
  const eng::DrawList before = backend.last;
  EXPECT_NEAR(until(6), first - 6 * kFrame, 1e-9);
  EXPECT_TRUE(backend.last == before) << "a countdown alone is no new picture";

  // So does a behaviour's own countdown, for the frame it is asked in.
  engine.Destroy(gem);
  auto* countdown = engine.Create("countdown")->Add<Countdown>();
  until(1);  // started
  double wake = until(1);
  EXPECT_NEAR(wake, countdown->left, 1e-9);
  engine.time().timeScale = 0.5f;
  wake = until(1);
  EXPECT_NEAR(wake, 2 * countdown->left, 1e-9) << "real seconds at half speed";
  engine.time().timeScale = 1;
  until(60);
  EXPECT_TRUE(std::isinf(until(1))) << "done counting: no wake asked for";
}

TEST(AnimationCurves, OnlyAnEnabledComponentAdvancesAndByScaledTime) {
  eng::Engine engine;
  Animated a(engine);
  a.anim->Play("Move");
  Step(engine, 2);  // t 0.25
  a.anim->enabled = false;
  Step(engine, 3);
  EXPECT_FLOAT_EQ(a.entity->localPosition.x, 2);
  a.anim->enabled = true;
  engine.time().timeScale = 0.5f;
  Step(engine, 2);  // + 2 * 0.125
  EXPECT_FLOAT_EQ(a.entity->localPosition.x, 4);
  engine.time().timeScale = 0;
  Step(engine, 4);
  EXPECT_FLOAT_EQ(a.entity->localPosition.x, 4);
  a.entity->SetActive(false);
  engine.time().timeScale = 1;
  Step(engine, 2);
  EXPECT_FLOAT_EQ(a.anim->currentTime(), 0.5f) << "an inactive entity's clip stands still";
}

// The animation phase passes over clips that stand without reading them; a
// clip played again, after it ended or was stopped, or made since the phase
// last listed the animations, must still be advanced.
TEST(AnimationCurves, AClipPlayedAgainAfterItEndedOrWasStoppedAdvances) {
  eng::Engine engine;
  Animated a(engine), b(engine);
  a.anim->Play("Move");
  Step(engine, 9);  // ended at t 1, then passed over
  ASSERT_FALSE(a.anim->isPlaying());
  a.anim->Play("Move");
  Step(engine, 3);  // t 0.5
  EXPECT_FLOAT_EQ(a.entity->localPosition.x, 4) << "played again after its end";
  a.anim->Stop();
  Step(engine, 2);
  b.anim->Play("MoveLoop");
  a.anim->Play("Move");
  Step(engine, 2);  // t 0.25
  EXPECT_FLOAT_EQ(a.entity->localPosition.x, 2) << "played again after a stop";
  EXPECT_FLOAT_EQ(b.entity->localPosition.x, 2) << "played for the first time";
  Animated c(engine);
  c.anim->Play("Move");
  Step(engine, 3);
  EXPECT_FLOAT_EQ(c.entity->localPosition.x, 4) << "made and played since the last frame";
}

TEST(AnimationCurves, ColourOfADescendantAddressedByName) {
  eng::Engine engine;
  eng::Entity* gem = engine.Create("gem");
  auto* ownSprite = gem->Add<eng::SpriteRenderer>("gem_pic");
  eng::Entity* glow = engine.Create("Glow", gem);
  auto* glowSprite = glow->Add<eng::SpriteRenderer>("glow_pic");
  eng::Entity* halo = engine.Create("Halo", engine.Create("Rim", glow));
  auto* haloSprite = halo->Add<eng::SpriteRenderer>("halo_pic");

  auto clip = std::make_shared<eng::AnimationClip>();
  clip->SetCurve("Glow", "m_Color.a", {{0, 1}, {1, 0}});
  clip->SetCurve("Halo", "m_Color.r", {{0, 0}, {1, 1}});
  clip->SetCurve("NoSuchChild", "m_Color.a", {{0, 0}, {1, 0}});
  auto* anim = gem->Add<eng::Animation>();
  anim->AddClip(clip, "Fade");
  anim->Play("Fade");
  Step(engine, 2);

  EXPECT_FLOAT_EQ(glowSprite->color.a, 0.75f);
  EXPECT_FLOAT_EQ(haloSprite->color.r, 0.25f);
  EXPECT_EQ(glowSprite->color.r, 1) << "other channels untouched";
  EXPECT_EQ(ownSprite->color, eng::Color{}) << "the animated entity's own sprite has no curve";
  Step(engine, 3);
  EXPECT_EQ(glowSprite->color.a, 0);
  EXPECT_EQ(haloSprite->color.r, 1);
}

TEST(AnimationCurves, EnabledCurveSwitchesTheComponentOffAtTheEnd) {
  eng::Engine engine;
  eng::Entity* e = engine.Create("flash");
  auto clip = std::make_shared<eng::AnimationClip>();
  clip->SetCurve("", "localPosition.x", {{0, 0}, {1, 4}});
  clip->SetCurve("", "m_Enabled", {{0, 1}, {std::nextafter(1.0f, 0.0f), 1}, {1, 0}});
  auto* anim = e->Add<eng::Animation>();
  anim->AddClip(clip, "Flash");
  anim->Play("Flash");
  for (int i = 0; i < 4; ++i) {
    Step(engine);
    EXPECT_TRUE(anim->enabled) << "frame " << i;
  }
  Step(engine);
  EXPECT_FALSE(anim->enabled);
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_EQ(e->localPosition.x, 4) << "the other curves still reach their end";
}

TEST(AnimationCurves, StepKeysAtTheSameTimeKeepTheirOrder) {
  // Many keys, so that sorting cannot get away with insertion order by luck.
  std::vector<eng::Key> keys;
  for (int i = 0; i < 40; ++i) keys.push_back({static_cast<float>(39 - i) / 10, static_cast<float>(39 - i)});
  keys.push_back({2, 100});  // after the key (2, 20): a jump from 20 to 100 at t 2
  eng::AnimationClip clip;
  clip.SetCurve("", "localPosition.x", keys);
  const eng::Curve& c = clip.curves.front();
  EXPECT_NEAR(c.Evaluate(1.95f), 19.5f, 1e-3f);
  EXPECT_NEAR(c.Evaluate(2.05f), 100 + (21 - 100) * 0.5f, 1e-3f) << "the later of two keys at t 2 leads on";
  EXPECT_FLOAT_EQ(c.Evaluate(-1), 0);
  EXPECT_FLOAT_EQ(c.Evaluate(10), 39);
}

// ---- events and restarts --------------------------------------------------------

struct Evented {
  explicit Evented(eng::Engine& engine) {
    entity = engine.Create("popper");
    recorder = entity->Add<Recorder>(&journal, "pop");
    auto clip = std::make_shared<eng::AnimationClip>();
    clip->SetCurve("", "localPosition.x", {{0, 0}, {1, 4}});
    clip->AddEvent(0, "Begin");
    clip->AddEvent(0.5f, "Half");
    clip->AddEvent(1, "End");
    anim = entity->Add<eng::Animation>();
    anim->AddClip(clip, "Pop");
  }
  int Messages(const std::string& name) const {
    int n = 0;
    for (const std::string& line : journal.lines) n += line.starts_with("msg " + name + " ");
    return n;
  }
  Journal journal;
  eng::Entity* entity;
  Recorder* recorder;
  eng::Animation* anim;
};

TEST(AnimationEvents, FireOnceEachAtTheirTime) {
  eng::Engine engine;
  Evented a(engine);
  a.anim->Play("Pop");
  Step(engine, 10);
  EXPECT_EQ(a.journal.Count("msg Begin pop 1"), 1);
  EXPECT_EQ(a.journal.Count("msg Half pop 3"), 1);
  EXPECT_EQ(a.journal.Count("msg End pop 5"), 1);
  EXPECT_EQ(a.Messages("Begin") + a.Messages("Half") + a.Messages("End"), 3);

  // A long frame passes two events: each still fires once.
  a.journal.lines.clear();
  a.anim->Play("Pop");
  Step(engine);
  Step(engine, 1, 3.0);
  Step(engine, 3);
  EXPECT_EQ(a.Messages("Begin"), 1);
  EXPECT_EQ(a.Messages("Half"), 1);
  EXPECT_EQ(a.Messages("End"), 1);
}

TEST(AnimationEvents, PlayRestartsFromTimeZeroInTheSameFrame) {
  eng::Engine engine;
  Evented a(engine);
  a.anim->Play("Pop");
  Step(engine, 3);  // t 0.5
  EXPECT_EQ(a.entity->localPosition.x, 2);

  // Played from an Update: sampled at time 0 in that same frame.
  a.recorder->onUpdate = [&](Recorder& r) {
    if (r.frame() == 4) a.anim->Play("Pop");
  };
  Step(engine);
  EXPECT_EQ(a.entity->localPosition.x, 0);
  EXPECT_EQ(a.anim->currentTime(), 0);
  EXPECT_EQ(a.journal.Count("msg Begin pop 4"), 1);
  Step(engine);
  EXPECT_EQ(a.entity->localPosition.x, 1);
  Step(engine, 10);
  EXPECT_EQ(a.Messages("Begin"), 2);
  EXPECT_EQ(a.Messages("Half"), 2);
  EXPECT_EQ(a.Messages("End"), 1) << "the first run was cut short before its end";
}

TEST(AnimationEvents, ReplayingFromTheEndEventKeepsTheClipGoing) {
  eng::Engine engine;
  Evented a(engine);
  int replays = 0;
  a.recorder->onMessage = [&](Recorder&, std::string_view name) {
    if (name == "End" && replays < 2) {
      ++replays;
      a.anim->Play("Pop");
    }
  };
  a.anim->Play("Pop");
  Step(engine, 5);  // t 1: End fires, the handler replays
  EXPECT_EQ(replays, 1);
  EXPECT_TRUE(a.anim->IsPlaying("Pop"));
  Step(engine);
  EXPECT_EQ(a.entity->localPosition.x, 0) << "the replay starts over at time 0";
  Step(engine, 20);
  EXPECT_EQ(replays, 2);
  EXPECT_EQ(a.Messages("Begin"), 3);
  EXPECT_EQ(a.Messages("End"), 3);
  EXPECT_FALSE(a.anim->isPlaying());
}

}  // namespace
