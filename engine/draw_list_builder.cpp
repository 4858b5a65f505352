/*
 * Turns the entity tree into a DrawList, by walking it whole or by re-placing just the animated
 * subtrees in last frame's list. A walk goes from the roots down, handing each entity its parent's
 * placement and clip; world items gather in items_ to be sorted, canvas roots in uiRoots_ to be
 * collected afterwards. Next tries the patch first and falls back to the whole walk. It keeps the
 * list in last_ and the origins of its world items in lastFrom_, and the next patch relies on
 * both. ViewNow has to run before any Visit, as it sets the view and drops stale parts.
 */
#include "engine/draw_list_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "engine/camera.h"
#include "engine/clip_shape.h"
#include "engine/cull_group.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/light.h"
#include "engine/sprite_renderer.h"
#include "engine/text_mesh.h"
#include "engine/ui.h"

namespace eng {

// The length in screen pixels of the side that the fill runs along, the canvas being 800 units
// tall. A horizontal bar 240 wide on a screen 1600 pixels high gives 480.
float FillExtent(const Rect& rect, FillMethod method, int screenHeight) {
  return (method == FillMethod::Horizontal ? rect.w : rect.h) * static_cast<float>(std::max(1, screenHeight)) / 800.0f;
}

DrawListBuilder::DrawListBuilder(const Engine& engine) : engine_(engine) {}

// ---- the whole walk ----------------------------------------------------------

void DrawListBuilder::Build(DrawList& out) { WalkWhole(out, nullptr); }

// Besides returning the view's fields it sets viewCam_, viewCentre_ and viewHalf_ for VisitCulled
// and brings the parts cache up to the current structure version. That is why both WalkWhole and
// Patch call it before they visit anything.
DrawList DrawListBuilder::ViewNow() {
  DrawList view;  // the defaults without a camera
  viewCam_ = engine_.mainCamera();
  if (viewCam_) {
    view.cameraPosition = viewCam_->entity().position().xy();
    view.orthographicSize = viewCam_->orthographicSize;
    view.background = viewCam_->background;
    const float aspect = static_cast<float>(std::max(1, engine_.screenWidth())) /
                         static_cast<float>(std::max(1, engine_.screenHeight()));
    viewCentre_ = view.cameraPosition;
    // The world may be shown on more than the camera's own height. With a world height of 1200 on
    // a screen of 800 the factor is 1.5, so an orthographic size of 6 reaches 9 units up and down,
    // unless kTallestView caps it.
    const float tall = static_cast<float>(engine_.worldHeight()) / static_cast<float>(std::max(1, engine_.screenHeight()));
    viewHalf_ = {viewCam_->orthographicSize * aspect, viewCam_->orthographicSize * std::min(tall, kTallestView)};
  }
  view.canvasWidth = engine_.canvasWidth();
  view.canvasHeight = 800;
  if (partsVersion_ != engine_.structureVersion_) {  // every entity's parts are stale
    parts_.clear();
    partsVersion_ = engine_.structureVersion_;
  }
  return view;
}

// Fills the fields that a walk can know; motion, clock and serial are left to Next. The vectors
// are cleared rather than replaced, so that they keep their capacity from frame to frame. `from`,
// when given, receives the origin of each world item, index for index with out.world.
void DrawListBuilder::WalkWhole(DrawList& out, std::vector<ItemFrom>* from) {
  const DrawList view = ViewNow();
  out.world.clear();
  out.clips.clear();
  out.ui.clear();
  out.cameraPosition = view.cameraPosition;
  out.orthographicSize = view.orthographicSize;
  out.background = view.background;
  out.canvasWidth = view.canvasWidth;
  out.canvasHeight = view.canvasHeight;
  out_ = &out;
  patching_ = false;
  items_.clear();
  uiRoots_.clear();
  clipTiles_.clear();
  const std::vector<Entity*>& roots = engine_.CachedRoots();
  for (const Entity* e : roots) PrefetchHot(e);
  for (const Entity* e : roots) Visit(*e, Placement{}, true, false, 0, -1);
  SortWorld(out, from);
  // Canvas roots draw in creation order, which is serial order.
  std::sort(uiRoots_.begin(), uiRoots_.end(), [](const Entity* a, const Entity* b) { return a->serial_ < b->serial_; });
  for (const Entity* e : uiRoots_) CollectUI(*e, out, {});
  out_ = nullptr;
}

// Sorts an entity's components by type key once per structure version. The first rect, shape and
// group count, later ones are ignored, while sprites, texts and lights are all kept, in component
// order, as one range of parts_. `enabled` is not looked at here, because it can be switched
// without a new structure version; the walk tests it instead.
void DrawListBuilder::CacheParts(const Entity& e) {
  Entity::DrawCache& kinds = e.drawCache_;
  kinds = {};
  kinds.version = partsVersion_;
  kinds.partsBegin = kinds.partsEnd = static_cast<uint32_t>(parts_.size());
  for (const auto& c : e.components_) {
    const void* key = c->TypeKey();
    if (key == UIRect::StaticTypeKey()) {
      if (!kinds.rect) kinds.rect = c.get();
    } else if (key == ClipShape::StaticTypeKey()) {
      if (!kinds.shape) kinds.shape = c.get();
    } else if (key == CullGroup::StaticTypeKey()) {
      if (!kinds.group) kinds.group = c.get();
    } else if (key == SpriteRenderer::StaticTypeKey()) {
      parts_.push_back({c.get(), PartKind::Sprite});
    } else if (key == TextMesh::StaticTypeKey()) {
      parts_.push_back({c.get(), PartKind::Text});
    } else if (key == Light::StaticTypeKey()) {
      parts_.push_back({c.get(), PartKind::Light});
    }
  }
  kinds.partsEnd = static_cast<uint32_t>(parts_.size());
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
  // A negative scale swaps a box's edges, hence the min and max: x from 1 to 2 at position 10 with
  // scale -1 lands on 9 and 8, and is stored as 8 to 9.
  for (const WorldBox& r : shape.rects) {
    const float ax = position.x + r.x0 * scale.x, bx = position.x + r.x1 * scale.x;
    const float ay = position.y + r.y0 * scale.y, by = position.y + r.y1 * scale.y;
    const WorldBox w{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    if (!w.empty()) boxes.push_back(w);
  }
  return boxes;
}
}  // namespace

// One step of the walk. An entity that is destroyed, inactive or a template ends it for its whole
// subtree. `root` means that the entity's local placement is its world placement and `parent` is
// ignored; `parentUI` tells whether the parent has a UIRect; `clip` is the index inherited from
// above, or -1.
void DrawListBuilder::Visit(const Entity& e, const Placement& parent, bool root, bool parentUI, size_t depth,
                            int clip) {
  if (e.destroyed_ || e.template_ || !e.active_) return;
  if (e.drawCache_.version != partsVersion_) CacheParts(e);
  const Entity::DrawCache& kinds = e.drawCache_;
  const bool rect = kinds.rect != nullptr;
  const auto* shape = static_cast<const ClipShape*>(kinds.shape);
  // A patch replaces world items and nothing else. Canvas roots, clip shapes and culling alter
  // more than that, and as out_ is the kept list during a patch, pushing a clip here would grow
  // it. So the patch is given up before anything is written.
  if (patching_ && (rect || shape || kinds.group)) {
    patchFails_ = true;
    return;
  }
  // A rect below another rect is reached by CollectUI through its parent, so listing it here too
  // would draw it twice. A rect whose parent has none starts a canvas tree of its own.
  if (rect && (root || !parentUI)) uiRoots_.push_back(&e);
  const Placement here = root ? PlaceRoot(e) : PlaceChild(parent, e);
  // The shape's own index replaces the inherited clip for this entity and everything below it; the
  // two are not intersected.
  if (shape && shape->enabled) {
    if (const Entity* tiles = shape->tiles.get()) clipTiles_.push_back(tiles);
    out_->clips.push_back(ClipBoxes(*shape, here.position, here.scale));
    clip = static_cast<int>(out_->clips.size()) - 1;
  }
  if (!rect) CollectItems(e, here, clip);
  const auto* group = static_cast<const CullGroup*>(kinds.group);
  // VisitCulled turns the view into an interval of local y by dividing by scale.y. Under a
  // rotation a child's world y would depend on its local x as well, and with a scale of zero or
  // less the division would fail or swap the bounds.
  if (viewCam_ && group && group->enabled && here.rotation == 0 && here.scale.x > 0 && here.scale.y > 0)
    VisitCulled(e, *group, here, rect, depth, clip);
  else
    VisitChildren(e, here, rect, depth, clip);
}

void DrawListBuilder::CollectItems(const Entity& e, const Placement& here, int clip) {
  const Entity::DrawCache& kinds = e.drawCache_;
  for (uint32_t p = kinds.partsBegin; p < kinds.partsEnd; ++p) {
    const Part part = parts_[p];
    if (!part.component->enabled) continue;
    WorldItem w;
    int order = 0;
    if (!MakeItem(part, w, order)) continue;
    w.position = here.position;
    w.clip = clip;
    w.rotation = here.rotation;
    w.scale = {here.scale.x, here.scale.y};
    if (w.scale.x == 0 || w.scale.y == 0) continue;
    // The part is numbered within its entity, so entity and part together name an item.
    // PatchSubtree finds the item's predecessor by that pair.
    items_.push_back({std::move(w), order, e.serial_, &e, p - kinds.partsBegin});
  }
}

// Fills what comes from the component itself and leaves placement and clip to CollectItems. False
// means that there is nothing to show: no picture, no text, a fully transparent sprite or a light
// without intensity. A light leaves `order` at the caller's 0.
bool DrawListBuilder::MakeItem(const Part& part, WorldItem& w, int& order) {
  switch (part.kind) {
    case PartKind::Sprite: {
      const auto* sr = static_cast<const SpriteRenderer*>(part.component);
      if (sr->picture.empty() || sr->color.a <= 0) return false;
      w.kind = WorldItem::Kind::Sprite;
      w.picture = sr->picture;
      w.color = sr->color;
      w.pivot = sr->pivot;
      order = sr->sortingOrder;
      return true;
    }
    case PartKind::Text: {
      const auto* tm = static_cast<const TextMesh*>(part.component);
      if (tm->text.empty()) return false;
      w.kind = WorldItem::Kind::Text;
      w.text = tm->text;
      w.color = tm->color;
      w.size = tm->characterSize;
      w.outline = tm->outline;
      // At equal depth this puts text in front of sprites whose sortingOrder is below 1000.
      order = 1000;
      return true;
    }
    case PartKind::Light: {
      const auto* li = static_cast<const Light*>(part.component);
      if (li->intensity <= 0) return false;
      w.kind = WorldItem::Kind::Light;
      w.color = li->color;
      w.color.a = std::min(1.0f, li->intensity);
      w.size = li->range;
      return true;
    }
  }
  return false;
}

void DrawListBuilder::VisitChildren(const Entity& e, const Placement& here, bool ui, size_t depth, int clip) {
  const std::vector<Entity*>& children = e.children_;
  for (const Entity* c : children) PrefetchHot(c);
  for (size_t i = 0; i < children.size(); ++i) {
    if (i + 2 < children.size()) PrefetchDrawn(*children[i + 2]);
    if (i + 1 < children.size())
      for (const Entity* g : children[i + 1]->children_) PrefetchHot(g);
    Visit(*children[i], here, false, ui, depth + 1, clip);
  }
}

void DrawListBuilder::VisitCulled(const Entity& e, const Component& groupComponent, const Placement& here, bool ui,
                                  size_t depth, int clip) {
  const auto& group = static_cast<const CullGroup&>(groupComponent);
  const float m = group.margin;
  // The view's edges, widened by the margin, in the group's local units. With the camera at y 0, a
  // half height of 5, a margin of 2 and the group at y 10 with scale 2, lo is -8.5 and hi is -1.5;
  // a child at local y -5 stands at world y 0 and is taken. The index covers y alone, so x is
  // tested below, child by child and in world units.
  const float lo = (viewCentre_.y - viewHalf_.y - m - here.position.y) / here.scale.y;
  const float hi = (viewCentre_.y + viewHalf_.y + m - here.position.y) / here.scale.y;
  const float xlo = viewCentre_.x - viewHalf_.x - m, xhi = viewCentre_.x + viewHalf_.x + m;
  if (cullScratch_.size() <= depth) cullScratch_.resize(depth + 1);
  const std::vector<uint32_t>& visible = group.Visible(e, lo, hi, cullScratch_[depth]);
  for (uint32_t i : visible) {
    const Entity* c = e.children_[i];
    const float x = here.position.x + c->localPosition.x * here.scale.x;
    if (x >= xlo && x <= xhi) Visit(*c, here, false, ui, depth + 1, clip);
  }
}

void DrawListBuilder::SortWorld(DrawList& out, std::vector<ItemFrom>* from) {
  // Back to front; ties keep their collection order; sorting indices moves
  // no strings around.
  order_.resize(items_.size());
  for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
  // Larger z comes first, then lower order, then the older entity. The last comparison, by index,
  // makes the order total, so std::sort gives the same result each time although it is not stable.
  std::sort(order_.begin(), order_.end(), [this](uint32_t ia, uint32_t ib) {
    const Sortable& a = items_[ia];
    const Sortable& b = items_[ib];
    if (a.item.position.z != b.item.position.z) return a.item.position.z > b.item.position.z;
    if (a.order != b.order) return a.order < b.order;
    if (a.serial != b.serial) return a.serial < b.serial;
    return ia < ib;
  });
  out.world.reserve(items_.size());
  for (uint32_t i : order_) out.world.push_back(std::move(items_[i].item));
  // The items' strings have been moved out by now, but origin, part and order are still intact.
  // The same order_ is used, which keeps `from` in step with out.world.
  if (from) {
    from->clear();
    for (uint32_t i : order_) from->push_back({items_[i].origin, items_[i].part, items_[i].order});
  }
}

namespace {
constexpr float kPressedScale = 0.94f;
constexpr float kPressedShade = 0.8f;

// Everything in a pressed button shrinks about the button's centre, not its own, so the parts keep
// their arrangement. In a button from x 100 to 200, a part at x 110 and 20 wide moves to 112.4 and
// becomes 18.8 wide.
Rect ShrinkAbout(const Rect& r, const Rect& button) {
  const float cx = button.x + button.w / 2, cy = button.y + button.h / 2;
  return {cx + (r.x - cx) * kPressedScale, cy + (r.y - cy) * kPressedScale, r.w * kPressedScale, r.h * kPressedScale};
}

Color Shaded(Color c) { return {c.r * kPressedShade, c.g * kPressedShade, c.b * kPressedShade, c.a}; }
}  // namespace

// Items are appended in drawing order: the entity's fill, image and text, then its children on
// top. `look` is passed by value, so what a button sets reaches its descendants but not its
// siblings.
void DrawListBuilder::CollectUI(const Entity& e, DrawList& out, ButtonLook look) const {
  if (!e.activeSelf() || e.destroyed()) return;
  Rect rect = engine_.CanvasRect(e);
  Rect pressedRect;
  if (const auto* b = e.Get<UIButton>(); b && b->enabled && b->onClick) {
    if (!b->interactable) {
      look.greyed = true;
    } else if (engine_.pressedButton() == &e) {
      // The rect is copied before it shrinks, as all descendants need the button's full rect for
      // the centre. The pointer refers to this call's local, which outlives the recursion into the
      // children.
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
    const float extent = FillExtent(rect, img->fillMethod, engine_.screenHeight());
    const float fill = std::clamp(img->fillAmount, 0.0f, 1.0f);
    // An extent of 480 and a fill of 0.5004 give 240.19 pixels, rounded to 240, so the amount is
    // 0.5. Below one pixel the fill is passed on as it is, which also avoids dividing by zero.
    item.fillAmount = extent >= 1 ? std::round(fill * extent) / extent : fill;
    if (!img->slice.empty()) {
      // The rect can be relied on here: Visit lists just entities that have one as canvas roots,
      // and the recursion below descends into no others.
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
    // The font follows the drawn height, so entity scale and the pressed shrink act on it too:
    // size 40 in a pressed button at scale 1 becomes 37.6. The lower bound keeps a rect of zero
    // height from dividing by zero.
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

// ---- the render phase's list ---------------------------------------------------

const DrawList& DrawListBuilder::Next(const FrameFacts& facts, bool& changed) {
  auto finish = [&](DrawList& list) {
    list.inMotion = facts.inMotion;
    list.clockStopped = facts.clockStopped;
    list.untilChange = facts.untilChange;
    list.serial = ++serial_;
  };
  // Patch writes to last_ after every subtree has succeeded, so when it fails the whole walk below
  // still compares with last frame's intact list.
  if (MayPatch(facts)) {
    const bool inMotion = last_.inMotion, clockStopped = last_.clockStopped;
    if (Patch(*facts.animated, changed)) {
      if (checkPatched_) CrossCheck();
      // The flags count as part of the picture, so a frame in which no item moved still counts as
      // changed when one of them flips. They are compared before finish overwrites them.
      changed = changed || inMotion != facts.inMotion || clockStopped != facts.clockStopped;
      finish(last_);
      last_.patched = true;
      ++patchedInARow_;
      ++patchedFrames_;
      return last_;
    }
  }
  // The walk goes into frame_ so that last_ stays available for the comparison. finish comes
  // before it because equality includes inMotion and clockStopped. The swap then leaves the old
  // list's buffers to the next walk.
  WalkWhole(frame_, &frameFrom_);
  finish(frame_);
  changed = !(frame_ == last_);
  if (changed) {
    std::swap(last_, frame_);
  } else {  // the same picture: only what equality ignores moves on
    last_.untilChange = frame_.untilChange;
    last_.serial = frame_.serial;
  }
  last_.patched = false;
  last_.patchedWorld.clear();
  // The origins are taken over even when the picture is the same, since equal items may come from
  // other entities than before.
  std::swap(lastFrom_, frameFrom_);
  lastFromVersion_ = engine_.structureVersion_;
  patchedInARow_ = 0;
  return last_;
}

// ---- the patched walk ------------------------------------------------------------

bool DrawListBuilder::MayPatch(const FrameFacts& facts) const {
  // An unchanged structure version means that the entities in lastFrom_ are still the ones in the
  // tree. The limit on patches in a row brings in a whole walk at regular intervals.
  return patchClipFrames_ && facts.onlyClips && facts.animated && !facts.animated->empty() &&
         lastFromVersion_ == engine_.structureVersion_ && patchedInARow_ < kPatchedInARow;
}

// Works in two stages: new items are first gathered in patches_ for all subtrees, then written to
// last_. Any subtree that cannot be patched makes the result false with the list's items
// untouched.
bool DrawListBuilder::Patch(const std::vector<const Entity*>& animated, bool& changed) {
  // Each animated subtree once: a clip under another clip's entity is
  // walked with it.
  patchRoots_.clear();
  // With clips on both an arm and the hand below it, the hand is covered and the arm alone becomes
  // a patch root. Thus no item is patched twice.
  for (const Entity* a : animated) {
    bool covered = std::find(patchRoots_.begin(), patchRoots_.end(), a) != patchRoots_.end();
    for (const Entity* e = a->parent_; e && !covered; e = e->parent_)
      covered = std::find(animated.begin(), animated.end(), e) != animated.end();
    if (!covered) patchRoots_.push_back(a);
  }
  const DrawList view = ViewNow();
  if (view.cameraPosition != last_.cameraPosition || view.orthographicSize != last_.orthographicSize ||
      view.background != last_.background || view.canvasWidth != last_.canvasWidth ||
      view.canvasHeight != last_.canvasHeight)
    return false;  // everything moves
  patches_.clear();
  out_ = &last_;
  patching_ = true;
  bool ok = true;
  for (const Entity* a : patchRoots_)
    if (!(ok = PatchSubtree(*a))) break;
  out_ = nullptr;
  patching_ = false;
  if (!ok) return false;
  changed = false;
  last_.patchedWorld.clear();
  // An item that came out the same is left off patchedWorld, so `changed` stays false when the
  // clips moved nothing visible.
  for (auto& [at, w] : patches_)
    if (!(last_.world[at] == w)) {
      last_.world[at] = std::move(w);
      last_.patchedWorld.push_back(at);
      changed = true;
    }
  return true;
}

// Gathers the ancestors from the parent upwards, then places them from the root down, as Visit
// would have. A stale cache version means that no walk has visited the ancestor since the
// structure changed. For a root the result is the default placement, which Visit ignores.
bool DrawListBuilder::PlaceFromAncestors(const Entity& a, Placement& placed) {
  std::vector<const Entity*>& up = up_;
  up.clear();
  for (const Entity* e = a.parent_; e; e = e->parent_) up.push_back(e);
  Placement parent{};
  for (size_t i = up.size(); i-- > 0;) {
    const Entity& e = *up[i];
    const Entity::DrawCache& k = e.drawCache_;
    if (e.destroyed_ || e.template_ || !e.active_ || k.version != partsVersion_ || k.rect || k.group)
      return false;
    parent = i + 1 == up.size() ? PlaceRoot(e) : PlaceChild(parent, e);
  }
  placed = parent;
  return true;
}

bool DrawListBuilder::PatchSubtree(const Entity& a) {
  // A clip shape's tiles place its boxes wherever they stand: a subtree that
  // holds a tile, or the tiles' parent, changes the clips.
  for (const Entity* tiles : clipTiles_) {
    if (a.parent_ == tiles) return false;
    for (const Entity* e = tiles; e; e = e->parent_)
      if (e == &a) return false;
  }
  // The ancestors place the subtree; they must be world entities that the
  // last walk saw as they are now, outside any cull group.
  Placement parent{};
  if (!PlaceFromAncestors(a, parent)) return false;
  // Last frame's items of the subtree, in the list's order.
  near_.assign(1, &a);
  for (size_t i = 0; i < near_.size() && near_.size() <= kPatchSubtreeMost; ++i)
    near_.insert(near_.end(), near_[i]->children_.begin(), near_[i]->children_.end());
  if (near_.size() > kPatchSubtreeMost) return false;
  old_.clear();
  for (uint32_t i = 0; i < lastFrom_.size(); ++i)
    if (std::find(near_.begin(), near_.end(), lastFrom_[i].entity) != near_.end()) old_.push_back(i);
  // They all sit under the same clip, which the subtree inherits.
  const int clip = old_.empty() ? -1 : last_.world[old_[0]].clip;
  for (uint32_t i : old_)
    if (last_.world[i].clip != clip) return false;
  items_.clear();
  patchFails_ = false;
  Visit(a, parent, a.parent_ == nullptr, false, 0, clip);
  if (patchFails_ || items_.size() != old_.size()) return false;  // an item came or went
  // Same entities, parts, depth and order: each new item takes its
  // predecessor's place in the sorted list.
  for (Sortable& n : items_) {
    auto at = std::find_if(old_.begin(), old_.end(), [&](uint32_t i) {
      return lastFrom_[i].entity == n.origin && lastFrom_[i].part == n.part;
    });
    if (at == old_.end() || lastFrom_[*at].order != n.order || last_.world[*at].position.z != n.item.position.z)
      return false;
    patches_.emplace_back(*at, std::move(n.item));
  }
  return true;
}

// ---- the cross-check -------------------------------------------------------------

namespace {
// Names from the root down, joined by slashes, as in "Map/Tower/Flag".
std::string PathOf(const Entity* e) {
  if (!e) return "?";
  std::string path = e->name();
  for (const Entity* p = e->parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

const char* KindName(WorldItem::Kind k) {
  switch (k) {
    case WorldItem::Kind::Sprite:
      return "sprite";
    case WorldItem::Kind::Text:
      return "text";
    case WorldItem::Kind::Light:
      return "light";
  }
  return "item";
}
}  // namespace

// Gives the item's owner only when `from` reaches that index, then its kind, its text or picture,
// and its placement and colour.
std::string DrawListBuilder::Describe(const std::vector<ItemFrom>& from, size_t at, const WorldItem& w) const {
  char where[256];
  std::snprintf(where, sizeof where, " at (%g, %g, %g) rotation %g scale (%g, %g) colour (%g, %g, %g, %g)",
                static_cast<double>(w.position.x), static_cast<double>(w.position.y),
                static_cast<double>(w.position.z), static_cast<double>(w.rotation), static_cast<double>(w.scale.x),
                static_cast<double>(w.scale.y), static_cast<double>(w.color.r), static_cast<double>(w.color.g),
                static_cast<double>(w.color.b), static_cast<double>(w.color.a));
  std::string s = "world item " + std::to_string(at);
  if (at < from.size()) s += " of \"" + PathOf(from[at].entity) + "\" part " + std::to_string(from[at].part);
  s += std::string(" (") + KindName(w.kind) + " \"" + (w.kind == WorldItem::Kind::Text ? w.text : w.picture) + "\"" +
       where + ")";
  return s;
}

// Walks the whole tree into lists of its own, so that last_ and lastFrom_ stay as the patch left
// them, and reports the first difference in world items, canvas items, clips or camera position.
// Any difference ends the program. The motion and clock flags are left out, as a walk does not set
// them.
void DrawListBuilder::CrossCheck() {
  WalkWhole(whole_, &wholeFrom_);
  std::string what;
  if (whole_.world.size() != last_.world.size()) {
    what = "the whole walk has " + std::to_string(whole_.world.size()) + " world items, the patched list " +
           std::to_string(last_.world.size());
  } else {
    for (size_t i = 0; i < whole_.world.size() && what.empty(); ++i)
      if (!(whole_.world[i] == last_.world[i]))
        what = Describe(wholeFrom_, i, whole_.world[i]) + " is drawn as " + Describe(lastFrom_, i, last_.world[i]);
  }
  if (what.empty() && !(whole_.ui == last_.ui)) {
    for (size_t i = 0; i < std::max(whole_.ui.size(), last_.ui.size()) && what.empty(); ++i)
      if (i >= whole_.ui.size() || i >= last_.ui.size() || !(whole_.ui[i] == last_.ui[i])) {
        const UIItem& u = i < whole_.ui.size() ? whole_.ui[i] : last_.ui[i];
        what = "canvas item " + std::to_string(i) + " (\"" + (u.text.empty() ? u.picture : u.text) + "\")";
      }
  }
  for (size_t i = 0; i < std::max(whole_.clips.size(), last_.clips.size()) && what.empty(); ++i)
    if (i >= whole_.clips.size() || i >= last_.clips.size() || !(whole_.clips[i] == last_.clips[i]))
      what = "clip shape " + std::to_string(i) + " (" +
             std::to_string(i < whole_.clips.size() ? whole_.clips[i].size() : 0) + " boxes in the whole walk, " +
             std::to_string(i < last_.clips.size() ? last_.clips[i].size() : 0) + " in the patched list)";
  if (what.empty() && whole_.cameraPosition != last_.cameraPosition) what = "the camera";
  if (what.empty()) return;
  std::fprintf(stderr,
               "facet: a patched draw list differs from the whole walk: %s. Something changed what is drawn in a "
               "frame that only clips should have changed, without announcing it (Engine::WakeWithin before a "
               "behaviour's change, Engine::NoteShownChange for one made at once)\n",
               what.c_str());
  std::abort();
}

// ---- placement and prefetching -------------------------------------------------

DrawListBuilder::Placement DrawListBuilder::PlaceRoot(const Entity& e) {
  return {e.localPosition, e.localScale, e.localEuler.z};
}

// The local offset is scaled by the parent, then turned, then added to its position: a child at
// (1, 3) under an unturned parent at (10, 0) with scale 2 stands at (12, 6). Scales multiply axis
// by axis and angles add up, so a turned child of an unevenly scaled parent is not sheared.
DrawListBuilder::Placement DrawListBuilder::PlaceChild(const Placement& parent, const Entity& e) {
  Placement here;
  const Vec2 offset =
      Rotate({e.localPosition.x * parent.scale.x, e.localPosition.y * parent.scale.y}, parent.rotation);
  here.position = {parent.position.x + offset.x, parent.position.y + offset.y,
                   parent.position.z + e.localPosition.z * parent.scale.z};
  here.scale = {parent.scale.x * e.localScale.x, parent.scale.y * e.localScale.y, parent.scale.z * e.localScale.z};
  here.rotation = parent.rotation + e.localEuler.z;
  return here;
}

// The walk chases pointers from an entity to its children and to their
// components; with cold caches each is a trip to memory, taken one after
// the other. Asking for all of a parent's children at once, and a child or
// two ahead for its drawing components and its own children, lets the
// trips overlap. Hints only: nothing is read that the walk would not read.
void DrawListBuilder::PrefetchHot(const Entity* e) {
  __builtin_prefetch(e);
  __builtin_prefetch(reinterpret_cast<const char*>(e) + 64);
}

void DrawListBuilder::PrefetchDrawn(const Entity& e) const {
  if (!e.children_.empty()) __builtin_prefetch(e.children_.data());
  const Entity::DrawCache& kinds = e.drawCache_;
  // With another version the range refers to a parts_ table that has since been cleared, and
  // indexing with it could run past the end.
  if (kinds.version != partsVersion_) return;
  for (uint32_t p = kinds.partsBegin; p < kinds.partsEnd; ++p) __builtin_prefetch(parts_[p].component);
}

}  // namespace eng
