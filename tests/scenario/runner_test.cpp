/*
 * Checks the headless runner apart from the game, on a scene that holds a single dice-rolling
 * behaviour. DiceOptions registers that scene and sets the seed; a test builds a runner from the
 * options, boots it, steps it with RunUntil or Frames, and then reads the engine directly or
 * parses the dump, where the behaviour's described fields appear under its type name. Frame counts
 * rest on 60 frames a second, so half a second is 30 frames. Tests share no runner; only the prefs
 * file carries state from one runner to another.
 */
#include "backends/headless/runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/field_visitor.h"
#include "engine/log.h"
#include "engine/scene_registry.h"
#include "json_value.h"
#include "platform/settings_store.h"

namespace {

using scenario_test::Json;
using scenario_test::JsonReader;

// Rolls the engine's dice every frame and notes the first frame with a press.
class Dice : public eng::BehaviourOf<Dice> {
 public:
  int last = 0;
  int rolls = 0;
  int pressFrame = -1;
  void Update() override {
    // One roll in each frame makes the value depend on both the seed and the number of frames run,
    // so a change in either shows in the dump.
    last = random().Range(0, 1000000);
    ++rolls;
    // The frame count already includes the running frame, so 1 is taken off to count from zero: in
    // the frame that starts at 0.5 s it reads 31, and 30 is noted. The test for a negative value
    // keeps later presses from replacing the first.
    if (pressFrame < 0 && engine().input().pointerPressed) pressFrame = static_cast<int>(time().frameCount) - 1;
  }
  std::string_view TypeName() const override { return "Dice"; }
  // These names become the keys in the dump, so the tests that look up "rolls" or "pressFrame"
  // depend on them.
  void Describe(eng::FieldVisitor& out) const override {
    out.Field("last", last);
    out.Field("rolls", rolls);
    out.Field("pressFrame", pressFrame);
  }
};

HeadlessRunner::Options DiceOptions(uint64_t seed = 1) {
  HeadlessRunner::Options o;
  o.seed = seed;
  o.scene = "DiceScene";
  o.registerScenes = [](eng::SceneRegistry& r) {
    r.Add("DiceScene", [](eng::Engine& e) { e.Create("Dice")->Add<Dice>(); });
  };
  return o;
}

Json Read(const std::string& text) {
  JsonReader reader(text);
  auto doc = reader.Document();
  EXPECT_TRUE(doc) << reader.error();
  return doc ? *doc : Json{};
}

class Runner : public ::testing::Test {};

TEST_F(Runner, BootsTheNamedSceneOrSaysWhyNot) {
  HeadlessRunner::Options options = DiceOptions();
  options.scene = "Nowhere";
  HeadlessRunner missing(options);
  EXPECT_FALSE(missing.Boot());
  const auto& missingLog = missing.engine().log().lines();
  // The size must be asserted before the first line is read, since an empty log has no element 0.
  ASSERT_EQ(missingLog.size(), 1u);
  EXPECT_NE(missingLog[0].find("\"Nowhere\""), std::string::npos) << missingLog[0];

  HeadlessRunner run(DiceOptions());
  EXPECT_TRUE(run.engine().log().lines().empty());  // each run has its own log
  ASSERT_TRUE(run.Boot());
  EXPECT_EQ(run.engine().sceneName(), "DiceScene");
  // Comparing addresses shows that the scene and the test use the same store object, not two with
  // equal contents.
  EXPECT_EQ(run.engine().FindService<plat::SettingsStore>(), &run.settings());
  EXPECT_NE(run.ads(), nullptr);
}

TEST_F(Runner, RunUntilCountsUnscaledSecondsSinceBoot) {
  HeadlessRunner run(DiceOptions());
  ASSERT_TRUE(run.Boot());
  // Frames 0 to 29 start before 0.5 s. Frame 30 starts exactly on it and is left for the next
  // call.
  run.RunUntil(0.5);
  EXPECT_EQ(run.engine().time().frameCount, 30u);
  run.RunUntil(0.5);  // already there
  EXPECT_EQ(run.engine().time().frameCount, 30u);
  run.RunUntil(1.01);  // every frame that starts before 1.01 s: 0 .. 60
  EXPECT_EQ(run.engine().time().frameCount, 61u);
  run.Frames(4);
  EXPECT_EQ(run.engine().time().frameCount, 65u);
  // A paused clock does not stop the run.
  run.engine().time().timeScale = 0;
  const double scaled = run.engine().time().time;
  // Frames 65 to 119 run with a time scale of 0: the frame count reaches 2 s times 60, while the
  // scaled time stays where it was.
  run.RunUntil(2);
  EXPECT_EQ(run.engine().time().frameCount, 120u);
  EXPECT_EQ(run.engine().time().time, scaled);
  EXPECT_EQ(run.backend().renderedFrames(), 120);
}

TEST_F(Runner, ScriptedEventsReachTheScene) {
  HeadlessRunner run(DiceOptions());
  ASSERT_TRUE(run.Boot());
  std::string error;
  ASSERT_TRUE(run.LoadScript("# one press\n0.5 press 10 10\n0.6 release 10 10\n", error)) << error;
  run.RunUntil(1);
  const Json doc = Read(run.Dump());
  EXPECT_EQ(doc["controllers"]["Dice"]["pressFrame"].number, 30);
  EXPECT_EQ(doc["controllers"]["Dice"]["rolls"].number, 60);
  EXPECT_EQ(run.backend().pendingEvents(), 0u);

  // A bad script queues nothing.
  EXPECT_FALSE(run.LoadScript("1.5 press 1 1\n2 press 1\n", error));
  EXPECT_EQ(error.rfind("script line 2:", 0), 0u) << error;
  EXPECT_EQ(run.backend().pendingEvents(), 0u);
}

TEST_F(Runner, SameOptionsAndScriptGiveTheSameDump) {
  // Each call builds its own runner, so nothing carries over between dumps. The lambda returns a
  // string, which rules out ASSERT macros, as they need a void function.
  auto dump = [](uint64_t seed) {
    HeadlessRunner run(DiceOptions(seed));
    EXPECT_TRUE(run.Boot());
    std::string error;
    EXPECT_TRUE(run.LoadScript("0.2 press 5 5\n0.3 back\n", error)) << error;
    run.RunUntil(1);
    return run.Dump();
  };
  const std::string first = dump(7);
  EXPECT_EQ(first, dump(7));
  EXPECT_NE(first, dump(8));  // the seed reaches the game's dice
}

TEST_F(Runner, JewelLayoutAppliesOnTheFirstFrameTheHookCan) {
  int calls = 0;
  uint64_t appliedBefore = 0;
  std::string seenText;
  HeadlessRunner::Options options = DiceOptions();
  // The hook answers in three ways: true means applied, false with an empty error means not yet
  // and is asked again before the next frame, and false with a message is a final refusal.
  options.jewelLayout = [&](eng::Engine& e, const std::string& text, std::string& error) {
    ++calls;
    if (e.time().frameCount < 5) {
      error.clear();
      return false;  // no board yet
    }
    appliedBefore = e.time().frameCount;
    seenText = text;
    return true;
  };
  HeadlessRunner run(options);
  ASSERT_TRUE(run.Boot());
  run.SetJewelLayout("0 1 2\n");
  EXPECT_EQ(run.jewelLayoutState(), HeadlessRunner::LayoutState::Pending);
  run.Frames(3);
  EXPECT_EQ(run.jewelLayoutState(), HeadlessRunner::LayoutState::Pending);
  run.Frames(10);
  EXPECT_EQ(run.jewelLayoutState(), HeadlessRunner::LayoutState::Applied);
  // The first 3 frames ask before frames 0, 1 and 2, the next 10 ask before 3, 4 and 5, and the
  // sixth call succeeds. Frames 6 to 12 no longer ask.
  EXPECT_EQ(calls, 6);  // before frames 0..5, then never again
  EXPECT_EQ(appliedBefore, 5u);
  EXPECT_EQ(seenText, "0 1 2\n");
  EXPECT_TRUE(run.engine().log().lines().empty());
}

TEST_F(Runner, RefusedOrUnavailableJewelLayoutsAreReported) {
  int calls = 0;
  HeadlessRunner::Options refusing = DiceOptions();
  refusing.jewelLayout = [&](eng::Engine&, const std::string&, std::string& error) {
    ++calls;
    error = "line 2, column 3: unknown token \"x\"";
    return false;
  };
  {
    HeadlessRunner run(refusing);
    ASSERT_TRUE(run.Boot());
    run.SetJewelLayout("bad");
    run.Frames(5);
    EXPECT_EQ(run.jewelLayoutState(), HeadlessRunner::LayoutState::Refused);
    // Five frames ran but the hook was asked once, because a refusal ends the attempts. The runner
    // puts its own prefix before the hook's message and logs the same text a single time.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(run.jewelLayoutError(), "jewel layout refused: line 2, column 3: unknown token \"x\"");
    EXPECT_EQ(run.engine().log().lines(), std::vector<std::string>{run.jewelLayoutError()});
  }
  HeadlessRunner run(DiceOptions());  // no layouts at all
  ASSERT_TRUE(run.Boot());
  run.SetJewelLayout("0");
  run.Frames(1);
  EXPECT_EQ(run.jewelLayoutState(), HeadlessRunner::LayoutState::Refused);
  EXPECT_NE(run.jewelLayoutError().find("not available"), std::string::npos);
}

TEST_F(Runner, PrefsFileKeepsSettingsBetweenRuns) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("facet-runner-" + std::to_string(::getpid()));
  // A directory left by an earlier process with the same id would bring old settings into the
  // test.
  fs::remove_all(dir);
  fs::create_directories(dir);
  HeadlessRunner::Options options = DiceOptions();
  options.prefsFile = (dir / "prefs").string();
  {
    // This runner is never booted: settings can be written without a scene. The block ends it
    // before the next runner reads the file.
    HeadlessRunner run(options);
    run.settings().SetInt("MaxLevel", 4);
  }
  HeadlessRunner again(options);
  ASSERT_TRUE(again.Boot());
  EXPECT_EQ(again.settings().GetInt("MaxLevel"), 4);
  EXPECT_EQ(Read(again.Dump())["settings"]["MaxLevel"].number, 4);
  // Without a file every run starts empty.
  HeadlessRunner fresh(DiceOptions());
  EXPECT_FALSE(fresh.settings().HasKey("MaxLevel"));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
