/*
 * Builds a small scene, runs it for three frames on the headless backend, turns the engine into
 * text with DumpJson and reads that text back with the strict JSON reader. The checks therefore
 * work on parsed values, and a dump that is not valid JSON fails in Read before its content is
 * looked at. The expected indices, names and counts come from the scene builder: roots[1] is Root
 * and roots[4] is Panel because of the order they are created in. A change to the scene or to the
 * number of frames in SetUp has to be carried into the tests.
 */
#include "backends/headless/dump.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "backends/headless/headless_backend.h"
#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/field_visitor.h"
#include "engine/log.h"
#include "engine/scene_registry.h"
#include "engine/sprite_renderer.h"
#include "engine/text_mesh.h"
#include "engine/ui.h"
#include "json_value.h"
#include "platform/advertising.h"
#include "platform/settings_store.h"

namespace {

using scenario_test::Json;
using scenario_test::JsonReader;

// A behaviour with one field of each kind the tests need, and two grids. Its Awake line is the
// first entry the log test expects, and its Update shows how many frames have run.
class Probe : public eng::BehaviourOf<Probe> {
 public:
  bool flag = true;
  int count = 7;
  // 0.1f is not exactly 0.1: widened to double it would print as 0.10000000149011612. The dump is
  // expected to write the short float form, 0.1.
  float speed = 0.1f;
  // The quotes have to be escaped in the dump, or the reader would end the string early.
  std::string label = "say \"hi\"";
  eng::Vec2 target{1.5f, -2};
  void Awake() override { engine().log().Line("probe awake"); }
  void Update() override { ++count; }
  std::string_view TypeName() const override { return "Probe"; }
  void Describe(eng::FieldVisitor& out) const override {
    out.Field("flag", flag);
    out.Field("count", count);
    out.Field("speed", speed);
    out.Field("label", label);
    out.Field("target", target);
    // With y below 10 the formula gives a different number for each cell, so swapped axes show up:
    // (1,2) gives 12 and (2,1) gives 21.
    out.GridInt("grid", 7, 9, [](int x, int y) { return 10 * x + y; });
    out.GridText("names", 2, 3, [](int x, int y) { return std::to_string(x) + ":" + std::to_string(y); });
  }
};

// Put on two live entities so that one type name has two behaviours; id tells them apart in the
// dump.
class Twin : public eng::BehaviourOf<Twin> {
 public:
  int id = 0;
  std::string_view TypeName() const override { return "Twin"; }
  void Describe(eng::FieldVisitor& out) const override { out.Field("id", id); }
};

// Shows nothing to tools.
class Quiet : public eng::BehaviourOf<Quiet> {};

// The order of creation is the order the tests expect for the roots and for the twins, so new root
// entities belong at the end unless the indices are changed too.
void BuildDumpScene(eng::Engine& e) {
  e.Create("Main Camera")->Add<eng::Camera>();
  eng::Entity* root = e.Create("Root");
  // The numbers make parent and child differ in world space: Child lands at 1 + 2 * 1 = 3 on x and
  // keeps 2 and 3, and its scale becomes 0.5 * 2 = 1, then 2 and 2.
  root->localPosition = {1, 2, 3};
  root->localScale = {2, 2, 2};
  root->Add<Probe>();
  root->Add<Quiet>();
  eng::Entity* child = e.Create("Child", root);
  child->localPosition = {1, 0, 0};
  child->localScale = {0.5f, 1, 1};
  // Sprite and collider are switched off so the tests can tell a component that is written as
  // false from one that is absent.
  child->Add<eng::SpriteRenderer>(eng::Picture("jewel_3"))->enabled = false;
  child->Add<eng::BoxCollider2D>()->enabled = false;
  eng::Entity* label = e.Create("Label", child);
  label->Add<eng::TextMesh>()->text = "hello";
  label->SetActive(false);
  e.Create("First twin")->Add<Twin>()->id = 1;
  e.Create("Second twin")->Add<Twin>()->id = 2;
  eng::Entity* panel = e.Create("Panel");
  panel->Add<eng::UIRect>();
  auto* image = panel->Add<eng::UIImage>(eng::Picture("bar_frame"));
  // Differs from the picture given at creation, so the test can see which of the two is reported.
  image->overridePicture = "bar_fill_time";
  eng::Entity* score = e.Create("Score", panel);
  score->Add<eng::UIRect>();
  score->Add<eng::UIText>("Score 10", 28);
  score->Add<eng::BoxCollider2D>();
  // The template carries a Probe and, on its child, a Twin with id 99. If templates counted as
  // live, Probe would become an array and Twin would have three entries.
  eng::Entity* prefab = e.CreateTemplate("JewelTemplate");
  prefab->Add<Probe>();
  e.Create("Piece", prefab)->Add<Twin>()->id = 99;
}

// The engine takes the address of the registry and the backend that of the engine, so the members
// must stay declared in this order: each is built after the one it points to and destroyed before
// it.
class Dump : public ::testing::Test {
 protected:
  // The scene must be registered before Boot asks for it by name. The three frames are what make
  // the frame count 3 and Probe's count 10.
  void SetUp() override {
    engine.log().SetEcho(false);
    registry.Add("DumpScene", BuildDumpScene);
    ASSERT_TRUE(engine.Boot("DumpScene"));
    for (int i = 0; i < 3; ++i) engine.Frame(backend);
  }
  // Both pointers may be null, which stands for a run without that service. When parsing fails,
  // the expectation prints the error with the whole text and a null Json is returned, so later
  // lookups give plain failures instead of reading an empty optional.
  Json Read(const plat::SettingsStore* settings = nullptr, const plat::RecordingAdvertising* ads = nullptr) {
    const std::string text = DumpJson(engine, settings, ads);
    JsonReader reader(text);
    auto doc = reader.Document();
    EXPECT_TRUE(doc) << reader.error() << "\n" << text;
    return doc ? *doc : Json{};
  }
  // Takes the names of this one level and does not go down into children.
  static std::vector<std::string> Names(const Json& list) {
    std::vector<std::string> names;
    for (const Json& e : list.items) names.push_back(e["name"].text);
    return names;
  }
  static std::vector<double> Numbers(const Json& list) {
    std::vector<double> out;
    for (const Json& v : list.items) out.push_back(v.number);
    return out;
  }

  eng::SceneRegistry registry;
  eng::Engine engine{&registry, 1};
  HeadlessBackend backend{&engine};
};

TEST_F(Dump, SceneClockAndSectionsInOrder) {
  // Only the fourth frame runs at half speed, so the scaled clock reads 3 + 0.5 = 3.5 sixtieths of
  // a second while the frame number still goes up by one.
  engine.time().timeScale = 0.5f;
  engine.Frame(backend);
  const Json doc = Read();
  EXPECT_EQ(doc.Keys(),
            (std::vector<std::string>{"scene", "frame", "time", "quit", "entities", "controllers", "settings", "log", "ads"}));
  EXPECT_EQ(doc["scene"].text, "DumpScene");
  EXPECT_EQ(doc["frame"].number, 4);
  // Scaled time: three whole frames and a half one.
  EXPECT_NEAR(doc["time"].number, 3.5 / 60.0, 1e-12);
  EXPECT_EQ(doc["time"].number, engine.time().time);  // written in full precision
}

TEST_F(Dump, EntityTreeWithWorldPlacementAndShownComponents) {
  const Json doc = Read();
  const Json& roots = doc["entities"];
  // Templates and what lies under them are not part of the tree.
  EXPECT_EQ(Names(roots), (std::vector<std::string>{"Main Camera", "Root", "First twin", "Second twin", "Panel"}));

  const Json& root = roots[1];
  // Root carries Probe and Quiet, yet has no picture, text or collider key: those keys appear just
  // for entities with a matching component.
  EXPECT_EQ(root.Keys(),
            (std::vector<std::string>{"name", "active", "activeInHierarchy", "position", "scale", "children"}));
  EXPECT_EQ(Numbers(root["position"]), (std::vector<double>{1, 2, 3}));
  ASSERT_EQ(root["children"].size(), 1u);

  const Json& child = root["children"][0];
  EXPECT_EQ(child["name"].text, "Child");
  EXPECT_EQ(Numbers(child["position"]), (std::vector<double>{3, 2, 3}));  // world, through the parent's scale
  EXPECT_EQ(Numbers(child["scale"]), (std::vector<double>{1, 2, 2}));     // lossy
  EXPECT_EQ(child["picture"].text, "jewel_3");
  EXPECT_FALSE(child["sprite_enabled"].boolean);
  // A missing key also reads as boolean false, so the check of the type is what proves that the
  // key was written.
  EXPECT_EQ(child["sprite_enabled"].type, Json::Type::Bool);
  EXPECT_EQ(child["collider"].type, Json::Type::Bool);
  EXPECT_FALSE(child["collider"].boolean);
  EXPECT_FALSE(child.Has("text"));

  const Json& label = child["children"][0];
  EXPECT_EQ(label["name"].text, "Label");
  EXPECT_FALSE(label["active"].boolean);
  EXPECT_FALSE(label["activeInHierarchy"].boolean);
  EXPECT_EQ(label["text"].text, "hello");
  EXPECT_FALSE(label.Has("collider"));
  EXPECT_FALSE(label.Has("picture"));
  // size() is 0 for a missing key as well; the type shows that an entity without children still
  // writes an empty array.
  EXPECT_EQ(label["children"].type, Json::Type::Array);
  EXPECT_EQ(label["children"].size(), 0u);

  // A canvas image reports the picture it shows, its override here.
  const Json& panel = roots[4];
  EXPECT_EQ(panel["picture"].text, "bar_fill_time");
  EXPECT_TRUE(panel["sprite_enabled"].boolean);
  const Json& score = panel["children"][0];
  EXPECT_EQ(score["text"].text, "Score 10");
  EXPECT_TRUE(score["collider"].boolean);
  EXPECT_TRUE(score["activeInHierarchy"].boolean);
}

// Switching off Root leaves Child's own flag true and clears its hierarchy flag, so the dump must
// keep the two apart.
TEST_F(Dump, InactiveParentsShowInTheHierarchyFlag) {
  engine.Find("Root")->SetActive(false);
  const Json doc = Read();
  const Json& root = doc["entities"][1];
  EXPECT_FALSE(root["active"].boolean);
  EXPECT_TRUE(root["children"][0]["active"].boolean);
  EXPECT_FALSE(root["children"][0]["activeInHierarchy"].boolean);
}

TEST_F(Dump, ControllersByTypeNameWithTheirFields) {
  const Json doc = Read();
  const Json& controllers = doc["controllers"];
  // Quiet has no type name; the template's Probe and Twin are not live.
  EXPECT_EQ(controllers.Keys(), (std::vector<std::string>{"Probe", "Twin"}));

  const Json& probe = controllers["Probe"];
  ASSERT_EQ(probe.type, Json::Type::Object);
  EXPECT_EQ(probe.Keys(), (std::vector<std::string>{"flag", "count", "speed", "label", "target", "grid", "names"}));
  EXPECT_TRUE(probe["flag"].boolean);
  EXPECT_EQ(probe["count"].number, 10);  // three updates
  // For a number, text holds the literal as written, which pins the digits in the dump and not
  // just the value.
  EXPECT_EQ(probe["speed"].text, "0.1");
  EXPECT_EQ(probe["label"].text, "say \"hi\"");
  EXPECT_EQ(Numbers(probe["target"]), (std::vector<double>{1.5, -2}));

  // Grids are columns of rows: grid[x][y].
  const Json& grid = probe["grid"];
  ASSERT_EQ(grid.size(), 7u);
  for (size_t x = 0; x < 7; ++x) {
    ASSERT_EQ(grid[x].size(), 9u);
    for (size_t y = 0; y < 9; ++y) EXPECT_EQ(grid[x][y].number, 10.0 * x + y) << x << "," << y;
  }
  const Json& names = probe["names"];
  ASSERT_EQ(names.size(), 2u);
  ASSERT_EQ(names[1].size(), 3u);
  EXPECT_EQ(names[1][2].text, "1:2");

  // Several behaviours with one type name: an array in creation order.
  const Json& twins = controllers["Twin"];
  ASSERT_EQ(twins.type, Json::Type::Array);
  ASSERT_EQ(twins.size(), 2u);
  EXPECT_EQ(twins[0]["id"].number, 1);
  EXPECT_EQ(twins[1]["id"].number, 2);
}

// No frame runs between Destroy and the dump, so the entities must be gone without waiting for the
// end of a frame. Destroying Child takes its own child Label out of the tree too.
TEST_F(Dump, DestroyedEntitiesVanishAtOnce) {
  engine.Destroy(engine.Find("Second twin"));
  engine.Destroy(engine.Find("Child"));
  const Json doc = Read();
  EXPECT_EQ(Names(doc["entities"]), (std::vector<std::string>{"Main Camera", "Root", "First twin", "Panel"}));
  EXPECT_EQ(doc["entities"][1]["children"].size(), 0u);
  const Json& twin = doc["controllers"]["Twin"];
  ASSERT_EQ(twin.type, Json::Type::Object);  // one left: no longer an array
  EXPECT_EQ(twin["id"].number, 1);
}

// The keys come out sorted by name, not in the order they were set: name was set last but stands
// before volume.
TEST_F(Dump, SettingsLogAndAds) {
  plat::SettingsStore settings;
  settings.SetInt("level", 3);
  settings.SetFloat("volume", 0.7f);
  settings.SetString("name", "Ada \"A\"\n");
  plat::RecordingAdvertising ads;
  ads.Initialize();
  ads.ShowBannerBottom();
  // A raw tab inside a string is refused by the reader, so this line passes only if the dump
  // escapes it.
  engine.log().Line("tab\there");
  const Json doc = Read(&settings, &ads);
  const Json& s = doc["settings"];
  EXPECT_EQ(s.Keys(), (std::vector<std::string>{"level", "name", "volume"}));
  EXPECT_EQ(s["level"].number, 3);
  EXPECT_EQ(s["level"].text, "3");
  EXPECT_EQ(s["volume"].text, "0.7");
  EXPECT_EQ(s["name"].text, "Ada \"A\"\n");
  // Two lines are Probe's single Awake and the one above; a template that woke its own Probe would
  // add a third.
  ASSERT_EQ(doc["log"].size(), 2u);
  EXPECT_EQ(doc["log"][0].text, "probe awake");
  EXPECT_EQ(doc["log"][1].text, "tab\there");
  ASSERT_EQ(doc["ads"].size(), 2u);
  EXPECT_EQ(doc["ads"][0].text, "Initialize");
  EXPECT_EQ(doc["ads"][1].text, "ShowBannerBottom");

  // Without a store or an ads recorder both sections are still written, empty but of the same
  // type, so a consumer need not test for them.
  const Json bare = Read();
  EXPECT_EQ(bare["settings"].type, Json::Type::Object);
  EXPECT_EQ(bare["settings"].size(), 0u);
  EXPECT_EQ(bare["ads"].type, Json::Type::Array);
  EXPECT_EQ(bare["ads"].size(), 0u);
}

}  // namespace
