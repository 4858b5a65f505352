#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/clip_shape.h"
#include "engine/cull_group.h"
#include "engine/light.h"
#include "engine/log.h"
#include "engine/sprite_renderer.h"
#include "engine/text_mesh.h"
#include "engine/ui.h"

namespace eng {

Engine& Component::engine() const { return entity_->engine(); }

void Behaviour::StartTask(Task task) { engine().scheduler_.Start(this, std::move(task)); }
void Behaviour::StopAllTasks() { engine().scheduler_.StopOwner(this); }
const Time& Behaviour::time() const { return engine().time(); }
Random& Behaviour::random() const { return engine().random(); }

Engine::Engine(const SceneRegistry* scenes, uint64_t seed) : scenes_(scenes), random_(seed) {
  resources_.SetLog(&log_);
}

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

Entity* Engine::CloneTree(const Entity& original, Entity* parent) {
  Entity* copy = Create(original.name_, nullptr);
  copy->localPosition = original.localPosition;
  copy->localEuler = original.localEuler;
  copy->localScale = original.localScale;
  copy->active_ = original.active_;
  copy->animated_ = original.animated_;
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

void Engine::AwakeNew(Entity* root) {
  // Register depth first, then awake in the same order.
  std::vector<Entity*> stack{root};
  std::vector<Behaviour*> fresh;
  while (!stack.empty()) {
    Entity* e = stack.back();
    stack.pop_back();
    for (const auto& c : e->components_)
      if (auto* b = c->AsBehaviour()) {
        if (b->DefinesUpdate()) behaviours_.emplace_back(b);
        fresh.push_back(b);
      }
    for (auto it = e->children_.rbegin(); it != e->children_.rend(); ++it) stack.push_back(*it);
  }
  if (root->isTemplate()) return;
  for (Behaviour* b : fresh) {
    if (building_) {
      pendingAwake_.emplace_back(b);
      continue;
    }
    if (b->entity().destroyed()) continue;
    b->awoken_ = true;
    b->Awake();
    pendingStart_.emplace_back(b);
  }
}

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

void Engine::Destroy(Entity* entity) {
  if (!entity || entity->destroyed_) return;
  std::vector<Entity*> stack{entity};
  while (!stack.empty()) {
    Entity* e = stack.back();
    stack.pop_back();
    e->destroyed_ = true;
    for (Entity* c : e->children_) stack.push_back(c);
  }
  anyDestroyed_ = true;
}

Entity* Engine::Find(std::string_view name) const {
  for (const auto& e : entities_)
    if (e->name_ == name && !e->isTemplate() && e->activeInHierarchy()) return e.get();
  return nullptr;
}

std::vector<Entity*> Engine::Roots() const {
  std::vector<Entity*> roots;
  for (const auto& e : entities_)
    if (!e->parent_ && !e->destroyed_) roots.push_back(e.get());
  return roots;
}

// ---- scenes ---------------------------------------------------------------

void Engine::LoadScene(std::string name) { requestedScene_ = std::move(name); }

bool Engine::Boot(std::string_view name) {
  requestedScene_ = std::string(name);
  ApplySceneLoad(true);
  return sceneName_ == name;
}

void Engine::ApplySceneLoad(bool boot) {
  if (requestedScene_.empty()) return;
  const std::string name = std::exchange(requestedScene_, {});
  const SceneRegistry::Builder* builder = scenes_ ? scenes_->Find(name) : nullptr;
  if (!builder) {
    log_.Line("scene \"" + name + "\" does not exist; staying in \"" + sceneName_ + "\"");
    return;
  }
  for (Entity* root : Roots())
    if (!root->persistent_) Destroy(root);
  Flush();
  // The old scene's class-wide values go with it; the new scene's
  // controllers register afresh in their Awake.
  sceneRegistry_.Clear();
  building_ = true;
  if (boot)
    if (const SceneRegistry::Builder* prelude = scenes_->bootPrelude()) (*prelude)(*this);
  (*builder)(*this);
  building_ = false;
  sceneName_ = name;
  std::vector<Ref<Behaviour>> awake;
  awake.swap(pendingAwake_);
  for (const auto& ref : awake) {
    Behaviour* b = ref.get();
    if (!b || b->awoken_) continue;
    b->awoken_ = true;
    b->Awake();
    pendingStart_.emplace_back(b);
  }
}

// ---- the frame ------------------------------------------------------------

void Engine::Frame(Backend& backend) {
  InputState in = input_;
  in.pointerPressed = in.pointerReleased = in.backPressed = in.focusLost = false;
  in.wheelSteps = 0;
  backend.PollInput(in);
  if (in.quit) quitRequested_ = true;
  const double delta = backend.FrameDelta();
  input_ = in;
  time_.Advance(delta);
  scheduler_.SetClock(time_.time, time_.frameCount);
  untilBehaviourWake_ = std::numeric_limits<double>::infinity();
  startedThisFrame_ = false;
  drawing_ = backend.WantsDrawList();
  ClickButtons();
  DispatchWorldPointer();
  RunStarts();
  RunUpdates();
  scheduler_.RunPhase(FramePhase::Tasks);
  AdvanceAnimations();
  Flush();
  if (backend.WantsDrawList()) {
    bool changed = false;
    const bool patched = MayPatch() && PatchDrawList(changed);
    DrawList& list = patched ? lastDrawList_ : frameList_;
    if (!patched) WalkDrawList(list, &frameFrom_, nullptr, nullptr);
    const bool running = time_.timeScale > 0;
    const bool inMotion = running && animating_ && untilClipChange_ <= 0;
    if (patched) changed = changed || list.inMotion != inMotion || list.clockStopped == running;
    list.inMotion = inMotion;
    list.clockStopped = !running;
    list.untilChange = running ? std::min({static_cast<double>(untilClipChange_), scheduler_.UntilNextWake(),
                                           untilBehaviourWake_}) /
                                     time_.timeScale
                               : std::numeric_limits<double>::infinity();
    if (!patched) changed = !(list == lastDrawList_);
    list.serial = ++drawSerial_;
    list.patched = patched;
    if (!patched) list.patchedWorld.clear();
    backend.Render(list, changed);
    if (patched) {
      ++patchedInARow_;
      ++patchedFrames_;
    } else {
      if (changed) std::swap(lastDrawList_, frameList_);
      std::swap(lastFrom_, frameFrom_);
      lastFromVersion_ = structureVersion_;
      patchedInARow_ = 0;
    }
    lastBuildFrame_ = time_.frameCount;
    shownResumesAtBuild_ = scheduler_.shownResumes();
    inputAtBuild_ = input_;
  } else {
    backend.Render(lastDrawList_, false);
  }
  scheduler_.RunPhase(FramePhase::EndOfFrame);
  behaviourQuietUntil_ = time_.time + untilBehaviourWake_;
  if (quitRequested_)
    requestedScene_.clear();  // the game ends with the scene that asked to quit
  else
    ApplySceneLoad();
}

namespace {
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
  pending.swap(pendingStart_);
  for (const auto& ref : pending) {
    Behaviour* b = ref.get();
    if (!b || b->started_) continue;
    if (b->enabled && b->entity().activeInHierarchy()) {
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
    if (a->isPlaying() && a->enabled) animatedThisFrame_.push_back(&a->entity());
    a->Advance(dt);
    if (a->sentEvent()) clipEventThisFrame_ = true;
    if (a->InMotion()) {
      animating_ = true;
      untilClipChange_ = std::min(untilClipChange_, a->UntilChange());
    }
  };
  auto live = [](const Entity* e) { return !e->destroyed_ && !e->isTemplate() && e->activeInHierarchy(); };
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
    size_t k = 0;
    while (k < entity->components_.size() && entity->components_[k].get() != anim) ++k;
    ++k;
    for (bool first = true; at < entities_.size(); ++at, k = 0, first = false) {
      Entity* e = entities_[at].get();
      if (!first && !live(e)) continue;
      for (; k < e->components_.size(); ++k)
        if (auto* a = As<Animation>(e->components_[k].get())) advance(a);
    }
    return;
  }
}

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
        if (p->destroyed_) e->destroyed_ = true;
    std::vector<Entity*> dead;
    for (const auto& e : entities_)
      if (e->destroyed_) dead.push_back(e.get());
    for (Entity* e : dead)
      for (const auto& c : e->components_)
        if (auto* b = c->AsBehaviour()) {
          scheduler_.StopOwner(b);
          if (b->awoken_) b->OnDestroy();
        }
    for (Entity* e : dead)
      if (e->parent_ && !e->parent_->destroyed_) std::erase(e->parent_->children_, e);
    std::erase_if(entities_, [](const std::unique_ptr<Entity>& e) { return e->destroyed_; });
    ++structureVersion_;
  }
  std::erase_if(behaviours_, [](const Ref<Behaviour>& r) { return !r; });
}

// ---- camera, queries, canvas ------------------------------------------------

Camera* Engine::mainCamera() const {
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
  const float u = 2 * ortho / h;
  return {c.x + (screen.x - w / 2) * u, c.y + (h / 2 - screen.y) * u};
}

Vec2 Engine::WorldToScreen(Vec2 world) const {
  const Camera* cam = mainCamera();
  const float ortho = cam ? cam->orthographicSize : 6.6667f;
  const Vec2 c = cam ? cam->entity().position().xy() : Vec2{};
  const float h = static_cast<float>(std::max(1, input_.screenHeight));
  const float w = static_cast<float>(std::max(1, input_.screenWidth));
  const float u = 2 * ortho / h;
  return {(world.x - c.x) / u + w / 2, h / 2 - (world.y - c.y) / u};
}

float Engine::canvasWidth() const {
  return 800.0f * static_cast<float>(std::max(1, input_.screenWidth)) /
         static_cast<float>(std::max(1, input_.screenHeight));
}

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
    const float hw = std::fabs(col->size.x * s.x) / 2, hh = std::fabs(col->size.y * s.y) / 2;
    if (p.x < cx - hw || p.x > cx + hw || p.y < cy - hh || p.y > cy + hh) continue;
    // Front-most first; at one depth the nearest centre, so that of targets
    // whose boxes overlap the one under the finger wins; then the later made.
    const float dist = (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy);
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
struct Placed {
  Rect rect;
  Vec2 scale;
};

Placed Place(const Entity& e, float canvasW) {
  const Entity* parent = e.parent();
  Placed base{{0, 0, canvasW, 800}, {1, 1}};
  if (parent && parent->Get<UIRect>()) base = Place(*parent, canvasW);
  const UIRect* r = e.Get<UIRect>();
  if (!r) return base;
  const Vec2 scale{base.scale.x * e.localScale.x, base.scale.y * e.localScale.y};
  const float cx = base.rect.x + r->anchor.x * base.rect.w + r->offset.x * base.scale.x;
  const float cy = base.rect.y + r->anchor.y * base.rect.h + r->offset.y * base.scale.y;
  const float w = r->size.x * scale.x, h = r->size.y * scale.y;
  return {{cx - w / 2, cy - h / 2, w, h}, scale};
}
}  // namespace

Rect Engine::CanvasRect(const Entity& uiEntity) const { return Place(uiEntity, canvasWidth()).rect; }

namespace {
float FillExtent(const Rect& rect, FillMethod method, int screenHeight) {
  return (method == FillMethod::Horizontal ? rect.w : rect.h) * static_cast<float>(std::max(1, screenHeight)) / 800.0f;
}
}  // namespace

float Engine::FillExtentPixels(const UIImage& image) const {
  return FillExtent(CanvasRect(image.entity()), image.fillMethod, input_.screenHeight);
}

void Engine::ClickButtons() {
  if (!input_.pointerPressed && !input_.pointerReleased) return;
  const Vec2 p = ScreenToCanvas(input_.pointerPosition);
  // A blocking overlay over the button takes the press and clicks nothing.
  auto hit = [&]() -> Entity* {
    Entity* top = CanvasInputAt(p);
    return top && top->Get<UIButton>() ? top : nullptr;
  };
  if (input_.pointerPressed) pressedButton_ = hit();
  if (input_.pointerReleased) {
    Entity* pressed = pressedButton_.get();
    pressedButton_ = nullptr;
    if (pressed && hit() == pressed)
      if (auto* b = pressed->Get<UIButton>(); b && b->onClick) {
        auto click = b->onClick;  // the handler may destroy the button
        click();
      }
  }
}

Entity* Engine::pressedButton() const {
  Entity* e = pressedButton_.get();
  if (!e || !input_.pointerHeld || e->destroyed() || !e->activeInHierarchy()) return nullptr;
  const auto* b = e->Get<UIButton>();
  if (!b || !b->enabled || !b->interactable || !b->onClick) return nullptr;
  return CanvasRect(*e).Contains(ScreenToCanvas(input_.pointerPosition)) ? e : nullptr;
}

// ---- drawing --------------------------------------------------------------

namespace {
constexpr float kPressedScale = 0.94f;
constexpr float kPressedShade = 0.8f;

Rect ShrinkAbout(const Rect& r, const Rect& button) {
  const float cx = button.x + button.w / 2, cy = button.y + button.h / 2;
  return {cx + (r.x - cx) * kPressedScale, cy + (r.y - cy) * kPressedScale, r.w * kPressedScale, r.h * kPressedScale};
}

Color Shaded(Color c) { return {c.r * kPressedShade, c.g * kPressedShade, c.b * kPressedShade, c.a}; }
}  // namespace

void Engine::CollectUI(const Entity& e, DrawList& out, ButtonLook look) const {
  if (!e.activeSelf() || e.destroyed()) return;
  Rect rect = CanvasRect(e);
  Rect pressedRect;
  if (const auto* b = e.Get<UIButton>(); b && b->enabled && b->onClick) {
    if (!b->interactable) look.greyed = true;
    else if (pressedButton() == &e) {
      pressedRect = rect;
      look.pressed = &pressedRect;
    }
  }
  if (look.pressed) rect = ShrinkAbout(rect, *look.pressed);
  if (auto* fill = e.Get<UIFill>(); fill && fill->enabled && fill->color.a > 0) {
    UIItem item;
    item.kind = UIItem::Kind::Fill;
    item.rect = rect;
    item.color = fill->color;
    out.ui.push_back(std::move(item));
  }
  if (auto* img = e.Get<UIImage>(); img && img->enabled && !img->shown().empty()) {
    UIItem item;
    item.kind = UIItem::Kind::Image;
    item.rect = rect;
    item.picture = img->shown();
    item.color = img->color;
    item.fillMethod = img->fillMethod;
    // Whole screen pixels: a bar draining over minutes then changes the frame
    // a few times a second, not every frame, so an idle screen stays unredrawn.
    const float extent = FillExtent(rect, img->fillMethod, input_.screenHeight);
    const float fill = std::clamp(img->fillAmount, 0.0f, 1.0f);
    item.fillAmount = extent >= 1 ? std::round(fill * extent) / extent : fill;
    if (!img->slice.empty()) {
      const Vec2 size = e.Get<UIRect>()->size;
      item.slice = img->slice;
      item.sliceScale = {rect.w / std::max(1e-3f, size.x), rect.h / std::max(1e-3f, size.y)};
    }
    if (look.pressed) item.color = Shaded(item.color);
    item.greyed = look.greyed;
    out.ui.push_back(std::move(item));
  }
  if (auto* txt = e.Get<UIText>(); txt && txt->enabled && !txt->text.empty()) {
    UIItem item;
    item.kind = UIItem::Kind::Text;
    item.rect = rect;
    item.text = txt->text;
    item.color = txt->color;
    item.fontSize = txt->fontSize * (rect.h / std::max(1e-3f, e.Get<UIRect>()->size.y));
    item.align = txt->align;
    item.outline = txt->outline;
    if (look.pressed) item.color = Shaded(item.color);
    item.greyed = look.greyed;
    out.ui.push_back(std::move(item));
  }
  for (const Entity* c : e.children())
    if (c->Get<UIRect>()) CollectUI(*c, out, look);
}

namespace {
// A clip's boxes in world units, for an entity at `position` and `scale`.
std::vector<WorldBox> ClipBoxes(const ClipShape& shape, Vec3 position, Vec3 scale) {
  std::vector<WorldBox> boxes;
  if (const Entity* tiles = shape.tiles.get()) {
    for (const Entity* t : tiles->children()) {
      if (t->destroyed() || !t->activeSelf()) continue;
      const Vec3 c = t->position(), s = t->lossyScale();
      const float hw = std::fabs(shape.tileSize.x * s.x) / 2, hh = std::fabs(shape.tileSize.y * s.y) / 2;
      boxes.push_back({c.x - hw, c.y - hh, c.x + hw, c.y + hh});
    }
    return MergeTiles(std::move(boxes));
  }
  for (const WorldBox& r : shape.rects) {
    const float ax = position.x + r.x0 * scale.x, bx = position.x + r.x1 * scale.x;
    const float ay = position.y + r.y0 * scale.y, by = position.y + r.y1 * scale.y;
    const WorldBox w{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    if (!w.empty()) boxes.push_back(w);
  }
  return boxes;
}
}  // namespace

// The walk chases pointers from an entity to its children and to their
// components; with cold caches each is a trip to memory, taken one after
// the other. Asking for all of a parent's children at once, and a child or
// two ahead for its drawing components and its own children, lets the
// trips overlap. Hints only: nothing is read that the walk would not read.
void Engine::PrefetchHot(const Entity* e) {
  __builtin_prefetch(e);
  __builtin_prefetch(reinterpret_cast<const char*>(e) + 64);
}

void Engine::PrefetchDrawn(const Entity& e) const {
  if (!e.children_.empty()) __builtin_prefetch(e.children_.data());
  const Entity::DrawCache& kinds = e.drawCache_;
  if (kinds.version != structureVersion_) return;
  for (uint32_t p = kinds.partsBegin; p < kinds.partsEnd; ++p) __builtin_prefetch(drawParts_[p].component);
}

namespace {
// Frames patched one after the other before a whole walk again: whatever
// changed the picture without saying so is seen within half a second.
constexpr int kPatchedInARow = 30;
// A frame this close before a behaviour's announced wake is walked whole.
constexpr double kWakeMargin = 1e-3;
// Larger animated subtrees are walked with the rest.
constexpr size_t kPatchSubtreeMost = 64;
}  // namespace

bool Engine::MayPatch() const {
  const InputState& a = input_;
  const InputState& b = inputAtBuild_;
  const bool inputQuiet = !a.pointerPressed && !a.pointerReleased && !a.backPressed && !a.quit && a.wheelSteps == 0 &&
                          !a.focusLost && a.minimized == b.minimized && a.pointerHeld == b.pointerHeld &&
                          a.pointerPosition == b.pointerPosition && a.screenWidth == b.screenWidth &&
                          a.screenHeight == b.screenHeight;
  return patchClipFrames_ && !animatedThisFrame_.empty() && inputQuiet && lastFromVersion_ == structureVersion_ && lastBuildFrame_ + 1 == time_.frameCount &&
         patchedInARow_ < kPatchedInARow && !startedThisFrame_ && !clipEventThisFrame_ &&
         scheduler_.shownResumes() == shownResumesAtBuild_ && time_.time < behaviourQuietUntil_ - kWakeMargin;
}

bool Engine::PatchDrawList(bool& changed) {
  // Each animated subtree once: a clip under another clip's entity is
  // walked with it.
  patchRoots_.clear();
  for (const Entity* a : animatedThisFrame_) {
    bool covered = std::find(patchRoots_.begin(), patchRoots_.end(), a) != patchRoots_.end();
    for (const Entity* e = a->parent_; e && !covered; e = e->parent_)
      covered = std::find(animatedThisFrame_.begin(), animatedThisFrame_.end(), e) != animatedThisFrame_.end();
    if (!covered) patchRoots_.push_back(a);
  }
  if (!WalkDrawList(lastDrawList_, nullptr, &patchRoots_, &changed)) return false;
#ifndef NDEBUG
  DrawList whole;
  BuildDrawList(whole);
  const bool same = whole.world == lastDrawList_.world && whole.ui == lastDrawList_.ui &&
                    whole.clips == lastDrawList_.clips && whole.cameraPosition == lastDrawList_.cameraPosition;
  if (!same)
    log_.Line("draw list: the frame patched for its clips differs from a whole walk: something changed the "
              "picture in a frame that only clips should have (a behaviour without Engine::WakeWithin?)");
  assert(same && "a patched draw list differs from the whole walk");
#endif
  return true;
}

template <class Collect>
bool Engine::PatchSubtrees(DrawList& out, const DrawList& view, const std::vector<const Entity*>& roots,
                           Collect& collect, const bool& fails, bool& changed) const {
  if (view.cameraPosition != out.cameraPosition || view.orthographicSize != out.orthographicSize ||
      view.background != out.background || view.canvasWidth != out.canvasWidth ||
      view.canvasHeight != out.canvasHeight)
    return false;  // everything moves
  std::vector<std::pair<uint32_t, WorldItem>>& patches = patches_;
  patches.clear();
  std::vector<DrawSortable>& items = drawItems_;
  std::vector<const Entity*>& near = patchScratch_;
  std::vector<uint32_t>& old = patchOld_;
  for (const Entity* a : roots) {
    // The ancestors place the subtree; they must be world entities that the
    // last walk saw as they are now, outside any cull group.
    near.clear();
    for (const Entity* e = a->parent_; e; e = e->parent_) near.push_back(e);
    Placement parent{};
    for (size_t i = near.size(); i-- > 0;) {
      const Entity& e = *near[i];
      const Entity::DrawCache& k = e.drawCache_;
      if (e.destroyed_ || e.template_ || !e.active_ || k.version != structureVersion_ || k.rect || k.group)
        return false;
      parent = i + 1 == near.size() ? PlaceRoot(e) : PlaceChild(parent, e);
    }
    // Last frame's items of the subtree, in the list's order.
    near.assign(1, a);
    for (size_t i = 0; i < near.size() && near.size() <= kPatchSubtreeMost; ++i)
      near.insert(near.end(), near[i]->children_.begin(), near[i]->children_.end());
    if (near.size() > kPatchSubtreeMost) return false;
    old.clear();
    for (uint32_t i = 0; i < lastFrom_.size(); ++i)
      if (std::find(near.begin(), near.end(), lastFrom_[i].entity) != near.end()) old.push_back(i);
    // They all sit under the same clip, which the subtree inherits.
    const int clip = old.empty() ? -1 : out.world[old[0]].clip;
    for (uint32_t i : old)
      if (out.world[i].clip != clip) return false;
    items.clear();
    collect(collect, *a, parent, a->parent_ == nullptr, false, 0, clip);
    if (fails || items.size() != old.size()) return false;  // an item came or went
    // Same entities, parts, depth and order: each new item takes its
    // predecessor's place in the sorted list.
    for (DrawSortable& n : items) {
      auto at = std::find_if(old.begin(), old.end(), [&](uint32_t i) {
        return lastFrom_[i].entity == n.origin && lastFrom_[i].part == n.part;
      });
      if (at == old.end() || lastFrom_[*at].order != n.order || out.world[*at].position.z != n.item.position.z)
        return false;
      patches.emplace_back(*at, std::move(n.item));
    }
  }
  changed = false;
  out.patchedWorld.clear();
  for (auto& [at, w] : patches)
    if (!(out.world[at] == w)) {
      out.world[at] = std::move(w);
      out.patchedWorld.push_back(at);
      changed = true;
    }
  return true;
}

Engine::Placement Engine::PlaceRoot(const Entity& e) { return {e.localPosition, e.localScale, e.localEuler.z}; }

Engine::Placement Engine::PlaceChild(const Placement& parent, const Entity& e) {
  Placement here;
  const Vec2 offset =
      Rotate({e.localPosition.x * parent.scale.x, e.localPosition.y * parent.scale.y}, parent.rotation);
  here.position = {parent.position.x + offset.x, parent.position.y + offset.y,
                   parent.position.z + e.localPosition.z * parent.scale.z};
  here.scale = {parent.scale.x * e.localScale.x, parent.scale.y * e.localScale.y, parent.scale.z * e.localScale.z};
  here.rotation = parent.rotation + e.localEuler.z;
  return here;
}

void Engine::BuildDrawList(DrawList& out) const { WalkDrawList(out, nullptr, nullptr, nullptr); }

bool Engine::WalkDrawList(DrawList& out, std::vector<ItemFrom>* from, const std::vector<const Entity*>* patchRoots,
                          bool* changed) const {
  DrawList view;  // the camera and canvas; the defaults without a camera
  if (const Camera* cam = mainCamera()) {
    view.cameraPosition = cam->entity().position().xy();
    view.orthographicSize = cam->orthographicSize;
    view.background = cam->background;
  }
  view.canvasWidth = canvasWidth();
  view.canvasHeight = 800;
  if (!patchRoots) {
    out.world.clear();
    out.clips.clear();
    out.ui.clear();
    out.cameraPosition = view.cameraPosition;
    out.orthographicSize = view.orthographicSize;
    out.background = view.background;
    out.canvasWidth = view.canvasWidth;
    out.canvasHeight = view.canvasHeight;
  }
  std::vector<DrawSortable>& items = drawItems_;
  items.clear();
  bool patchFails = false;  // the subtree holds what a patch cannot redo alone
  // One walk down from the roots: world placement is carried down instead of
  // recomputed per entity, and hidden or template branches are skipped whole.
  // The camera's view, for cull groups.
  const Camera* viewCam = mainCamera();
  Vec2 viewCentre, viewHalf;
  if (viewCam) {
    viewCentre = viewCam->entity().position().xy();
    const float aspect = static_cast<float>(std::max(1, input_.screenWidth)) /
                         static_cast<float>(std::max(1, input_.screenHeight));
    viewHalf = {viewCam->orthographicSize * aspect, viewCam->orthographicSize};
  }
  std::vector<const Entity*>& uiRoots = uiRoots_;
  uiRoots.clear();
  if (drawPartsVersion_ != structureVersion_) {  // every slot's parts are stale
    drawParts_.clear();
    drawPartsVersion_ = structureVersion_;
  }
  auto collect = [&, viewCam](auto& self, const Entity& e, const Placement& parent, bool root, bool parentUI,
                              size_t depth, int clip) -> void {
    if (e.destroyed_ || e.template_ || !e.active_) return;
    Entity::DrawCache& kinds = e.drawCache_;
    if (kinds.version != structureVersion_) {
      kinds = {};
      kinds.version = structureVersion_;
      kinds.partsBegin = kinds.partsEnd = static_cast<uint32_t>(drawParts_.size());
      for (const auto& c : e.components_) {
        const void* key = c->TypeKey();
        if (key == UIRect::StaticTypeKey()) {
          if (!kinds.rect) kinds.rect = c.get();
        } else if (key == ClipShape::StaticTypeKey()) {
          if (!kinds.shape) kinds.shape = c.get();
        } else if (key == CullGroup::StaticTypeKey()) {
          if (!kinds.group) kinds.group = c.get();
        } else if (key == SpriteRenderer::StaticTypeKey()) {
          drawParts_.push_back({c.get(), DrawPartKind::Sprite});
        } else if (key == TextMesh::StaticTypeKey()) {
          drawParts_.push_back({c.get(), DrawPartKind::Text});
        } else if (key == Light::StaticTypeKey()) {
          drawParts_.push_back({c.get(), DrawPartKind::Light});
        }
      }
      kinds.partsEnd = static_cast<uint32_t>(drawParts_.size());
    }
    const bool rect = kinds.rect != nullptr, draws = kinds.partsEnd != kinds.partsBegin;
    const auto* shape = static_cast<const ClipShape*>(kinds.shape);
    const auto* group = static_cast<const CullGroup*>(kinds.group);
    if (patchRoots && (rect || shape || group)) {
      patchFails = true;
      return;
    }
    if (rect && (root || !parentUI)) uiRoots.push_back(&e);
    const Placement here = root ? PlaceRoot(e) : PlaceChild(parent, e);
    if (shape && shape->enabled) {
      out.clips.push_back(ClipBoxes(*shape, here.position, here.scale));
      clip = static_cast<int>(out.clips.size()) - 1;
    }
    if (!rect && draws) {
      for (uint32_t p = kinds.partsBegin; p < kinds.partsEnd; ++p) {
        const DrawPart part = drawParts_[p];
        if (!part.component->enabled) continue;
        WorldItem w;
        int order = 0;
        switch (part.kind) {
          case DrawPartKind::Sprite: {
            const auto* sr = static_cast<const SpriteRenderer*>(part.component);
            if (sr->picture.empty() || sr->color.a <= 0) continue;
            w.kind = WorldItem::Kind::Sprite;
            w.picture = sr->picture;
            w.color = sr->color;
            w.pivot = sr->pivot;
            order = sr->sortingOrder;
            break;
          }
          case DrawPartKind::Text: {
            const auto* tm = static_cast<const TextMesh*>(part.component);
            if (tm->text.empty()) continue;
            w.kind = WorldItem::Kind::Text;
            w.text = tm->text;
            w.color = tm->color;
            w.size = tm->characterSize;
            w.outline = tm->outline;
            order = 1000;
            break;
          }
          case DrawPartKind::Light: {
            const auto* li = static_cast<const Light*>(part.component);
            if (li->intensity <= 0) continue;
            w.kind = WorldItem::Kind::Light;
            w.color = li->color;
            w.color.a = std::min(1.0f, li->intensity);
            w.size = li->range;
            break;
          }
        }
        w.position = here.position;
        w.clip = clip;
        w.rotation = here.rotation;
        w.scale = {here.scale.x, here.scale.y};
        if (w.scale.x == 0 || w.scale.y == 0) continue;
        items.push_back({std::move(w), order, e.serial_, &e, p - kinds.partsBegin});
      }
    }
    if (!viewCam || !group || !group->enabled || here.rotation != 0 || here.scale.x <= 0 || here.scale.y <= 0) {
      const std::vector<Entity*>& children = e.children_;
      for (const Entity* c : children) PrefetchHot(c);
      for (size_t i = 0; i < children.size(); ++i) {
        if (i + 2 < children.size()) PrefetchDrawn(*children[i + 2]);
        if (i + 1 < children.size())
          for (const Entity* g : children[i + 1]->children_) PrefetchHot(g);
        self(self, *children[i], here, false, rect, depth + 1, clip);
      }
      return;
    }
    const float m = group->margin;
    const float lo = (viewCentre.y - viewHalf.y - m - here.position.y) / here.scale.y;
    const float hi = (viewCentre.y + viewHalf.y + m - here.position.y) / here.scale.y;
    const float xlo = viewCentre.x - viewHalf.x - m, xhi = viewCentre.x + viewHalf.x + m;
    if (cullScratch_.size() <= depth) cullScratch_.resize(depth + 1);
    std::vector<uint32_t>& visible = cullScratch_[depth];
    group->Visible(e, lo, hi, visible);
    for (uint32_t i : visible) {
      const Entity* c = e.children()[i];
      const float x = here.position.x + c->localPosition.x * here.scale.x;
      if (x >= xlo && x <= xhi) self(self, *c, here, false, rect, depth + 1, clip);
    }
  };
  if (patchRoots) return PatchSubtrees(out, view, *patchRoots, collect, patchFails, *changed);
  const std::vector<Entity*>& roots = CachedRoots();
  for (const Entity* e : roots) PrefetchHot(e);
  for (const Entity* e : roots) collect(collect, *e, Placement{}, true, false, 0, -1);
  // Back to front; ties keep their collection order; sorting indices
  // moves no strings around.
  std::vector<uint32_t>& order = drawOrder_;
  order.resize(items.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&items](uint32_t ia, uint32_t ib) {
    const DrawSortable& a = items[ia];
    const DrawSortable& b = items[ib];
    if (a.item.position.z != b.item.position.z) return a.item.position.z > b.item.position.z;
    if (a.order != b.order) return a.order < b.order;
    if (a.serial != b.serial) return a.serial < b.serial;
    return ia < ib;
  });
  out.world.reserve(items.size());
  for (uint32_t i : order) out.world.push_back(std::move(items[i].item));
  if (from) {
    from->clear();
    for (uint32_t i : order) from->push_back({items[i].origin, items[i].part, items[i].order});
  }
  // Canvas roots draw in creation order, which is serial order.
  std::sort(uiRoots.begin(), uiRoots.end(),
            [](const Entity* a, const Entity* b) { return a->serial_ < b->serial_; });
  for (const Entity* e : uiRoots) CollectUI(*e, out, {});
  return true;
}

void Engine::PreviewDrawList(DrawList& out, int screenWidth, int screenHeight) {
  // What the first frame's input will say too.
  input_.screenWidth = screenWidth;
  input_.screenHeight = screenHeight;
  BuildDrawList(out);
}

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
