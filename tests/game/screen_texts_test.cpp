// The small texts of the play scene's screens say what their numbers are:
// the pause panel names the level, the win screen says what the seconds left add,
// and the screens' way out names where it goes.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "board/player_info.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "flow/timer.h"
#include "play_fixture.h"

namespace {

const std::string& TextUnder(eng::Engine& e, const char* screen, const char* name) {
  static const std::string missing = "<missing>";
  const eng::Entity* root = e.Find(screen);
  const eng::Entity* t = root ? root->FindDescendant(name) : nullptr;
  const eng::UIText* text = t ? t->Get<eng::UIText>() : nullptr;
  return text ? text->text : missing;
}

TEST(ScreenTexts, ThePausePanelNamesTheLevel) {
  struct Case {
    int mode, level;
    const char* text;
  };
  for (const Case c : {Case{1, 3, "LEVEL 3"}, Case{10, 12, "LEVEL 12"}, Case{0, 2, "LEVEL 2"}}) {
    PlayFixture::Options o;
    o.mode = c.mode;
    o.level = c.level;
    PlayFixture f(o);
    f.Frames(2);
    const eng::UIText* level = PLayerInfo::Info(f.engine()).textlv.get();  // on the hidden pause panel
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->text, c.text) << c.mode;
  }
}

TEST(ScreenTexts, TheWinScreenSaysWhatTheSecondsLeftAdd) {
  PlayFixture f;
  f.UntilPlaying();
  PLayerInfo::Info(f.engine()).Score = 1230;
  Timer::timer(f.engine()).GameTime = 20.9f;
  Timer::timer(f.engine()).Win();
  f.Seconds(1.5);
  const std::string seconds = TextUnder(f.engine(), "WinUI", "TimeBonus");
  const std::string worth = TextUnder(f.engine(), "WinUI", "TimeWorth");
  ASSERT_EQ(seconds, "20");
  EXPECT_EQ(TextUnder(f.engine(), "WinUI", "TimeCaption"), "SECONDS LEFT");
  // "× 500 POINTS ADDED": the number it names is what each second added to the score.
  const size_t digits = worth.find_first_of("0123456789");
  ASSERT_NE(digits, std::string::npos) << worth;
  EXPECT_NE(worth.find("POINTS"), std::string::npos) << worth;
  const int each = std::stoi(worth.substr(digits));
  EXPECT_EQ(TextUnder(f.engine(), "WinUI", "Score"), std::to_string(1230 + 20 * each));
}

// Timer::Home opens the world's map from a level game and the home scene from classic play.
TEST(ScreenTexts, TheWayOutSaysWhereItGoes) {
  struct Case {
    int mode;
    const char* label;
  };
  for (const Case c : {Case{1, "MAP"}, Case{10, "MAP"}, Case{0, "HOME"}}) {
    SCOPED_TRACE(c.mode);
    PlayFixture::Options o;
    o.mode = c.mode;
    PlayFixture f(o);
    f.Frames(2);
    const Timer& timer = Timer::timer(f.engine());
    const std::pair<const char*, const eng::EntityRef*> screens[] = {
        {"PauseUI", &timer.PauseUI}, {"WinUI", &timer.WinUI}, {"LoseUI", &timer.LoseUI}};
    for (const auto& [screen, ref] : screens) {
      ASSERT_TRUE(ref->get()) << screen;
      const eng::Entity* button = ref->get()->FindDescendant("Home");
      ASSERT_NE(button, nullptr) << screen;
      const eng::Entity* label = button->FindDescendant("Label");
      ASSERT_NE(label, nullptr) << screen;
      EXPECT_EQ(label->Get<eng::UIText>()->text, c.label) << screen;
    }
  }
}

}  // namespace
