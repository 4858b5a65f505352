// Engine cost of a built level map: 2000 buttons of six entities each (the
// button with its collider, a face, a number and three stars) under a cull
// group, a canvas scroll view driving the camera, and a marker whose idle clip
// loops. The target is 0.2 ms of engine time for a scrolling frame.
//
// The BM_RealMap* benchmarks run the game's own "MapScene" through the
// headless runner with its draw lists kept (what a window pays before
// drawing): a frame of the 100-frame build, a scrolling frame and an idle
// frame. `changed` counts the world items that differ from the frame before,
// the pictures an idle map redraws.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "backends/headless/runner.h"
#include "progress/map_state.h"

#include <memory>
#include <string>

#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/cull_group.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/scroll_view.h"
#include "engine/sprite_renderer.h"
#include "engine/text_mesh.h"
#include "engine/ui.h"

namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr float kOrigin = 33834.01f;
constexpr float kPerUnit = 0.009990171f;

class LevelButton : public eng::BehaviourOf<LevelButton> {
 public:
  void OnPointerDown() override { ++presses; }
  int presses = 0;
};

struct MapScene {
  explicit MapScene(bool culled) {
    camera = engine.Create("Map Camera");
    camera->localPosition = {0, 0, -10};
    camera->Add<eng::Camera>();
    for (int t = 0; t < 50; ++t) {  // the background tiles
      eng::Entity* tile = engine.Create("tile", nullptr);
      tile->localPosition = {0, t * 13.5f, 5};
      tile->Add<eng::SpriteRenderer>(eng::Picture("map_tile_" + std::to_string(t % 3)));
    }
    eng::Entity* parent = engine.Create("mapParent");
    if (culled) parent->Add<eng::CullGroup>(1.0f);
    for (int i = 0; i < 2000; ++i) {
      eng::Entity* b = engine.Create(std::to_string(i + 1), parent);
      b->localPosition = {(i % 9) * 0.45f - 1.9f, -3.587f + i * 0.3341f, 0};
      b->Add<eng::BoxCollider2D>(eng::Vec2{0.9f, 0.9f});
      b->Add<LevelButton>();
      eng::Entity* face = engine.Create("face", b);
      face->localScale = {0.5f, 0.5f, 1};
      face->Add<eng::SpriteRenderer>(eng::Picture(i < 300 ? "map_button_won" : "map_button_locked"));
      engine.Create("number", b)->Add<eng::TextMesh>()->text = std::to_string(i + 1);
      for (int s = 0; s < 3; ++s) {
        eng::Entity* star = engine.Create("star", b);
        star->localPosition = {(s - 1) * 0.3f, -0.45f, -0.01f};
        star->Add<eng::SpriteRenderer>(eng::Picture(s < 2 ? "star_gold" : "star_empty"));
      }
    }
    eng::Entity* marker = engine.Create("StarPoint");
    eng::Entity* glow = engine.Create("glow", marker);
    glow->Add<eng::SpriteRenderer>(eng::Picture("map_marker"));
    auto clip = std::make_shared<eng::AnimationClip>();
    clip->wrap = eng::WrapMode::Loop;
    clip->SetCurve("", "localPosition.y", {{0, 0.619f}, {0.5f, 0.75f}, {1, 0.619f}});
    auto* anim = glow->Add<eng::Animation>();
    anim->AddClip(clip, "StarPoint");
    anim->Play("StarPoint");

    eng::Entity* view = engine.Create("Scroll View");
    view->Add<eng::UIRect>(eng::Vec2{0.5f, 0.5f}, eng::Vec2{0, 0}, eng::Vec2{480, 800});
    eng::Entity* content = engine.Create("container", view);
    content->Add<eng::UIRect>(eng::Vec2{0.5f, 0.5f}, eng::Vec2{0, -kOrigin}, eng::Vec2{480, 2 * kOrigin + 800});
    scroll = view->Add<eng::ScrollView>();
    scroll->content = content->ref();
    scroll->onValueChanged = [this] {
      camera->localPosition.y = -kPerUnit * (scroll->position() - kOrigin);
    };
    scroll->SetPosition(kOrigin - 300 / kPerUnit);
    scroll->onValueChanged();
    for (int i = 0; i < 3; ++i) engine.Step(kStep, {});
  }
  eng::Engine engine;
  eng::Entity* camera;
  eng::ScrollView* scroll;
};

// Nothing but the marker's idle clip moves.
void BM_MapIdleFrame(benchmark::State& state) {
  MapScene map(state.range(0) != 0);
  for (auto _ : state) map.engine.Step(kStep, {});
}
BENCHMARK(BM_MapIdleFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A finger held on the map, going up and down 6 pixels a frame: the content,
// the camera and every button on screen move every frame.
void BM_MapScrollingFrame(benchmark::State& state) {
  MapScene map(state.range(0) != 0);
  eng::InputState in;
  in.pointerPosition = {240, 200};
  in.pointerPressed = in.pointerHeld = true;
  map.engine.Step(kStep, in);
  in.pointerPressed = false;
  int frame = 0;
  for (auto _ : state) {
    in.pointerPosition.y = 200 + 6.0f * static_cast<float>(frame % 200 < 100 ? frame % 100 : 100 - frame % 100);
    ++frame;
    map.engine.Step(kStep, in);
  }
  state.counters["cameraY"] = map.camera->localPosition.y;
}
BENCHMARK(BM_MapScrollingFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// ---- the game's map scene ------------------------------------------------------

HeadlessRunner::Options RealMap() {
  HeadlessRunner::Options o;
  o.scene = "MapScene";
  o.logEcho = false;
  o.checkDrawLists = false;  // each benchmark sets up its own draw lists
  return o;
}

// The build starts its passes after 0.6 s (frame 36) and ends 100 frames later.
constexpr int kBuildStart = 36;
constexpr int kBuildEnd = kBuildStart + 101;

// World items of `now` that are not in `before` at the same place in the list.
int Changed(const eng::DrawList& before, const eng::DrawList& now) {
  int n = 0;
  const size_t common = std::min(before.world.size(), now.world.size());
  for (size_t i = 0; i < common; ++i) n += before.world[i] == now.world[i] ? 0 : 1;
  return n + static_cast<int>(std::max(before.world.size(), now.world.size()) - common);
}

// One frame of the build (20 buttons made, the bar moved on), averaged over
// the 100; `worst` is the slowest of them.
void BM_RealMapBuildFrame(benchmark::State& state) {
  double worst = 0;
  std::unique_ptr<HeadlessRunner> run;
  for (auto _ : state) {
    state.PauseTiming();
    run.reset();
    run = std::make_unique<HeadlessRunner>(RealMap());
    run->backend().KeepDrawLists(true);
    MapState::StarPointMoveIndex(run->engine()) = -1;
    run->Boot();
    run->Frames(kBuildStart);
    state.ResumeTiming();
    for (int f = kBuildStart; f < kBuildEnd; ++f) {
      const auto t0 = std::chrono::steady_clock::now();
      run->Frames(1);
      worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  state.SetItemsProcessed(state.iterations() * (kBuildEnd - kBuildStart));
  state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_RealMapBuildFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

struct BuiltMap {
  BuiltMap() : run(RealMap()) {
    run.backend().KeepDrawLists(true);
    MapState::StarPointMoveIndex(run.engine()) = -1;
    run.Boot();
    run.Frames(kBuildEnd + 30);
  }
  HeadlessRunner run;
};

// A finger held on the map, going up and down 6 pixels a frame.
void BM_RealMapScrollingFrame(benchmark::State& state) {
  BuiltMap map;
  ScriptEvent press;
  press.time = 0;
  press.kind = ScriptEvent::Kind::Press;
  press.at = {240, 300};
  map.run.Queue(press);
  map.run.Frames(1);
  int frame = 0;
  for (auto _ : state) {
    ScriptEvent move;
    move.kind = ScriptEvent::Kind::Move;
    move.at = {240, 300 + 6.0f * static_cast<float>(frame % 200 < 100 ? frame % 100 : 100 - frame % 100)};
    ++frame;
    map.run.Queue(move);
    map.run.Frames(1);
  }
}
BENCHMARK(BM_RealMapScrollingFrame)->Unit(benchmark::kMicrosecond);

// No input: the marker bobs and the fireflies drift.
void BM_RealMapIdleFrame(benchmark::State& state) {
  BuiltMap map;
  eng::DrawList before = map.run.backend().lastDrawList();
  int changed = 0, frames = 0;
  for (auto _ : state) {
    map.run.Frames(1);
    state.PauseTiming();
    changed += Changed(before, map.run.backend().lastDrawList());
    ++frames;
    before = map.run.backend().lastDrawList();
    state.ResumeTiming();
  }
  state.counters["changed"] = frames ? static_cast<double>(changed) / frames : 0;
  state.counters["items"] = static_cast<double>(before.world.size());
}
BENCHMARK(BM_RealMapIdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
