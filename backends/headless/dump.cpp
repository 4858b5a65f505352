/*
 * Turns the engine's current state into one pretty-printed JSON string without changing the
 * engine. DumpJson opens the outer object, walks the entity tree from its roots, then groups the
 * behaviours by type name and lets each describe its own fields through a visitor. The settings,
 * log and advertising calls follow. All helpers append to the same JsonWriter, so the order of
 * calls is the order of the text, and each object or array opened must be closed by the function
 * that opened it.
 */
#include "backends/headless/dump.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "backends/headless/json_writer.h"
#include "engine/box_collider.h"
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/field_visitor.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/sprite_renderer.h"
#include "engine/text_mesh.h"
#include "engine/ui.h"
#include "platform/advertising.h"
#include "platform/settings_store.h"

namespace {

// Each field becomes a key and a value in an object the caller has already opened. Overriding some
// Field overloads would hide the base's others, so the using line brings them back.
class JsonFieldVisitor final : public eng::FieldVisitor {
 public:
  explicit JsonFieldVisitor(JsonWriter& w) : w_(w) {}
  using eng::FieldVisitor::Field;
  void Field(std::string_view name, bool value) override { w_.Key(name).Bool(value); }
  void Field(std::string_view name, int value) override { w_.Key(name).Number(value); }
  void Field(std::string_view name, float value) override { w_.Key(name).Number(value); }
  void Field(std::string_view name, std::string_view value) override { w_.Key(name).String(value); }
  void Field(std::string_view name, eng::Vec2 value) override {
    w_.Key(name).BeginArray().Number(value.x).Number(value.y).EndArray();
  }
  // Written column by column: the outer index is x. A grid of 2 columns and 3 rows gives two
  // arrays of three, and the cell (1, 2) is found at [1][2].
  void GridInt(std::string_view name, int columns, int rows, const std::function<int(int, int)>& at) override {
    w_.Key(name).BeginArray();
    for (int x = 0; x < columns; ++x) {
      w_.BeginArray();
      for (int y = 0; y < rows; ++y) w_.Number(at(x, y));
      w_.EndArray();
    }
    w_.EndArray();
  }
  void GridText(std::string_view name, int columns, int rows, const std::function<std::string(int, int)>& at) override {
    w_.Key(name).BeginArray();
    for (int x = 0; x < columns; ++x) {
      w_.BeginArray();
      for (int y = 0; y < rows; ++y) w_.String(at(x, y));
      w_.EndArray();
    }
    w_.EndArray();
  }

 private:
  // Not owned; the writer must outlive the visitor.
  JsonWriter& w_;
};

void WriteVec3(JsonWriter& w, eng::Vec3 v) { w.BeginArray().Number(v.x).Number(v.y).Number(v.z).EndArray(); }

void WriteEntity(JsonWriter& w, const eng::Entity& e) {
  w.BeginObject();
  w.Key("name").String(e.name());
  w.Key("active").Bool(e.activeSelf());
  w.Key("activeInHierarchy").Bool(e.activeInHierarchy());
  w.Key("position");
  WriteVec3(w, e.position());
  w.Key("scale");
  WriteVec3(w, e.lossyScale());
  // A sprite wins over a UI image when an entity has both. With neither, the two keys are left
  // out, so a reader must allow for their absence.
  if (const auto* sr = e.Get<eng::SpriteRenderer>()) {
    w.Key("picture").String(sr->picture);
    w.Key("sprite_enabled").Bool(sr->enabled);
  } else if (const auto* img = e.Get<eng::UIImage>()) {
    w.Key("picture").String(img->shown());
    w.Key("sprite_enabled").Bool(img->enabled);
  }
  if (const auto* tm = e.Get<eng::TextMesh>())
    w.Key("text").String(tm->text);
  else if (const auto* ut = e.Get<eng::UIText>())
    w.Key("text").String(ut->text);
  if (const auto* col = e.Get<eng::BoxCollider2D>()) w.Key("collider").Bool(col->enabled);
  // A button without a click handler gets no key. Disabled is tested first, so a button that is
  // pressed and then disabled shows as disabled.
  if (const auto* b = e.Get<eng::UIButton>(); b && b->onClick)
    w.Key("button").String(!b->interactable                ? "disabled"
                           : e.engine().pressedButton() == &e ? "pressed"
                                                              : "up");
  w.Key("children").BeginArray();
  for (const eng::Entity* c : e.children())
    if (!c->destroyed() && !c->isTemplate()) WriteEntity(w, *c);
  w.EndArray();
  w.EndObject();
}

void WriteControllers(JsonWriter& w, const eng::Engine& engine) {
  // Sorted by type name, so the order of the keys does not depend on the order of the entities;
  // within a type the engine's order is kept. The keys are views, so the type names must stay
  // alive until the map is gone.
  std::map<std::string_view, std::vector<const eng::Behaviour*>> byType;
  for (const auto& e : engine.entities()) {
    if (e->destroyed() || e->isTemplate()) continue;
    for (const auto& c : e->components())
      if (const auto* b = dynamic_cast<const eng::Behaviour*>(c.get()); b && !b->TypeName().empty())
        byType[b->TypeName()].push_back(b);
  }
  JsonFieldVisitor visitor(w);
  w.BeginObject();
  for (const auto& [type, list] : byType) {
    w.Key(type);
    // A type with one behaviour is written as a plain object, with two or more as an array of
    // objects. A reader must handle both, since a second instance changes the shape.
    if (list.size() > 1) w.BeginArray();
    for (const eng::Behaviour* b : list) {
      w.BeginObject();
      b->Describe(visitor);
      w.EndObject();
    }
    if (list.size() > 1) w.EndArray();
  }
  w.EndObject();
}

}  // namespace

std::string DumpJson(const eng::Engine& engine, const plat::SettingsStore* settings,
                     const plat::RecordingAdvertising* ads) {
  JsonWriter w(/*pretty=*/true);
  w.BeginObject();
  w.Key("scene").String(engine.sceneName());
  w.Key("frame").Number(engine.time().frameCount);
  w.Key("time").Number(engine.time().time);
  w.Key("quit").Bool(engine.quitRequested());
  w.Key("entities").BeginArray();
  for (const eng::Entity* root : engine.Roots())
    if (!root->isTemplate()) WriteEntity(w, *root);
  w.EndArray();
  w.Key("controllers");
  WriteControllers(w, engine);
  w.Key("settings").BeginObject();
  if (settings)
    for (const auto& [key, value] : settings->Entries()) {
      w.Key(key);
      std::visit(
          [&w](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            // Chosen at compile time for each type the setting can hold: strings are quoted and
            // the rest go out as numbers.
            if constexpr (std::is_same_v<V, std::string>)
              w.String(v);
            else
              w.Number(v);
          },
          value);
    }
  w.EndObject();
  w.Key("log").BeginArray();
  for (const std::string& line : engine.log().lines()) w.String(line);
  w.EndArray();
  w.Key("ads").BeginArray();
  if (ads)
    for (const std::string& call : ads->Calls()) w.String(call);
  w.EndArray();
  w.EndObject();
  std::string out = w.str();
  out += '\n';
  return out;
}
