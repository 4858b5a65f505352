// The level map through the headless runner: the build, the buttons' faces,
// tap against scroll, the popup, the remembered position, the star marker's
// move after a won level, the rate prompt and the back key, driven by
// scripts (click, drag, wheel, back) and checked in the dump and the engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "backends/headless/runner.h"
#include "match/game_controller.h"
#include "board/player_info.h"
#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/scroll_view.h"
#include "engine/sprite_renderer.h"
#include "engine/text_mesh.h"
#include "engine/ui.h"
#include "flow/timer.h"
#include "json_value.h"
#include "platform/url_opener.h"
#include "progress/camera_movement.h"
#include "progress/data_loader.h"
#include "progress/map_positions.h"
#include "progress/map_state.h"
#include "progress/player_utils.h"
#include "progress/world_lists.h"
#include "scenes/map_scene.h"
#include "shell/home.h"

namespace {

namespace fs = std::filesystem;
using scenario_test::Json;
using scenario_test::JsonReader;

// The build ends after 0.6 s and 100 frames; the marker's move and the
// popup come a second later.
constexpr double kBuilt = 2.4;
// 2.4 s plus the second leaves 0.1 s to spare. The next-level tests add this to 5.3 s, by when
// their map scene has loaded.
constexpr double kAfterMove = 3.5;

// The helpers are static and take the runner, and the fixture holds no state, so a test may boot
// several runners in turn. The marker index, progress and settings are put in place before Boot(),
// because the map reads them while it opens. Times in scripts and in RunUntil are seconds of the
// same clock, counted from the start of the run and not from the current scene.
class MapScenario : public ::testing::Test {
 protected:
  static HeadlessRunner::Options Map(bool secondary = false, std::string assets = {}) {
    HeadlessRunner::Options o;
    o.scene = secondary ? "MapScene1" : "MapScene";
    o.assetsDir = std::move(assets);
    o.logEcho = false;
    return o;
  }
  // ASSERT_TRUE returns from this helper alone, so after a refused script the calling test goes on
  // with its failure recorded.
  static void Script(HeadlessRunner& run, const std::string& text) {
    std::string error;
    ASSERT_TRUE(run.LoadScript(text, error)) << error;
  }
  // Buttons are named by their level number below mapParent. The result is null outside a map
  // scene.
  static eng::Entity* Button(HeadlessRunner& run, int level) {
    eng::Entity* parent = run.engine().Find("mapParent");
    return parent ? parent->FindDescendant(std::to_string(level)) : nullptr;
  }
  // Child 0 of a button is its face, child 1 the number and children 2 to 4 the stars.
  static std::string Picture(eng::Entity* button, int child) {
    return button->child(child)->Get<eng::SpriteRenderer>()->picture;
  }
  static CameraMovement& Camera(HeadlessRunner& run) { return CameraMovement::mcamera(run.engine()); }
  static eng::Entity* Popup(HeadlessRunner& run) { return Camera(run).PopUp.get(); }
  // In the popup children 1 to 3 are the stars, 4 the score, 6 the level number, 7 the play button
  // and 8 what appears in its place when the level has no file.
  static std::string PopupText(HeadlessRunner& run, int child) {
    return Popup(run)->child(child)->Get<eng::UIText>()->text;
  }
  static std::vector<std::string> Opened(HeadlessRunner& run) {
    // The cast is unchecked: it relies on the headless runner's opener being the recording one.
    return static_cast<plat::RecordingUrlOpener&>(*run.services().url).opened;
  }
  static Json Read(const std::string& text) {
    JsonReader reader(text);
    auto doc = reader.Document();
    EXPECT_TRUE(doc) << reader.error();
    // After a parse failure an empty Json lets the test run on, since lookups in it read as null.
    return doc ? *doc : Json{};
  }
  // Progress with the first `won` levels won (stars from `stars`), the next one open.
  static void StoreProgress(HeadlessRunner& run, const WorldProfile& world, std::vector<int> stars) {
    // Starts from the loaded list so that levels past the won ones keep their stored values.
    // Scores rise by 10000 a level. `stars` must be shorter than the list, as the entry after the
    // last won level is opened too; with 2000 levels that allows 1999 entries.
    std::vector<Player> list = PlayerUtils(run.settings(), world).Load(run.engine().log());
    for (std::size_t i = 0; i < stars.size(); ++i) {
      list[i].Locked = false;
      list[i].Stars = stars[i];
      list[i].HightScore = 10000 * static_cast<int>(i + 1);
    }
    list[stars.size()].Locked = false;
    PlayerUtils(run.settings(), world).Save(list);
    // Progress as stored here belongs to a world that has been opened before, so its first-time
    // mark is set along with it.
    run.settings().SetInt(world.KEY_FRISTTIME.name, 1);
  }
};

TEST_F(MapScenario, FirstOpeningOfEachWorldShowsLevelOneOpenAndTheRestLocked) {
  for (const bool secondary : {false, true}) {
    SCOPED_TRACE(secondary ? "MapScene1" : "MapScene");
    HeadlessRunner run(Map(secondary));
    MapState::StarPointMoveIndex(run.engine()) = -1;  // from the home scene
    // Set to 1 so that the reset to 0 checked further down can be seen.
    run.settings().SetInt("RATED", 1);
    ASSERT_TRUE(run.Boot());
    // One second falls inside the build, so some buttons exist, not all of them, and taps are
    // still off.
    run.RunUntil(1.0);
    const DataLoader& loader = DataLoader::Data(run.engine());
    EXPECT_GT(loader.built, 0);
    EXPECT_LT(loader.built, 2000) << "the build spreads over 100 frames";
    EXPECT_FALSE(DataLoader::enableclick(run.engine()));
    run.RunUntil(kBuilt);

    const Json doc = Read(run.Dump());
    // `c` refers into `doc`, which therefore has to stay alive for the checks below.
    const Json& c = doc["controllers"]["DataLoader"];
    EXPECT_EQ(c["built"].number, 2000);
    EXPECT_FALSE(c["loading.active"].boolean);
    EXPECT_EQ(c["fill"].number, 1);
    EXPECT_TRUE(c["enableclick"].boolean);
    EXPECT_FALSE(c["fade.blocking"].boolean);
    EXPECT_EQ(doc["settings"]["RATED"].number, 0) << "the first opening asks for a rating anew";
    EXPECT_EQ(doc["settings"][secondary ? "one1" : "one"].number, 1);
    const std::vector<std::string> ads = run.ads()->Calls();
    // The banner is hidden once in the whole opening, and no other ad call follows it.
    EXPECT_EQ(std::count(ads.begin(), ads.end(), "HideBanner"), 1);
    EXPECT_EQ(ads.back(), "HideBanner");

    eng::Entity* one = Button(run, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(Picture(one, 0), "map_button_open");
    EXPECT_TRUE(one->child(1)->activeSelf());
    EXPECT_EQ(one->child(1)->Get<eng::TextMesh>()->text, "1");
    for (int s = 2; s <= 4; ++s) EXPECT_EQ(Picture(one, s), "star_empty");
    EXPECT_TRUE(one->Get<eng::BoxCollider2D>()->enabled);
    // The first locked level, one in the middle and the last one.
    for (int level : {2, 1000, 2000}) {
      eng::Entity* b = Button(run, level);
      ASSERT_NE(b, nullptr) << level;
      EXPECT_EQ(Picture(b, 0), "map_button_locked");
      EXPECT_FALSE(b->child(1)->activeSelf());
      // A locked button has no star pictures at all, unlike an open one, which shows three empty
      // stars.
      for (int s = 2; s <= 4; ++s) EXPECT_EQ(Picture(b, s), "");
      EXPECT_FALSE(b->Get<eng::BoxCollider2D>()->enabled);
      // The table counts from 0, so level 2 is at index 1.
      const eng::Vec2 at = MapPositionTable()[static_cast<std::size_t>(level - 1)];
      EXPECT_EQ(b->position().xy(), at);
    }
    // No marker move from the home scene: with nothing remembered it stands on level 1, bobbing.
    eng::Entity* marker = Camera(run).StarPoint.get();
    EXPECT_EQ(marker->position().xy(), one->position().xy());
    EXPECT_TRUE(marker->child(0)->Get<eng::Animation>()->IsPlaying("StarPoint"));
    EXPECT_FALSE(Camera(run).isPopup);
  }
}

TEST_F(MapScenario, WonButtonsShowGoldStarsAndOutOfRangeStarsNeverPassThree) {
  HeadlessRunner run(Map());
  MapState::StarPointMoveIndex(run.engine()) = -1;
  // Levels 1 to 3 are won with these stars, which leaves level 4 open.
  StoreProgress(run, WorldProfile::Primary(), {2, 3, 1});
  ASSERT_TRUE(run.Boot());
  run.RunUntil(kBuilt);
  // `two` holds level 1's button, the one stored with two stars: children 2 and 3 are gold and
  // child 4 is empty.
  eng::Entity* two = Button(run, 1);
  EXPECT_EQ(Picture(two, 0), "map_button_won");
  EXPECT_EQ(Picture(two, 2), "star_gold");
  EXPECT_EQ(Picture(two, 3), "star_gold");
  EXPECT_EQ(Picture(two, 4), "star_empty");
  EXPECT_EQ(Picture(Button(run, 2), 4), "star_gold");
  EXPECT_EQ(Picture(Button(run, 4), 0), "map_button_open");
  // A record changed in memory past the range still shows three stars.
  WorldList(run.engine(), WorldProfile::Primary())[0].Stars = 9;
  // SetMapInfo draws the button again from the changed record. The leading :: is needed because
  // the fixture's own Map() hides the component's name.
  Button(run, 1)->Get<::Map>()->SetMapInfo();
  EXPECT_EQ(Picture(two, 4), "star_gold");
  // The popup draws its stars separately from the button, so the limit of three is checked there
  // as well.
  Camera(run).PopUpShow(WorldList(run.engine(), WorldProfile::Primary())[0]);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(Popup(run)->child(i)->Get<eng::UIImage>()->picture, "star_gold");
}

TEST_F(MapScenario, ATapOpensThePopupAndRemembersTheButtonTheBackKeyClosesItThenGoesHome) {
  HeadlessRunner run(Map());
  MapState::StarPointMoveIndex(run.engine()) = -1;
  // Six won levels make level 7 the open one that is tapped below.
  StoreProgress(run, WorldProfile::Primary(), {2, 3, 1, 2, 2, 1});
  ASSERT_TRUE(run.Boot());
  // A tap during the build does nothing.
  Script(run, "1.2 click mapParent/1\n" + std::to_string(kBuilt) + " click mapParent/7\n");
  run.RunUntil(1.5);
  EXPECT_FALSE(Camera(run).isPopup);
  // An ignored tap must not write a position either.
  EXPECT_FALSE(run.settings().HasKey("LASTPOS"));
  run.RunUntil(kBuilt + 0.1);

  ASSERT_TRUE(Camera(run).isPopup);
  EXPECT_TRUE(Popup(run)->activeInHierarchy());
  EXPECT_EQ(PopupText(run, 6), "07");
  // Level 7 is open but not yet won, so its score is 0.
  EXPECT_EQ(PopupText(run, 4), "0");
  const eng::Vec3 at = Button(run, 7)->position();
  // LASTPOS holds the height and LASTPOSX the horizontal position; both come from the tapped
  // button.
  EXPECT_EQ(run.settings().GetFloat("LASTPOS", -99), at.y);
  EXPECT_EQ(run.settings().GetFloat("LASTPOSX", -99), at.x);
  // A tap puts the marker on the button at once, 0.2 in front of it. A glide ends 0.3 in front
  // instead.
  EXPECT_EQ(Camera(run).StarPoint->position(), at + eng::Vec3(0, 0, -0.2f));
  // Once the tap is released the face is back at its resting scale.
  EXPECT_EQ(Button(run, 7)->child(0)->localScale.x, scenes::map_layout::kButtonFaceScale);
  EXPECT_FALSE(DataLoader::enableclick(run.engine()));
  EXPECT_TRUE(Camera(run).fade->blocking);

  // While the popup is open the map takes no tap.
  Script(run, "2.6 click mapParent/3\n2.8 back\n3.0 back\n");
  run.RunUntil(2.7);
  // Still 7: the tap on level 3 at 2.6 s came while the popup was open.
  EXPECT_EQ(Camera(run).shown().Level, 7);
  run.RunUntil(2.9);
  EXPECT_FALSE(Camera(run).isPopup);
  EXPECT_FALSE(Popup(run)->activeInHierarchy());
  EXPECT_TRUE(DataLoader::enableclick(run.engine()));
  EXPECT_FALSE(Camera(run).fade->blocking);
  // The first back key is used up by the popup, so the scene has not changed yet.
  EXPECT_EQ(run.engine().sceneName(), "MapScene");
  run.RunUntil(3.1);
  EXPECT_EQ(run.engine().sceneName(), "HomeScene") << "the second back key goes home";
}

// The buttons as a player meets them: no two overlap, and a tap anywhere on
// a button's face opens that button's level, never a neighbour's.
class EveryButton : public MapScenario, public ::testing::WithParamInterface<bool> {};

TEST_P(EveryButton, StandsClearAndATapOnItsFaceOpensIt) {
  using namespace scenes::map_layout;
  // What the button's pictures reach, per unit of scale: the won medal's
  // points 64 of its 70 half-units (of a 1.4-unit picture), a star's 34 of 40
  // (of a 0.8-unit picture).
  constexpr float kFaceReach = 0.7f * 64 / 70, kStarReach = 0.4f * 34 / 40;
  {
    const bool secondary = GetParam();
    HeadlessRunner run(Map(secondary));
    MapState::StarPointMoveIndex(run.engine()) = -1;
    // 1999 won levels and the open one after them leave no button locked, so all 2000 can be
    // tapped.
    StoreProgress(run, secondary ? WorldProfile::Secondary() : WorldProfile::Primary(), std::vector<int>(1999, 2));
    ASSERT_TRUE(run.Boot());
    run.RunUntil(kBuilt);
    eng::Engine& e = run.engine();
    std::vector<eng::Vec2> at(2000);
    for (int level = 1; level <= 2000; ++level) {
      eng::Entity* b = Button(run, level);
      ASSERT_NE(b, nullptr);
      at[static_cast<std::size_t>(level - 1)] = b->position().xy();
      // The sizes are measured on level 1 alone; for the other levels the loop just collects the
      // centres.
      if (level > 1) continue;
      // Every part of a button within its radius.
      EXPECT_LE(kFaceReach * b->child(0)->lossyScale().x * 1.1f, kButtonRadius + 0.02f) << "held down";
      // kFaceReach is 0.7 * 64 / 70 = 0.64 units at scale 1. The check before this one allows for
      // the face growing by a tenth while held, with 0.02 of tolerance.
      EXPECT_LE(kFaceReach * b->child(0)->lossyScale().x, kButtonRadius);
      for (int star = 2; star <= 4; ++star) {
        const eng::Entity* s = b->child(star);
        // The farthest point of a star is its centre's distance from the button plus its own
        // reach, 0.34 units times its scale.
        EXPECT_LE(eng::Vec2::Distance(s->position().xy(), at[0]) + kStarReach * s->lossyScale().x, kButtonRadius);
      }
    }
    int closePairs = 0;
    // Starting j at i + 1 visits a pair once, 1,999,000 pairs in all. Two circles of the same
    // radius stay clear of each other when their centres are at least two radii apart.
    for (std::size_t i = 0; i < at.size(); ++i)
      for (std::size_t j = i + 1; j < at.size(); ++j)
        if (eng::Vec2::Distance(at[i], at[j]) < 2 * kButtonRadius) {
          ++closePairs;
          ADD_FAILURE() << "levels " << i + 1 << " and " << j + 1 << " overlap, "
                        << eng::Vec2::Distance(at[i], at[j]) << " apart";
        }
    EXPECT_EQ(closePairs, 0);

    // A real tap at every button's centre (pressed and released in one frame,
    // which the input path takes as a tap).
    eng::InputState in;
    // The same input serves for all the steps below, so one frame is one complete tap.
    in.pointerPressed = in.pointerReleased = true;
    eng::Entity& camera = Camera(run).entity();
    int wrong = 0;
    for (int level = 1; level <= 2000; ++level) {
      const eng::Vec2 c = at[static_cast<std::size_t>(level - 1)];
      // The camera is put at the button's height first, because WorldToScreen projects through it
      // and the tap has to fall on the screen.
      camera.localPosition.y = c.y;
      in.pointerPosition = e.WorldToScreen(c);
      e.Step(1.0 / 60.0, in);
      if (!Camera(run).isPopup || Camera(run).shown().Level != level) {
        // All wrong taps are counted, but the first ten alone are printed, so that a general fault
        // does not flood the log.
        if (++wrong <= 10) ADD_FAILURE() << "a tap on level " << level << " opened " << Camera(run).shown().Level;
      }
      // An open popup blocks the map, so it has to be closed before the next level is tapped.
      if (Camera(run).isPopup) Camera(run).UnfreezeMap();
    }
    EXPECT_EQ(wrong, 0);

    // Points all over the faces of the most crowded buttons belong to them.
    std::vector<std::pair<float, int>> crowded;
    for (std::size_t i = 0; i < at.size(); ++i) {
      // Larger than any distance on the map, so the first neighbour compared replaces it.
      float nearest = 1e9f;
      for (std::size_t j = 0; j < at.size(); ++j)
        if (j != i) nearest = std::min(nearest, eng::Vec2::Distance(at[i], at[j]));
      crowded.emplace_back(nearest, static_cast<int>(i));
    }
    // Pairs sort by distance first, so the buttons with the closest neighbours come to the front
    // and the 40 checked below are the tightest spots.
    std::sort(crowded.begin(), crowded.end());
    // The radius of the face at rest, not of the face held down.
    const float reach = kFaceReach * kButtonFaceScale;
    for (std::size_t k = 0; k < 40; ++k) {
      const int i = crowded[k].second;
      const eng::BoxCollider2D* own = Button(run, i + 1)->Get<eng::BoxCollider2D>();
      int off = 0;
      // A grid of 9 by 9 points in steps of a quarter of the reach. The corners lie outside the
      // round face, at about 1.41 times the reach, and are skipped.
      for (int gx = -4; gx <= 4; ++gx)
        for (int gy = -4; gy <= 4; ++gy) {
          const eng::Vec2 p = at[static_cast<std::size_t>(i)] + eng::Vec2{gx * reach / 4, gy * reach / 4};
          if (eng::Vec2::Distance(p, at[static_cast<std::size_t>(i)]) > reach) continue;
          // Adds 1 when the collider found at the point is another button's or when there is none.
          off += e.OverlapPoint(p) != own;
        }
      EXPECT_EQ(off, 0) << "points on level " << i + 1 << "'s face that open another level or none";
    }
  }
}

// Bool() supplies false and true, and the name function turns them into the scenes' names for the
// test report.
INSTANTIATE_TEST_SUITE_P(BothWorlds, EveryButton, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "MapScene1" : "MapScene"; });

TEST_F(MapScenario, PressScrollAndReleaseOnTheSameButtonIsNoTapAndTheFaceStaysPressed) {
  HeadlessRunner run(Map());
  MapState::StarPointMoveIndex(run.engine()) = -1;
  ASSERT_TRUE(run.Boot());
  run.RunUntil(kBuilt);
  const eng::Vec2 p = run.engine().WorldToScreen(Button(run, 1)->position().xy());
  const std::string x = std::to_string(p.x), y = std::to_string(p.y);
  // Heights are given relative to the press point, so at(0) is the very spot where the pointer
  // went down.
  auto at = [&](float dy) { return x + " " + std::to_string(p.y + dy) + "\n"; };
  // Past the drag threshold, 60 pixels down and back, released where it went down.
  Script(run, "2.5 press " + at(0) + "2.55 move " + at(20) + "2.6 move " + at(80) + "2.7 move " + at(20) +
                  "2.8 release " + at(0));
  // 2.65 s lies between the moves at 2.6 and 2.7 s, while the pointer is 80 pixels from where it
  // was pressed.
  run.RunUntil(2.65);
  EXPECT_TRUE(CameraMovement::setstate(run.engine()));
  EXPECT_TRUE(CameraMovement::movement(run.engine())) << "the map scrolled under the held button";
  run.RunUntil(3);
  EXPECT_FALSE(Camera(run).isPopup);
  // A tap would have stored a position, so the missing key confirms that the release was not taken
  // for one.
  EXPECT_FALSE(run.settings().HasKey("LASTPOS"));
  EXPECT_FLOAT_EQ(Button(run, 1)->child(0)->localScale.x, scenes::map_layout::kButtonFaceScale * 1.1f) << "held down, the face grows";
  // Releasing the pointer ends the scrolling even though the face keeps its pressed size.
  EXPECT_FALSE(CameraMovement::movement(run.engine()));
}

TEST_F(MapScenario, DragAndWheelScrollTheWholeMapClampedAtBothEnds) {
  HeadlessRunner run(Map(true));
  MapState::StarPointMoveIndex(run.engine()) = -1;
  ASSERT_TRUE(run.Boot());
  run.RunUntil(kBuilt);
  // With no stored position and no progress the camera opens at the lowest height, which leaves
  // the whole map to scroll through.
  eng::Entity* cam = Camera(run).entity().ref().get();
  EXPECT_EQ(cam->localPosition.y, 0);
  // The map follows the finger: dragging down shows what lies above.
  Script(run, "2.5 drag 240 100 240 700 0.3\n");
  run.RunUntil(4);
  const float afterDrag = cam->localPosition.y;
  EXPECT_GT(afterDrag, 5.0f) << "dragging up shows the map further up";
  // Far more notches than the map holds: the camera stops at the last button.
  Script(run, "4.1 wheel 1000\n");
  run.RunUntil(4.3);
  // The tolerance is tight, so the camera has to stop at the limit itself and not somewhere past
  // it.
  EXPECT_NEAR(cam->localPosition.y, CameraMovement::kCameraTop, 1e-3);
  const eng::Vec2 top = run.engine().WorldToScreen(Button(run, 2000)->position().xy());
  EXPECT_TRUE(top.y > 0 && top.y < 800) << "level 2000 is on the screen";
  Script(run, "4.4 wheel -1000\n");
  run.RunUntil(4.6);
  EXPECT_NEAR(cam->localPosition.y, 0, 1e-3);
  // The scroll position falls as the camera rises, so it is at its greatest here, with the camera
  // back at height 0.
  const double anchored = Camera(run).scroll->position();
  EXPECT_NEAR(anchored, 33834.5, 0.01);
}

// What lay under the finger stays under it while the map is dragged: the
// camera's view and the scroll distance agree, whatever the screen's size.
TEST_F(MapScenario, ADragMovesTheMapExactlyAsFarAsTheFinger) {
  struct Size {
    int w, h;
  };
  // Different heights and different proportions, each on a runner of its own, so nothing of one
  // drag carries over to the next size.
  for (const Size size : {Size{480, 800}, Size{720, 1200}, Size{1080, 2340}, Size{320, 480}}) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    HeadlessRunner run(Map());
    MapState::StarPointMoveIndex(run.engine()) = -1;
    // A height of 100 is far from both ends, so the clamping cannot cut the drag short and spoil
    // the comparison.
    run.settings().SetFloat("LASTPOS", 100);
    ASSERT_TRUE(run.Boot());
    run.RunUntil(kBuilt);
    eng::Engine& e = run.engine();
    const float w = static_cast<float>(size.w), h = static_cast<float>(size.h);
    eng::InputState in;
    in.screenWidth = size.w;
    in.screenHeight = size.h;
    // Steps the engine directly with its own screen size. The pointer counts as held from the
    // pressing frame on, and the test ends without releasing it.
    auto step = [&](float y, bool pressed, bool released) {
      in.pointerPosition = {w * 0.3f, y};
      in.pointerPressed = pressed;
      in.pointerHeld = !released;
      in.pointerReleased = released;
      e.Step(1.0 / 60.0, in);
    };
    // Any fixed point of the map would do. Its projection to the screen is what gets compared with
    // the finger.
    const eng::Vec2 level = Button(run, 300)->position().xy();
    float y = h * 0.8f;
    step(y, true, false);
    // Four steps of 3% of the height get past the threshold before anything is measured, so the
    // distance used up by starting the drag does not count.
    for (int i = 0; i < 4; ++i) step(y -= h * 0.03f, false, false);  // past the drag threshold
    const eng::Vec2 before = e.WorldToScreen(level);
    const float fingerBefore = y;
    // Ten steps of 4% are 40% of the height, 320 pixels on an 800-pixel screen. The check of more
    // than 30% makes sure that a real distance is compared.
    for (int i = 0; i < 10; ++i) step(y -= h * 0.04f, false, false);
    const eng::Vec2 after = e.WorldToScreen(level);
    EXPECT_GT(fingerBefore - y, h * 0.3f);
    // The tolerance grows with the screen: 0.05 pixels at a height of 800 and about 0.15 at 2340.
    EXPECT_NEAR(after.y - before.y, y - fingerBefore, 0.05f * h / 800) << "the map slid behind or ahead of the finger";
    EXPECT_NEAR(after.x, before.x, 1e-3f);
  }
}

TEST_F(MapScenario, TheRememberedPositionPlacesCameraAndMarkerBadValuesReadAsAbsent) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // `camera` and `marker` are the expected places after opening, and `logged` tells whether the
  // store's value must be reported as damaged.
  struct Case {
    const char* name;
    bool secondary;
    std::function<void(plat::SettingsStore&)> store;
    float camera;
    eng::Vec2 marker;
    bool logged;
  };
  // The camera is clamped to 0 and 664.296 while the marker is not: a stored 700 gives a camera at
  // 664.296 and a marker at 700, and -5 gives 0 and -5. A missing x falls back to -0.16 without
  // touching a good height. Where the height is absent or unusable, the marker goes to (-0.16,
  // -3.2).
  const Case cases[] = {
      {"absent", false, [](plat::SettingsStore&) {}, 0, {-0.16f, -3.2f}, false},
      {"within", true, [](plat::SettingsStore& s) { s.SetFloat("LASTPOS1", 100); s.SetFloat("LASTPOSX1", 1.5f); },
       100, {1.5f, 100}, false},
      {"the other world's", true, [](plat::SettingsStore& s) { s.SetFloat("LASTPOS", 100); s.SetFloat("LASTPOSX", 1.5f); },
       0, {-0.16f, -3.2f}, false},
      {"the other world's", false,
       [](plat::SettingsStore& s) { s.SetFloat("LASTPOS1", 100); s.SetFloat("LASTPOSX1", 1.5f); }, 0, {-0.16f, -3.2f},
       false},
      {"above the top", false, [](plat::SettingsStore& s) { s.SetFloat("LASTPOS", 700); }, 664.296f, {-0.16f, 700},
       false},
      {"below zero", false, [](plat::SettingsStore& s) { s.SetFloat("LASTPOS", -5); }, 0, {-0.16f, -5}, false},
      {"text", false, [](plat::SettingsStore& s) { s.SetString("LASTPOS", "high"); }, 0, {-0.16f, -3.2f}, true},
      {"NaN", false, [nan](plat::SettingsStore& s) { s.SetFloat("LASTPOS", nan); s.SetFloat("LASTPOSX", nan); }, 0,
       {-0.16f, -3.2f}, true},
      {"infinite", true,
       [](plat::SettingsStore& s) { s.SetFloat("LASTPOS1", std::numeric_limits<float>::infinity()); }, 0,
       {-0.16f, -3.2f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessRunner run(Map(c.secondary));
    MapState::StarPointMoveIndex(run.engine()) = -1;
    // The values go in before Boot(), as they are read when the map opens.
    c.store(run.settings());
    ASSERT_TRUE(run.Boot());
    // Two frames are far short of the whole build, so this looks at the placement made on opening.
    run.Frames(2);
    EXPECT_NEAR(Camera(run).entity().localPosition.y, c.camera, 1e-3);
    const float origin = (c.secondary ? WorldProfile::Secondary() : WorldProfile::Primary()).MapScrollOrigin;
    // Scrolling runs against the camera: one scroll unit is about 0.00999 world units, so a camera
    // at 100 puts the scroll about 10010 below the origin.
    EXPECT_NEAR(Camera(run).scroll->position(), origin - c.camera / 0.009990171f, 0.01);
    EXPECT_EQ(Camera(run).StarPoint->position().xy(), c.marker);
    const auto& lines = run.engine().log().lines();
    // The quotes are part of the search, so "LASTPOS" does not also match lines about LASTPOS1 or
    // LASTPOSX.
    const std::string key = c.secondary ? "\"LASTPOS1\"" : "\"LASTPOS\"";
    const auto told = std::count_if(lines.begin(), lines.end(),
                                    [&key](const std::string& l) { return l.find(key) != std::string::npos; });
    EXPECT_EQ(told, c.logged ? 1 : 0) << "one line for a damaged value";
  }
}

// Each world keeps its own remembered position, and a world that remembers
// none opens at its highest open level with the marker on that button:
// World 1's height and marker never carry over to World 2.
TEST_F(MapScenario, EachWorldKeepsItsOwnPositionAndOpensFirstAtItsHighestOpenLevel) {
  HeadlessRunner run(Map());
  MapState::StarPointMoveIndex(run.engine()) = -1;
  run.settings().SetInt("RATED", 1);
  // 299 won levels make level 300 the highest open one in World 1; four make it level 5 in World
  // 2. The two heights lie far apart, so a mix-up would show.
  StoreProgress(run, WorldProfile::Primary(), std::vector<int>(299, 3));
  StoreProgress(run, WorldProfile::Secondary(), {2, 2, 2, 2});
  ASSERT_TRUE(run.Boot());
  run.RunUntil(kBuilt);
  const eng::Vec3 w1 = Button(run, 300)->position();
  EXPECT_NEAR(Camera(run).entity().localPosition.y, w1.y, 1e-3) << "World 1 opens at level 300";
  EXPECT_EQ(Camera(run).StarPoint->position().xy(), w1.xy());
  // The tap stores World 1's position, the first back key closes the popup, the second goes home,
  // and the menu there opens World 2.
  Script(run, "2.5 click mapParent/300\n2.7 back\n2.9 back\n3.1 click Menu/World2\n");
  run.RunUntil(2.6);
  ASSERT_TRUE(Camera(run).isPopup);
  EXPECT_EQ(run.settings().GetFloat("LASTPOS", -99), w1.y);
  // The build time counts from the moment the new scene loads, just after the click at 3.1 s.
  run.RunUntil(3.15 + kBuilt);
  ASSERT_EQ(run.engine().sceneName(), "MapScene1");

  // World 2 remembers nothing of its own: level 5, its highest open level.
  eng::Entity* five = Button(run, 5);
  EXPECT_EQ(Picture(five, 0), "map_button_open");
  EXPECT_NEAR(Camera(run).entity().localPosition.y, 0, 1e-3) << "level 5 lies below the camera's lowest height";
  EXPECT_EQ(Camera(run).StarPoint->position().xy(), five->position().xy());
  // Opening a world places the marker but stores nothing; a position is written once a level is
  // tapped.
  EXPECT_FALSE(run.settings().HasKey("LASTPOS1"));

  // A tap in World 2 is World 2's alone; World 1 reopens where it was left.
  Script(run, "5.8 click mapParent/3\n6.0 back\n6.2 back\n6.4 click Menu/World1\n");
  run.RunUntil(5.9);
  ASSERT_TRUE(Camera(run).isPopup);
  const eng::Vec3 three = Button(run, 3)->position();
  EXPECT_EQ(run.settings().GetFloat("LASTPOS1", -99), three.y);
  EXPECT_EQ(run.settings().GetFloat("LASTPOSX1", -99), three.x);
  // World 1's pair has to be unchanged after the tap in World 2, and the pair above must be World
  // 2's own.
  EXPECT_EQ(run.settings().GetFloat("LASTPOS", -99), w1.y);
  EXPECT_EQ(run.settings().GetFloat("LASTPOSX", -99), w1.x);
  // Again a full build after the menu click, this time the one at 6.4 s.
  run.RunUntil(6.45 + kBuilt);
  ASSERT_EQ(run.engine().sceneName(), "MapScene");
  EXPECT_NEAR(Camera(run).entity().localPosition.y, w1.y, 1e-3);
  EXPECT_EQ(Camera(run).StarPoint->position().xy(), w1.xy());
}

// A store from the builds whose two worlds shared one position can hold, for
// the primary world, a button of the other world's far progress: a locked
// button here, so the world opens at its highest open level instead.
TEST_F(MapScenario, ARememberedButtonThatIsLockedGivesWayToTheHighestOpenLevel) {
  // Index 299 is level 300, whose position is stored as the remembered one in both cases.
  const eng::Vec2 far = MapPositionTable()[299];
  struct Case {
    const char* name;
    int won;
    int expected;  // the level the marker stands on
  };
  // With 4 levels won, level 300 is locked and the marker goes to level 5. With 310 won it is
  // open, so it is kept even though level 311 is the highest open one.
  for (const Case c : {Case{"locked", 4, 5}, Case{"open", 310, 300}}) {
    SCOPED_TRACE(c.name);
    HeadlessRunner run(Map());
    MapState::StarPointMoveIndex(run.engine()) = -1;
    run.settings().SetInt("RATED", 1);
    StoreProgress(run, WorldProfile::Primary(), std::vector<int>(static_cast<std::size_t>(c.won), 1));
    run.settings().SetFloat("LASTPOS", far.y);
    run.settings().SetFloat("LASTPOSX", far.x);
    ASSERT_TRUE(run.Boot());
    run.RunUntil(kBuilt);
    const eng::Vec3 at = Button(run, c.expected)->position();
    EXPECT_EQ(Camera(run).StarPoint->position().xy(), at.xy());
    // Level 5 lies below height 0, where the camera stops, so the expected height is raised to 0.
    EXPECT_NEAR(Camera(run).entity().localPosition.y, std::max(at.y, 0.0f), 1e-3);
    EXPECT_NE(Picture(Button(run, c.expected), 0), "map_button_locked");
  }
}

// The home screen's continue button, from home to the popup and on to play:
// the world played last (World 1 for a new player), its highest open level.
TEST_F(MapScenario, TheContinueButtonOpensTheLastWorldsHighestOpenLevelsPopup) {
  struct Case {
    const char* name;
    int lastWorld;  // -1: none stored
    std::vector<int> primary, secondary;  // stars of the won levels; none: a world never opened
    int level;
    bool secondaryWorld;
    const char* stars;
  };
  // The open level follows the won ones, so 14 wins give 15 and 1230 give 1231. The star totals
  // are those of the shown world alone: 14 * 3 = 42 and 1230 * 2 = 2460.
  const Case cases[] = {
      {"a new player", -1, {}, {}, 1, false, "0"},
      {"World 2 played last", 1, std::vector<int>(14, 3), std::vector<int>(1230, 2), 1231, true, "2460"},
      {"World 1 played last", 0, std::vector<int>(14, 3), std::vector<int>(1230, 2), 15, false, "42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessRunner::Options o = Map();
    o.scene = "HomeScene";
    HeadlessRunner run(o);
    // With -1 the key is not written at all, which is the state of a new player.
    if (c.lastWorld >= 0) run.settings().SetInt("LASTWORLD", c.lastWorld);
    if (!c.primary.empty()) StoreProgress(run, WorldProfile::Primary(), c.primary);
    if (!c.secondary.empty()) StoreProgress(run, WorldProfile::Secondary(), c.secondary);
    // A rate prompt that is due waits: the player came to play.
    run.settings().SetInt("LevelShowRate", 5);
    ASSERT_TRUE(run.Boot());
    run.Frames(2);
    // The label is checked before the click, so the button has to announce the same level that its
    // popup opens later.
    eng::Entity* button = run.engine().Find("Menu")->FindDescendant("Continue");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->FindDescendant("Label")->Get<eng::UIText>()->text, "PLAY LEVEL " + std::to_string(c.level));
    EXPECT_EQ(button->FindDescendant("World")->Get<eng::UIText>()->text, c.secondaryWorld ? "WORLD 2" : "WORLD 1");
    if (c.primary.empty()) {
      // The home screen has to work out level 1 without creating the world's progress record.
      EXPECT_FALSE(run.settings().HasKey("DATA")) << "the home seeds no world";
    }

    Script(run, "0.2 click Menu/Continue\n");
    // The click comes at 0.2 s, so the map's build is counted from shortly after it.
    run.RunUntil(0.25 + kBuilt);
    const WorldProfile& world = c.secondaryWorld ? WorldProfile::Secondary() : WorldProfile::Primary();
    ASSERT_EQ(run.engine().sceneName(), world.MapSceneName);
    ASSERT_TRUE(Camera(run).isPopup);
    EXPECT_EQ(Camera(run).shown().Level, c.level);
    EXPECT_FALSE(Camera(run).RateObj->activeSelf());
    // A count that is still 5 shows that the prompt was put off and not used up.
    EXPECT_EQ(run.settings().GetInt("LevelShowRate"), 5);
    const eng::Vec3 at = Button(run, c.level)->position();
    // Clamped at both ends, since level 1 lies below the camera's range and the other levels may
    // lie anywhere in it.
    EXPECT_NEAR(Camera(run).entity().localPosition.y, std::clamp(at.y, 0.0f, CameraMovement::kCameraTop), 1e-3);
    EXPECT_EQ(Camera(run).StarPoint->position().xy(), at.xy());
    EXPECT_EQ(run.settings().GetFloat(world.KEY_LASTPOS.name, -99), at.y) << "remembered as a tap would be";
    EXPECT_EQ(run.settings().GetFloat(world.KEY_LASTPOSX.name, -99), at.x);
    eng::Entity* bar = run.engine().Find("TopBar");
    EXPECT_EQ(bar->FindDescendant("Level")->Get<eng::UIText>()->text,
              "LEVEL " + std::to_string(c.level) + " OF 2000");
    EXPECT_EQ(bar->FindDescendant("Stars")->Get<eng::UIText>()->text, c.stars);

    // The play button is clicked 0.05 s after the popup has been checked.
    const double play = 0.3 + kBuilt;
    Script(run, std::to_string(play) + " click PopUpDim/PopUp/Play\n");
    run.RunUntil(play + 0.2);
    ASSERT_EQ(run.engine().sceneName(), world.PlaySceneName);
    EXPECT_EQ(PLayerInfo::MapPlayer(run.engine()).Level, c.level);
    EXPECT_EQ(run.settings().GetInt("LASTWORLD", -1), c.secondaryWorld ? 1 : 0) << "the world played last";
    // The request has to be used up by now, or the next map would open this level's popup again.
    EXPECT_FALSE(MapState::ContinueLevel(run.engine())) << "no later map opens a popup by itself";
  }
}

// The continue button goes to the world of the level started last, whichever
// way it was started.
TEST_F(MapScenario, StartingALevelMakesItsWorldTheOneToContinue) {
  for (const bool secondary : {true, false}) {
    SCOPED_TRACE(secondary ? "World 2" : "World 1");
    HeadlessRunner run(Map(secondary));
    MapState::StarPointMoveIndex(run.engine()) = -1;
    // The other world is stored first, so the value must change for the test to pass.
    run.settings().SetInt("LASTWORLD", secondary ? 0 : 1);
    StoreProgress(run, secondary ? WorldProfile::Secondary() : WorldProfile::Primary(), {3, 3});
    ASSERT_TRUE(run.Boot());
    // Level 2 is already won, which shows that a replay counts as starting a level too.
    Script(run, std::to_string(kBuilt) + " click mapParent/2\n" + std::to_string(kBuilt + 0.2) +
                    " click PopUpDim/PopUp/Play\n");
    run.RunUntil(kBuilt + 0.4);
    EXPECT_EQ(run.settings().GetInt("LASTWORLD", -1), secondary ? 1 : 0);
    // The home scene is loaded directly, so the button's target comes from what the start of the
    // level left behind.
    run.engine().LoadScene("HomeScene");
    run.Frames(3);
    const Home* home = run.engine().Find("Home")->Get<Home>();
    EXPECT_EQ(home->continueSecondary, secondary);
    // Two wins leave level 3 open. The button offers the highest open level and not level 2, which
    // was the one started.
    EXPECT_EQ(home->continueLevel, 3);
  }
}

TEST_F(MapScenario, ADirectlyBootedMapGlidesToLevelOneAndOpensItsPopup) {
  // The index is that of the last level done, counted from 1, and the marker goes to the level
  // after it: 0 leads to level 1 and 5 to level 6. The other tests set -1 for a map without a
  // move.
  HeadlessRunner run(Map());  // StarPointMoveIndex at its initial 0
  ASSERT_TRUE(run.Boot());
  run.RunUntil(kBuilt + 0.2);
  EXPECT_FALSE(DataLoader::enableclick(run.engine())) << "taps wait while the marker moves";
  run.RunUntil(kAfterMove);
  ASSERT_TRUE(Camera(run).isPopup);
  EXPECT_EQ(PopupText(run, 6), "01");
  // The popup opens while the marker is still gliding, so its final place is checked 0.6 s later.
  run.RunUntil(kAfterMove + 0.6);  // the glide takes 1.5 s
  const eng::Vec3 at = Button(run, 1)->position();
  EXPECT_EQ(Camera(run).StarPoint->position().xy(), at.xy());
  EXPECT_FLOAT_EQ(Camera(run).StarPoint->position().z, at.z - 0.3f);
  EXPECT_EQ(run.settings().GetFloat("LASTPOS", -99), at.y);
}

TEST_F(MapScenario, StarPointMoveIndexAtTheEndMovesNothing) {
  HeadlessRunner run(Map());
  // There is no level 2001 to move to, so the map must end its build as if no move had been asked
  // for.
  MapState::StarPointMoveIndex(run.engine()) = 2000;
  ASSERT_TRUE(run.Boot());
  run.RunUntil(kAfterMove);
  EXPECT_FALSE(Camera(run).isPopup);
  EXPECT_EQ(Camera(run).StarPoint->position().xy(), Button(run, 1)->position().xy()) << "where nothing is remembered";
  // Taps have to be on again and the fade gone, although the move that would otherwise come before
  // that is skipped.
  EXPECT_TRUE(DataLoader::enableclick(run.engine()));
  EXPECT_FALSE(Camera(run).fade->blocking);
}

// From a won level through the win screen's next button to the map.
class NextLevel : public MapScenario {
 protected:
  // Plays a level of the primary world to a win and presses next.
  static void WinLevelFiveAndGoNext(HeadlessRunner& run, int level = 5) {
    ASSERT_TRUE(run.Boot());
    run.RunUntil(2);
    // The win is declared directly, without any moves on the board.
    Timer::timer(run.engine()).Win();
    run.RunUntil(5);
    eng::Entity* next = run.engine().Find("WinUI")->FindDescendant("Next");
    // Looked up beforehand so that a missing button fails here and not later as a scene that did
    // not change.
    ASSERT_NE(next, nullptr);
    std::string error;
    ASSERT_TRUE(run.LoadScript("5.1 click WinUI/Panel/Next\n", error)) << error;
    run.RunUntil(5.3);
    ASSERT_EQ(run.engine().sceneName(), "MapScene");
    // The win screen hands the finished level to the map, which takes the marker on from there.
    EXPECT_EQ(MapState::StarPointMoveIndex(run.engine()), level);
  }
  static HeadlessRunner::Options Level5(int level = 5) {
    HeadlessRunner::Options o;
    o.mode = 1;
    o.level = level;
    o.logEcho = false;
    return o;
  }
};

TEST_F(NextLevel, TheMarkerGlidesToTheNextLevelAndItsPopupOpens) {
  HeadlessRunner run(Level5());
  // Four won levels leave level 5 open, the one about to be played.
  StoreProgress(run, WorldProfile::Primary(), {3, 3, 3, 3});
  WinLevelFiveAndGoNext(run);
  const double start = 5.3;
  // The map is built by now but the popup is not due for another half second.
  run.RunUntil(start + kBuilt + 0.5);
  EXPECT_FALSE(Camera(run).isPopup);
  const eng::Vec3 six = Button(run, 6)->position();
  run.RunUntil(start + kAfterMove);
  ASSERT_TRUE(Camera(run).isPopup);
  EXPECT_EQ(PopupText(run, 6), "06");
  run.RunUntil(start + kAfterMove + 0.6);
  EXPECT_EQ(Camera(run).StarPoint->position().xy(), six.xy());
  EXPECT_EQ(run.settings().GetFloat("LASTPOS", -99), six.y);
  EXPECT_EQ(run.settings().GetFloat("LASTPOSX", -99), six.x);
  // The count was absent before, so this 1 is the win just made.
  EXPECT_EQ(run.settings().GetInt("LevelShowRate"), 1);
  EXPECT_EQ(Picture(Button(run, 5), 0), "map_button_won");
  EXPECT_EQ(Picture(Button(run, 6), 0), "map_button_open");

  // Play from the popup: the level's record goes to the play scene.
  Script(run, std::to_string(start + kAfterMove + 0.7) + " click PopUpDim/PopUp/Play\n");
  run.RunUntil(start + kAfterMove + 1.0);
  EXPECT_EQ(run.engine().sceneName(), "PlayScene");
  EXPECT_EQ(PLayerInfo::MapPlayer(run.engine()).Level, 6);
  EXPECT_EQ(PLayerInfo::MODE(run.engine()), 1);
}

TEST_F(NextLevel, AfterLevel1999TheMarkerGlidesToTheLastLevel) {
  HeadlessRunner run(Level5(1999));
  // 1998 won levels make level 1999 playable. Winning it opens level 2000, the last one there is
  // to glide to.
  StoreProgress(run, WorldProfile::Primary(), std::vector<int>(1998, 2));
  WinLevelFiveAndGoNext(run, 1999);
  const double start = 5.3;
  run.RunUntil(start + kAfterMove + 0.6);
  ASSERT_TRUE(Camera(run).isPopup);
  EXPECT_EQ(PopupText(run, 6), "2000");
  const eng::Vec3 last = Button(run, 2000)->position();
  EXPECT_EQ(Camera(run).StarPoint->position().xy(), last.xy());
  EXPECT_EQ(run.settings().GetFloat("LASTPOS", -99), last.y);
  EXPECT_EQ(Picture(Button(run, 2000), 0), "map_button_open");
}

TEST_F(NextLevel, WhenTheRateIsDueThePromptOpensInsteadAndItsButtonsWorkAtItsScale) {
  HeadlessRunner run(Level5());
  StoreProgress(run, WorldProfile::Primary(), {3, 3, 3, 3});
  run.settings().SetInt("LevelShowRate", 1);  // the win makes it 2
  WinLevelFiveAndGoNext(run);
  const double start = 5.3;
  run.RunUntil(start + kBuilt + 0.3);
  EXPECT_FALSE(DataLoader::enableclick(run.engine())) << "taps wait while the marker moves";
  run.RunUntil(start + kAfterMove);
  EXPECT_FALSE(Camera(run).isPopup);
  eng::Entity* rate = Camera(run).RateObj.get();
  ASSERT_TRUE(rate->activeSelf());
  // Showing the prompt starts the count again from 0.
  EXPECT_EQ(run.settings().GetInt("LevelShowRate", -1), 0);
  // The prompt stands over the map without switching off its taps, unlike the level popup.
  EXPECT_TRUE(DataLoader::enableclick(run.engine()));
  EXPECT_FALSE(Camera(run).fade->blocking);
  EXPECT_FALSE(run.settings().HasKey("LASTPOS")) << "the remembered position is not moved on: "
                                                 << run.settings().GetFloat("LASTPOS");
  run.RunUntil(start + kAfterMove + 1.0);
  // One more second lets the opening animation end. The clicks below then have to hit the buttons
  // at this enlarged scale.
  EXPECT_EQ(rate->child(0)->localScale, (eng::Vec3{1.3f, 1.3f, 0}));

  // The clicks start at 10.0 s because the checks above have already run the clock to 9.8 s.
  Script(run, "10.0 click RateObj/Panel/Rate\n10.2 click RateObj/Panel/Stars\n10.4 click RateObj/Panel/Close\n");
  run.RunUntil(10.1);
  EXPECT_EQ(run.settings().GetInt("RATED"), 1);
  EXPECT_EQ(Opened(run), (std::vector<std::string>{"market://details?id=app.facet.game"}));
  EXPECT_TRUE(rate->activeSelf()) << "the prompt stays until it is closed";
  run.RunUntil(10.3);
  // The stars open the store page as well, so there are now two recorded calls.
  EXPECT_EQ(Opened(run).size(), 2u);
  run.RunUntil(10.6);
  EXPECT_FALSE(rate->activeSelf());
  // Closing puts the panel back to scale 0 as well as hiding the prompt.
  EXPECT_EQ(rate->child(0)->localScale, (eng::Vec3{0, 0, 0}));
}

// Once rated, a due count no longer changes how the build ends: the next
// level's popup opens and is remembered, and a map from home bobs its marker.
TEST_F(NextLevel, OnceRatedTheNextLevelsPopupStillOpensAndIsRemembered) {
  HeadlessRunner run(Level5());
  StoreProgress(run, WorldProfile::Primary(), {3, 3, 3, 3});
  run.settings().SetInt("RATED", 1);
  // Far past the 2 at which the prompt appears in the test before, so being rated is all that
  // holds it back.
  run.settings().SetInt("LevelShowRate", 4);  // the win makes it 5
  WinLevelFiveAndGoNext(run);
  const double start = 5.3;
  run.RunUntil(start + kAfterMove + 1);  // the glide has ended
  // The prompt takes the popup's place when it opens, so both are checked: the popup open and the
  // prompt hidden.
  ASSERT_TRUE(Camera(run).isPopup);
  EXPECT_EQ(PopupText(run, 6), "06");
  EXPECT_FALSE(Camera(run).RateObj->activeSelf());
  const eng::Vec3 six = Button(run, 6)->position();
  EXPECT_EQ(Camera(run).StarPoint->position().xy(), six.xy());
  EXPECT_EQ(run.settings().GetFloat("LASTPOS", -99), six.y);
  EXPECT_EQ(run.settings().GetFloat("LASTPOSX", -99), six.x);
  EXPECT_EQ(run.settings().GetInt("LevelShowRate"), 5) << "still counted, not reset";
  EXPECT_EQ(run.settings().GetInt("RATED"), 1);
}

TEST_F(MapScenario, FromTheHomeSceneOnceRatedTheMarkerBobs) {
  HeadlessRunner run(Map());
  MapState::StarPointMoveIndex(run.engine()) = -1;
  StoreProgress(run, WorldProfile::Primary(), {1});
  run.settings().SetInt("RATED", 1);
  run.settings().SetInt("LevelShowRate", 5);
  ASSERT_TRUE(run.Boot());
  // Waits past the time of a marker move, so that a move or prompt started by mistake would be
  // visible.
  run.RunUntil(kAfterMove);
  EXPECT_TRUE(Camera(run).StarPoint->child(0)->Get<eng::Animation>()->isPlaying());
  EXPECT_FALSE(Camera(run).RateObj->activeSelf());
  EXPECT_TRUE(DataLoader::enableclick(run.engine()));
  EXPECT_FALSE(Camera(run).fade->blocking);
  EXPECT_EQ(run.settings().GetInt("LevelShowRate"), 5);
}

TEST_F(MapScenario, ALevelWithoutAFileSaysSoAndPlaysNothing) {
  // Assets with level 1's file only.
  const fs::path assets = fs::temp_directory_path() / ("facet-map-" + std::to_string(::getpid()));
  // The process id in the folder's name keeps test processes running side by side apart.
  fs::create_directories(assets / "Maps");
  fs::copy_file(fs::path(DefaultAssetsDir()) / "Maps" / "1.txt", assets / "Maps" / "1.txt",
                fs::copy_options::overwrite_existing);
  {
    // The inner block ends the runner before its assets folder is removed.
    HeadlessRunner run(Map(false, assets.string()));
    MapState::StarPointMoveIndex(run.engine()) = -1;
    // One won level leaves level 2 open, so it can be tapped although its file is not in the
    // folder.
    StoreProgress(run, WorldProfile::Primary(), {2});
    ASSERT_TRUE(run.Boot());
    Script(run, std::to_string(kBuilt) + " click mapParent/2\n");
    run.RunUntil(kBuilt + 0.2);
    ASSERT_TRUE(Camera(run).isPopup);
    EXPECT_FALSE(Popup(run)->child(7)->activeSelf()) << "no play button";
    EXPECT_TRUE(Popup(run)->child(8)->activeSelf());
    // Called directly, because the hidden button cannot be clicked: the method itself has to
    // refuse as well.
    Camera(run).ArcadeScene();
    run.Frames(3);
    EXPECT_EQ(run.engine().sceneName(), "MapScene");
    EXPECT_TRUE(Camera(run).isPopup);
    // Level 1 has its file: play is offered.
    Camera(run).UnfreezeMap();
    // The same popup is shown again for level 1, so its play button has to come back and the
    // notice has to go.
    Camera(run).PopUpShow(WorldList(run.engine(), WorldProfile::Primary())[0]);
    EXPECT_TRUE(Popup(run)->child(7)->activeSelf());
    EXPECT_FALSE(Popup(run)->child(8)->activeSelf());
  }
  fs::remove_all(assets);
}

TEST_F(MapScenario, ThePopupWritesLevelNumbersWithAtLeastTwoDigits) {
  HeadlessRunner run(Map());
  MapState::StarPointMoveIndex(run.engine()) = -1;
  ASSERT_TRUE(run.Boot());
  // PopUpShow is called directly below, so one frame is enough and the build need not finish.
  run.Frames(1);
  for (const auto& [level, text] : std::vector<std::pair<int, std::string>>{{5, "05"}, {12, "12"}, {345, "345"},
                                                                             {1234, "1234"}}) {
    // A record made by hand is all the popup needs, so no stored progress has to match these
    // levels.
    Player p;
    p.Level = level;
    p.Name = std::to_string(level);
    p.Stars = 2;
    p.HightScore = 81200;
    Camera(run).PopUpShow(p);
    EXPECT_EQ(PopupText(run, 6), text);
    EXPECT_EQ(PopupText(run, 4), "81200");
    // Two stars fill the popup's children 1 and 2, which leaves child 3 empty.
    EXPECT_EQ(Popup(run)->child(3)->Get<eng::UIImage>()->picture, "star_empty");
    EXPECT_EQ(Popup(run)->child(2)->Get<eng::UIImage>()->picture, "star_gold");
  }
}

TEST_F(MapScenario, UnlockToGetScreenshotOpensEveryLevelWithTwoStars) {
  HeadlessRunner run(Map());
  MapState::StarPointMoveIndex(run.engine()) = -1;
  ASSERT_TRUE(run.Boot());
  // The message reaches the method by its name, with the entity that receives it given last.
  Script(run, std::to_string(kBuilt) + " message UnlockToGetScreenshot DataLoader\n");
  run.RunUntil(kBuilt + 0.05);
  EXPECT_EQ(Picture(Button(run, 2000), 0), "map_button_won");
  EXPECT_EQ(Picture(Button(run, 2000), 3), "star_gold");
  // Loaded anew from the settings, which shows that the change was saved and not just made in
  // memory.
  const std::vector<Player> saved = PlayerUtils(run.settings(), WorldProfile::Primary()).Load(run.engine().log());
  EXPECT_TRUE(std::all_of(saved.begin(), saved.end(), [](const Player& p) { return !p.Locked && p.Stars == 2; }));
}

TEST_F(MapScenario, GotoPlayStoreFromThePlaySceneMarksTheGameRated) {
  HeadlessRunner::Options o;
  o.mode = 1;
  o.logEcho = false;
  HeadlessRunner run(o);
  ASSERT_TRUE(run.Boot());
  run.Frames(1);
  // This way to the store does not go through the map's prompt, so it has to mark the game as
  // rated by itself.
  GameController::action(run.engine()).GotoPlayStore();
  EXPECT_EQ(run.settings().GetInt("RATED"), 1);
  EXPECT_EQ(Opened(run), (std::vector<std::string>{"market://details?id=app.facet.game"}));
}

}  // namespace
