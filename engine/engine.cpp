/*
 * Runs the game from frame to frame: it owns the entities, wakes, starts and updates their
 * behaviours, advances clips, swaps scenes and hands the backend a draw list. Frame fixes the
 * order: input, clicks, starts, updates, tasks, animations, Flush, drawing, end-of-frame tasks and
 * last a requested scene load. Destroy only marks entities and Flush frees them, so pointers to a
 * doomed entity hold until then. structureVersion_ ties the caches together: the lists of
 * animations and roots are rebuilt when it has moved on, so a change of structure must raise it.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/ui.h"

namespace eng {

Engine& Component::engine() const { return entity_->engine(); }

// The behaviour is passed as the task's owner; Flush stops tasks by that owner before the
// behaviour is freed.
void Behaviour::StartTask(Task task) { engine().scheduler_.Start(this, std::move(task)); }
void Behaviour::StopAllTasks() { engine().scheduler_.StopOwner(this); }
const Time& Behaviour::time() const { return engine().time(); }
Random& Behaviour::random() const { return engine().random(); }

Engine::Engine(const SceneRegistry* scenes, uint64_t seed) : scenes_(scenes), random_(seed) {
  resources_.SetLog(&log_);
}

// The scene registry is emptied by ApplySceneLoad between two scenes; the run registry is left
// alone there, so its values outlast a scene.
Registry& RegistryOf(Engine& engine, Lifetime lifetime) {
  return lifetime == Lifetime::Scene ? engine.sceneRegistry() : engine.runRegistry();
}
const Registry& RegistryOf(const Engine& engine, Lifetime lifetime) {
  return lifetime == Lifetime::Scene ? engine.sceneRegistry() : engine.runRegistry();
}

// Members go in reverse order: the scheduler (and the task frames, which may
// hold pointers into entities) before the entities.
Engine::~Engine() = default;

// ---- entities -------------------------------------------------------------

Entity* Engine::Create(std::string name, Entity* parent) {
  entities_.push_back(std::make_unique<Entity>(*this, std::move(name)));
  // Tells the caches of roots and animations that they are out of date.
  ++structureVersion_;
  Entity* e = entities_.back().get();
  if (parent) e->SetParent(parent);
  return e;
}

Entity* Engine::CreateTemplate(std::string name) {
  Entity* e = Create(std::move(name));
  e->template_ = true;
  return e;
}

// Copies the tree without waking anything: Clone calls AwakeNew once the whole copy stands, so an
// Awake finds its children and components in place. The template and persistent marks are not
// copied, which is how a live entity is made from a template.
Entity* Engine::CloneTree(const Entity& original, Entity* parent) {
  Entity* copy = Create(original.name_, nullptr);
  copy->localPosition = original.localPosition;
  copy->localEuler = original.localEuler;
  copy->localScale = original.localScale;
  copy->active_ = original.active_;
  copy->animated_ = original.animated_;
  // Linked by hand after the local values are set, so the copy keeps the original's placement
  // relative to its own parent.
  copy->parent_ = parent;
  if (parent) parent->children_.push_back(copy);
  for (const auto& c : original.components_) {
    std::unique_ptr<Component> cc = c->CloneComponent();
    cc->entity_ = copy;
    copy->components_.push_back(std::move(cc));
  }
  for (const Entity* child : original.children_)
    if (!child->destroyed_) CloneTree(*child, copy);
  return copy;
}

Entity* Engine::Clone(const Entity& original, Entity* parent) {
  Entity* copy = CloneTree(original, parent);
  AwakeNew(copy);
  // Starts the playOnShow clips after every Awake has run. A hidden entity ends its branch, so
  // clips below it are not started here.
  std::vector<Entity*> stack{copy};
  while (!stack.empty()) {
    Entity* e = stack.back();
    stack.pop_back();
    if (!e->active_) continue;
    for (const auto& c : e->components_)
      if (auto* a = As<Animation>(c.get()); a && !a->playOnShow.empty()) a->Play(a->playOnShow);
    for (Entity* ch : e->children_) stack.push_back(ch);
  }
  return copy;
}

// Works in two passes, gathering the behaviours first and then waking them, because an Awake may
// add or remove entities while the tree would still be being walked.
void Engine::AwakeNew(Entity* root) {
  // Register depth first, then awake in the same order.
  std::vector<Entity*> stack{root};
  std::vector<Behaviour*> fresh;
  while (!stack.empty()) {
    Entity* e = stack.back();
    stack.pop_back();
    for (const auto& c : e->components_)
      if (auto* b = c->AsBehaviour()) {
        // Goes into the update list even before it has started; RunUpdates checks started_ each
        // frame, so a template's behaviours, which are never queued for Start here, are passed
        // over.
        if (b->DefinesUpdate()) behaviours_.emplace_back(b);
        fresh.push_back(b);
      }
    // Pushed in reverse so that the first child is popped first: children A, B go on as B, A, and
    // A's whole branch is handled before B.
    for (auto it = e->children_.rbegin(); it != e->children_.rend(); ++it) stack.push_back(*it);
  }
  if (root->isTemplate()) return;
  for (Behaviour* b : fresh) {
    // While a scene is being built Awake is put off, and ApplySceneLoad runs it when all builders
    // are done.
    if (building_) {
      pendingAwake_.emplace_back(b);
      continue;
    }
    // An earlier Awake in this loop may have destroyed this one's entity; it is only marked, so it
    // can still be asked.
    if (b->entity().destroyed()) continue;
    b->awoken_ = true;
    b->Awake();
    pendingStart_.emplace_back(b);
  }
}

// The version moves on even for a component that is no behaviour, since a new clip must reach the
// animation cache. Awake runs at once outside scene building; Start waits for the next RunStarts.
void Engine::RegisterComponent(Component* c) {
  ++structureVersion_;
  auto* b = (c ? c->AsBehaviour() : nullptr);
  if (!b) return;
  if (b->DefinesUpdate()) behaviours_.emplace_back(b);
  if (b->entity().isTemplate()) return;
  if (building_) {
    pendingAwake_.emplace_back(b);
    return;
  }
  b->awoken_ = true;
  b->Awake();
  pendingStart_.emplace_back(b);
}

// Marks the entity and everything below it; nothing is freed and no OnDestroy runs before Flush. A
// second call on the same entity, or null, does nothing.
void Engine::Destroy(Entity* entity) {
  if (!entity || entity->destroyed_) return;
  std::vector<Entity*> stack{entity};
  while (!stack.empty()) {
    Entity* e = stack.back();
    stack.pop_back();
    if (!e->destroyed_) e->MarkDestroyed();
    for (Entity* c : e->children_) stack.push_back(c);
  }
  anyDestroyed_ = true;
}

// Returns the earliest made match, as entities_ keeps creation order. Hidden entities and
// templates are not found.
Entity* Engine::Find(std::string_view name) const {
  for (const auto& e : entities_)
    if (e->name_ == name && !e->isTemplate() && e->activeInHierarchy()) return e.get();
  return nullptr;
}

// Returns a list of its own, so a caller can destroy roots while going through it. Entities
// already marked destroyed are left out, unlike in CachedRoots.
std::vector<Entity*> Engine::Roots() const {
  std::vector<Entity*> roots;
  for (const auto& e : entities_)
    if (!e->parent_ && !e->destroyed_) roots.push_back(e.get());
  return roots;
}

// ---- scenes ---------------------------------------------------------------

void Engine::LoadScene(std::string name) { requestedScene_ = std::move(name); }

// Loads at once instead of at the end of a frame. An unknown name leaves the scene as it was, so
// the comparison gives false.
bool Engine::Boot(std::string_view name) {
  requestedScene_ = std::string(name);
  ApplySceneLoad(true);
  return sceneName_ == name;
}

void Engine::ApplySceneLoad(bool boot) {
  if (requestedScene_.empty()) return;
  // The request is taken out before anything runs, so a LoadScene called from a builder or an
  // Awake below is kept for the end of a later frame.
  const std::string name = std::exchange(requestedScene_, {});
  const SceneRegistry::Builder* builder = scenes_ ? scenes_->Find(name) : nullptr;
  if (!builder) {
    log_.Line("scene \"" + name + "\" does not exist; staying in \"" + sceneName_ + "\"");
    return;
  }
  // Only a root's persistent mark counts: it keeps the whole tree under it, and the mark on a
  // child would not save that child.
  for (Entity* root : Roots())
    if (!root->persistent_) Destroy(root);
  // Runs the old scene's OnDestroy now, while its registry still holds its values and before any
  // new entity exists.
  Flush();
  // The old scene's class-wide values go with it; the new scene's
  // controllers register afresh in their Awake.
  sceneRegistry_.Clear();
  building_ = true;
  // The prelude builds first, so the first scene's builder can rely on what it made. Later loads
  // skip it.
  if (boot)
    if (const SceneRegistry::Builder* prelude = scenes_->bootPrelude()) (*prelude)(*this);
  (*builder)(*this);
  building_ = false;
  sceneName_ = name;
  std::vector<Ref<Behaviour>> awake;
  // With building_ off again, behaviours made inside these Awakes are woken on the spot and do not
  // join this list.
  awake.swap(pendingAwake_);
  for (const auto& ref : awake) {
    Behaviour* b = ref.get();
    // Skips a behaviour that is gone or was already woken, so Awake runs once for each.
    if (!b || b->awoken_) continue;
    b->awoken_ = true;
    b->Awake();
    pendingStart_.emplace_back(b);
  }
}

// ---- the frame ------------------------------------------------------------

void Engine::Frame(Backend& backend) {
  // Starts from last frame's input, so held state and positions carry over when the backend leaves
  // them alone; presses, releases and wheel steps last one frame and are cleared.
  InputState in = input_;
  in.pointerPressed = in.pointerReleased = in.backPressed = in.focusLost = false;
  in.wheelSteps = 0;
  backend.PollInput(in);
  if (in.quit) quitRequested_ = true;
  const double delta = backend.FrameDelta();
  input_ = in;
  time_.Advance(delta);
  scheduler_.SetClock(time_.time, time_.frameCount);
  // Gathered afresh each frame as the nearest wake the behaviours announce; no announcement leaves
  // it infinite.
  untilBehaviourWake_ = std::numeric_limits<double>::infinity();
  startedThisFrame_ = false;
  drawing_ = backend.WantsDrawList();
  ClickButtons();
  DispatchWorldPointer();
  RunStarts();
  RunUpdates();
  scheduler_.RunPhase(FramePhase::Tasks);
  AdvanceAnimations();
  // Must come before drawing, so that the walk meets no destroyed entity.
  Flush();
  // A backend that takes lists only for checks gets a new one only when a clip was sampled this
  // frame.
  if (drawing_ && !(backend.DrawListsOnlyForChecks() && animatedThisFrame_.empty())) {
    const bool running = time_.timeScale > 0;
    DrawListBuilder::FrameFacts facts;
    facts.onlyClips = OnlyClipsMayHaveChanged();
    facts.animated = &animatedThisFrame_;
    facts.inMotion = running && animating_ && untilClipChange_ <= 0;
    facts.clockStopped = !running;
    // Game seconds turned into real ones: a change 0.5 game seconds off at timeScale 2 is 0.25
    // real seconds away. A stopped clock waits forever, which also avoids dividing by zero.
    facts.untilChange = running ? std::min({static_cast<double>(untilClipChange_), scheduler_.UntilNextWake(),
                                            untilBehaviourWake_}) /
                                      time_.timeScale
                                : std::numeric_limits<double>::infinity();
    bool changed = false;
    const DrawList& list = drawLists_.Next(facts, changed);
    backend.Render(list, changed);
    // What this list was built from, for OnlyClipsMayHaveChanged to compare with next frame.
    lastBuildFrame_ = time_.frameCount;
    shownResumesAtBuild_ = scheduler_.shownResumes();
    inputAtBuild_ = input_;
  } else {
    backend.Render(drawLists_.last(), false);
  }
  // Cleared before the end-of-frame tasks, so a change they note counts for the next frame. A
  // frame that built no list drops its note too, but the next list is then walked whole because
  // lastBuildFrame_ lies more than one frame back.
  shownChangeNoted_ = false;
  scheduler_.RunPhase(FramePhase::EndOfFrame);
  // Taken after the end-of-frame tasks so that their wakes count too, and kept as a point in game
  // time: 2 seconds announced at time 10 gives 12.
  behaviourQuietUntil_ = time_.time + untilBehaviourWake_;
  if (quitRequested_)
    requestedScene_.clear();  // the game ends with the scene that asked to quit
  else
    ApplySceneLoad();
}

namespace {
// Feeds one frame a given input and time step. It wants no draw list, so that frame runs all the
// game logic and builds nothing to show.
class InputOnlyBackend final : public Backend {
 public:
  InputOnlyBackend(double delta, const InputState& in) : delta_(delta), in_(in) {}
  void PollInput(InputState& input) override { input = in_; }
  double FrameDelta() override { return delta_; }
  void Render(const DrawList&, bool) override {}
  bool WantsDrawList() const override { return false; }

 private:
  double delta_;
  InputState in_;
};
}  // namespace

void Engine::Step(double delta, const InputState& input) {
  InputOnlyBackend backend(delta, input);
  Frame(backend);
}

void Engine::RunStarts() {
  // Reused: a few behaviours wait on hidden panels every frame.
  std::vector<Ref<Behaviour>>& pending = startScratch_;
  // The swap leaves pendingStart_ empty for what comes in during the loop: hidden or disabled
  // behaviours queued again, and those made by a Start, which wait for the next frame.
  pending.swap(pendingStart_);
  for (const auto& ref : pending) {
    Behaviour* b = ref.get();
    if (!b || b->started_) continue;
    if (b->enabled && b->entity().activeInHierarchy()) {
      // Set before the call, so a second entry for the same behaviour is skipped.
      b->started_ = true;
      startedThisFrame_ = true;
      b->Start();
    } else {
      pendingStart_.push_back(ref);
    }
  }
  pending.clear();
}

void Engine::RunUpdates() {
  // The count is fixed first, so behaviours made during an Update are not reached this frame.
  // Indexing is needed because the list may grow and move meanwhile.
  const size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i].get();
    if (b && b->started_ && b->enabled && b->entity().activeInHierarchy()) b->Update();
  }
}

// Walks the cached list of animations (a map holds thousands of entities
// and a handful of clips). Should a clip event make entities or components,
// the rest of the phase falls back to the walk over every entity from there
// on, so whatever it made still advances this frame, as it always has.
void Engine::AdvanceAnimations() {
  const float dt = time_.deltaTime;
  animating_ = false;
  untilClipChange_ = std::numeric_limits<float>::infinity();
  // animations_ and mayBePlaying_ run in step, and slot_ is an animation's place in both, by which
  // NoteAnimationPlaying finds its flag.
  if (animationsVersion_ != structureVersion_) {
    animations_.clear();
    mayBePlaying_.clear();
    for (const auto& e : entities_)
      for (const auto& c : e->components_)
        if (auto* a = As<Animation>(c.get())) {
          a->slot_ = static_cast<uint32_t>(animations_.size());
          animations_.emplace_back(e.get(), a);
          mayBePlaying_.push_back(a->isPlaying() ? 1 : 0);
        }
    animationsVersion_ = structureVersion_;
  }
  animatedThisFrame_.clear();
  clipEventThisFrame_ = false;
  auto advance = [this, dt](Animation* a) {
    // Asked before Advance, so a clip that stops during this step is still listed; its last sample
    // changed the picture and a patched walk must redo it.
    if (a->isPlaying() && a->enabled) animatedThisFrame_.push_back(&a->entity());
    a->Advance(dt);
    if (a->sentEvent()) clipEventThisFrame_ = true;
    // Only a drawn frame hands the backend a time to sleep: a headless
    // frame would read every clip's keys for nothing.
    if (drawing_ && a->InMotion()) {
      animating_ = true;
      untilClipChange_ = std::min(untilClipChange_, a->UntilChange());
    }
  };
  // One walk up for the three tests (shown, not a template, not destroyed).
  auto live = [](const Entity* e) {
    for (; e; e = e->parent_)
      if (!e->active_ || e->destroyed_ || e->template_) return false;
    return true;
  };
  const Entity* judged = nullptr;  // liveness is judged once per entity, before its clips
  bool judgedLive = false;
  for (size_t i = 0; i < animations_.size(); ++i) {
    if (!mayBePlaying_[i]) continue;
    auto [entity, anim] = animations_[i];
    // A clip that does not play is not in motion (Stop says so) and
    // advancing it would do nothing, so its entity need not be judged.
    if (!anim->isPlaying()) {
      mayBePlaying_[i] = 0;  // until it is played again
      continue;
    }
    if (entity != judged) {
      judged = entity;
      judgedLive = live(entity);
    }
    if (!judgedLive) continue;
    advance(anim);
    if (animationsVersion_ == structureVersion_) continue;
    // Something was made: go on from the next component of this entity.
    size_t at = 0;
    while (at < entities_.size() && entities_[at].get() != entity) ++at;
    // Finds the component after the one that sent the event, so clips already advanced do not move
    // twice in one frame.
    size_t k = 0;
    while (k < entity->components_.size() && entity->components_[k].get() != anim) ++k;
    ++k;
    // New entities stand at the end of entities_, and the size is read again each round, so they
    // are reached too. The first entity was already judged live and is not tested again. The cache
    // stays out of date and is rebuilt next frame.
    for (bool first = true; at < entities_.size(); ++at, k = 0, first = false) {
      Entity* e = entities_[at].get();
      if (!first && !live(e)) continue;
      for (; k < e->components_.size(); ++k)
        if (auto* a = As<Animation>(e->components_[k].get())) advance(a);
    }
    return;
  }
}

// The slot may be left from an older list, so the pointer is compared before the flag is set. An
// animation not yet listed needs no flag: the rebuild asks isPlaying itself.
void Engine::NoteAnimationPlaying(const Animation& a) {
  if (a.slot_ < animations_.size() && animations_[a.slot_].second == &a) mayBePlaying_[a.slot_] = 1;
}

void Engine::Flush() {
  while (anyDestroyed_) {
    anyDestroyed_ = false;
    // Whatever was placed under a doomed entity after Destroy goes with it,
    // or it would keep a pointer to a freed parent.
    for (const auto& e : entities_)
      for (const Entity* p = e->parent_; p && !e->destroyed_; p = p->parent_)
        if (p->destroyed_) e->MarkDestroyed();
    std::vector<Entity*> dead;
    for (const auto& e : entities_)
      if (e->destroyed_) dead.push_back(e.get());
    // All the dead are still in memory here, so an OnDestroy can look at others that go with it.
    // Tasks stop first, and a behaviour that never awoke gets no OnDestroy.
    for (Entity* e : dead)
      for (const auto& c : e->components_)
        if (auto* b = c->AsBehaviour()) {
          scheduler_.StopOwner(b);
          if (b->awoken_) b->OnDestroy();
        }
    // Only living parents need their child lists mended; a dead parent is freed with its own. This
    // must precede the erase below, which frees e.
    for (Entity* e : dead)
      if (e->parent_ && !e->parent_->destroyed_) std::erase(e->parent_->children_, e);
    std::erase_if(entities_, [](const std::unique_ptr<Entity>& e) { return e->destroyed_; });
    ++structureVersion_;
  }
  std::erase_if(behaviours_, [](const Ref<Behaviour>& r) { return !r; });
}

// ---- camera, queries, canvas ------------------------------------------------

Camera* Engine::mainCamera() const {
  // The earliest made camera that is enabled and shown wins. This goes through the entities on
  // each call, so keep the result where it is needed often.
  for (const auto& e : entities_)
    if (!e->destroyed_ && !e->isTemplate())
      if (auto* c = e->Get<Camera>(); c && c->enabled && e->activeInHierarchy()) return c;
  return nullptr;
}

Vec2 Engine::ScreenToWorld(Vec2 screen) const {
  const Camera* cam = mainCamera();
  const float ortho = cam ? cam->orthographicSize : 6.6667f;
  const Vec2 c = cam ? cam->entity().position().xy() : Vec2{};
  const float h = static_cast<float>(std::max(1, input_.screenHeight));
  const float w = static_cast<float>(std::max(1, input_.screenWidth));
  // World units per pixel, orthographicSize being half the view's height: 5 on a screen 1000
  // pixels high gives 0.01, so a point 100 pixels above the centre lies 1 unit above the camera.
  // Screen y grows downwards and world y upwards, hence the turned sign.
  const float u = 2 * ortho / h;
  return {c.x + (screen.x - w / 2) * u, c.y + (h / 2 - screen.y) * u};
}

// The inverse of ScreenToWorld; the two must use the same camera, fallback size and u, or a point
// would not come back to its place.
Vec2 Engine::WorldToScreen(Vec2 world) const {
  const Camera* cam = mainCamera();
  const float ortho = cam ? cam->orthographicSize : 6.6667f;
  const Vec2 c = cam ? cam->entity().position().xy() : Vec2{};
  const float h = static_cast<float>(std::max(1, input_.screenHeight));
  const float w = static_cast<float>(std::max(1, input_.screenWidth));
  const float u = 2 * ortho / h;
  return {(world.x - c.x) / u + w / 2, h / 2 - (world.y - c.y) / u};
}

// The canvas is always 800 units high and its width follows the screen's shape: 1080 by 1920
// pixels gives 450. A size of zero counts as 1, so nothing is divided by zero.
float Engine::canvasWidth() const {
  return 800.0f * static_cast<float>(std::max(1, input_.screenWidth)) /
         static_cast<float>(std::max(1, input_.screenHeight));
}

// One factor serves both axes, and y is not turned, since the canvas also grows downwards from the
// top left.
Vec2 Engine::ScreenToCanvas(Vec2 screen) const {
  const float s = 800.0f / static_cast<float>(std::max(1, input_.screenHeight));
  return screen * s;
}

BoxCollider2D* Engine::OverlapPoint(Vec2 p) const {
  BoxCollider2D* best = nullptr;
  float bestZ = 0, bestDist = 0;
  uint64_t bestSerial = 0;
  for (const auto& e : entities_) {
    if (e->destroyed_ || e->isTemplate()) continue;
    auto* col = e->Get<BoxCollider2D>();
    if (!col || !col->enabled || !e->activeInHierarchy()) continue;
    const Vec3 pos = e->position();
    const Vec3 s = e->lossyScale();
    const float cx = pos.x + col->offset.x * s.x, cy = pos.y + col->offset.y * s.y;
    // A mirrored entity has a negative scale, which would turn the box inside out: size 2 at scale
    // -1 must still give a half width of 1. Rotation is not taken into account.
    const float hw = std::fabs(col->size.x * s.x) / 2, hh = std::fabs(col->size.y * s.y) / 2;
    if (p.x < cx - hw || p.x > cx + hw || p.y < cy - hh || p.y > cy + hh) continue;
    // Front-most first; at one depth the nearest centre, so that of targets
    // whose boxes overlap the one under the finger wins; then the later made.
    const float dist = (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy);
    // Smaller z is nearer. The distance is left squared, as only its order matters.
    if (!best || pos.z < bestZ ||
        (pos.z == bestZ && (dist < bestDist || (dist == bestDist && e->serial_ > bestSerial)))) {
      best = col;
      bestZ = pos.z;
      bestDist = dist;
      bestSerial = e->serial_;
    }
  }
  return best;
}

namespace {
// A canvas rectangle together with the scale gathered from its ancestors, which children need for
// their offsets and sizes.
struct Placed {
  Rect rect;
  Vec2 scale;
};

// Works from the ancestors down by calling itself on the parent; a parent without a UIRect ends
// the climb, and the entity is placed on the whole canvas.
Placed Place(const Entity& e, float canvasW) {
  const Entity* parent = e.parent();
  Placed base{{0, 0, canvasW, 800}, {1, 1}};
  if (parent && parent->Get<UIRect>()) base = Place(*parent, canvasW);
  const UIRect* r = e.Get<UIRect>();
  if (!r) return base;
  // An entity's own scale changes its size but not its offset, which uses the parent's. On a 480
  // by 800 canvas, anchor 0.5, 0.5, offset 10, 0, size 100 by 40 and scale 2 give the centre 250,
  // 400 and the rectangle 150, 360, 200, 80.
  const Vec2 scale{base.scale.x * e.localScale.x, base.scale.y * e.localScale.y};
  const float cx = base.rect.x + r->anchor.x * base.rect.w + r->offset.x * base.scale.x;
  const float cy = base.rect.y + r->anchor.y * base.rect.h + r->offset.y * base.scale.y;
  const float w = r->size.x * scale.x, h = r->size.y * scale.y;
  return {{cx - w / 2, cy - h / 2, w, h}, scale};
}
}  // namespace

Rect Engine::CanvasRect(const Entity& uiEntity) const { return Place(uiEntity, canvasWidth()).rect; }

float Engine::FillExtentPixels(const UIImage& image) const {
  return FillExtent(CanvasRect(image.entity()), image.fillMethod, input_.screenHeight);
}

// A click needs press and release on the same button: the press is remembered, and the release
// counts only if that button is again the topmost thing under the pointer.
void Engine::ClickButtons() {
  if (!input_.pointerPressed && !input_.pointerReleased) return;
  const Vec2 p = ScreenToCanvas(input_.pointerPosition);
  // A blocking overlay over the button takes the press and clicks nothing.
  auto hit = [&]() -> Entity* {
    Entity* top = CanvasInputAt(p);
    return top && top->Get<UIButton>() ? top : nullptr;
  };
  // Handled before the release, so a tap that begins and ends within one frame still clicks.
  if (input_.pointerPressed) pressedButton_ = hit();
  if (input_.pointerReleased) {
    Entity* pressed = pressedButton_.get();
    // Forgotten before the handler runs, so the press is over whatever the handler does.
    pressedButton_ = nullptr;
    if (pressed && hit() == pressed)
      if (auto* b = pressed->Get<UIButton>(); b && b->onClick) {
        auto click = b->onClick;  // the handler may destroy the button
        click();
      }
  }
}

// The button to show as pressed: null while the pointer is off its rectangle, and the button again
// when it slides back, as pressedButton_ itself stays until the release.
Entity* Engine::pressedButton() const {
  Entity* e = pressedButton_.get();
  if (!e || !input_.pointerHeld || e->destroyed() || !e->activeInHierarchy()) return nullptr;
  const auto* b = e->Get<UIButton>();
  if (!b || !b->enabled || !b->interactable || !b->onClick) return nullptr;
  return CanvasRect(*e).Contains(ScreenToCanvas(input_.pointerPosition)) ? e : nullptr;
}

// ---- drawing --------------------------------------------------------------

namespace {
// A frame this close before a behaviour's announced wake is walked whole.
constexpr double kWakeMargin = 1e-3;
}  // namespace

bool Engine::OnlyClipsMayHaveChanged() const {
  const InputState& a = input_;
  const InputState& b = inputAtBuild_;
  const bool inputQuiet = !a.pointerPressed && !a.pointerReleased && !a.backPressed && !a.quit && a.wheelSteps == 0 &&
                          !a.focusLost && a.minimized == b.minimized && a.pointerHeld == b.pointerHeld &&
                          a.pointerPosition == b.pointerPosition && a.screenWidth == b.screenWidth &&
                          a.screenHeight == b.screenHeight && a.worldHeight == b.worldHeight;
  // The last list must be from the frame just before, or changes of the frames between would be
  // missed. A wake announced for time 10 makes frames from 9.999 on walk whole, so rounding in the
  // clock cannot let one slip by.
  return inputQuiet && !shownChangeNoted_ && lastBuildFrame_ + 1 == time_.frameCount && !startedThisFrame_ &&
         !clipEventThisFrame_ && scheduler_.shownResumes() == shownResumesAtBuild_ &&
         time_.time < behaviourQuietUntil_ - kWakeMargin;
}

// The screen size given here stays in input_ after the call, and canvasWidth and the screen
// conversions use it from then on.
void Engine::PreviewDrawList(DrawList& out, int screenWidth, int screenHeight) {
  // What the first frame's input will say too.
  input_.screenWidth = screenWidth;
  input_.screenHeight = screenHeight;
  BuildDrawList(out);
}

// Rebuilt only when the structure version has moved on, so code that sets parent_ must raise it.
// Entities marked destroyed stay in the list until Flush.
const std::vector<Entity*>& Engine::CachedRoots() const {
  if (rootsVersion_ != structureVersion_) {
    roots_.clear();
    for (const auto& e : entities_)
      if (!e->parent_) roots_.push_back(e.get());
    rootsVersion_ = structureVersion_;
  }
  return roots_;
}

}  // namespace eng
