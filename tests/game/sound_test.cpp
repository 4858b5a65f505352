// The persistent players and button controller, the toggle buttons and the
// scene operations of the button controller, on small scenes of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/player_info.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "platform/audio_out.h"
#include "progress/map_state.h"
#include "shell/button_action_controller.h"
#include "shell/game_services.h"
#include "shell/sound_controller.h"
#include "shell/sound_music_button.h"

namespace {

// Keeps every clip it is given, samples included.
class KeepingAudioOut final : public plat::AudioOut {
 public:
  // The returned id is the clip's position in the list, so ids count up from 0 in the order of
  // adding, across every player that shares this output.
  int AddClip(plat::AudioClip clip) override {
    clips.push_back(std::move(clip));
    return static_cast<int>(clips.size()) - 1;
  }
  void PlayMusic(int) override {}
  void PlayEffect(int, float) override {}
  void SetMuted(plat::AudioSource, bool) override {}
  bool IsMuted(plat::AudioSource) const override { return false; }
  // Saying that nobody hears is what the players go by: they then hand over clips with a name and
  // no samples.
  bool Audible() const override { return false; }
  std::vector<plat::AudioClip> clips;
};

// An entity already marked destroyed is left out even while the list still holds it, so a copy
// that has removed itself does not count.
int CountRoots(const eng::Engine& e, const std::string& name) {
  const auto roots = e.Roots();
  return static_cast<int>(std::count_if(roots.begin(), roots.end(), [&](const eng::Entity* r) {
    return r->name() == name && !r->destroyed();
  }));
}

// A scene with the three persistent controllers and one ordinary entity.
void PersistentScene(eng::Engine& e, const std::string& marker) {
  e.Create("MusicController")->Add<MusicController>();
  e.Create("SoundController")->Add<SoundController>();
  e.Create("ButtonActionController")->Add<ButtonActionController>();
  // The marker is not persistent, so its presence or absence tells which scene's own entities are
  // alive.
  e.Create(marker);
}

// No scene is booted here, so a test either builds its entities by hand on an empty engine or
// calls Boot with one of the registered names.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.Add("First", [](eng::Engine& e) { PersistentScene(e, "FirstOnly"); });
    registry.Add("Second", [](eng::Engine& e) {
      PersistentScene(e, "SecondOnly");
      // The flag can only be set once Add has returned, and the first test expects this controller
      // in Click1, so the slot must be settled after the builder has set the flag.
      auto* secondary = e.Create("ButtonActionController1")->Add<ButtonActionController>();
      secondary->secondary = true;
    });
    // These scenes hold no controllers. Tests that go to them look at the scene's name, and a name
    // left out here could not be loaded.
    for (const char* name : {"PlayScene", "PlayScene1", "MapScene", "MapScene1", "HomeScene"})
      registry.Add(name, [](eng::Engine& e) { e.Create("Scenery"); });
    engine = std::make_unique<eng::Engine>(&registry, 7);
    engine->log().SetEcho(false);
    services.ProvideTo(*engine);
  }
  // The engine was handed the registry and the services, so it goes first, while both still exist.
  void TearDown() override { engine.reset(); }
  // A new engine and new services: nothing registered, an empty store.
  void Fresh() {
    // The old engine must be gone before the services are replaced, because the assignment lets go
    // of the store and audio output it was given.
    engine.reset();
    services = GameServices::ForTests();
    engine = std::make_unique<eng::Engine>(&registry, 7);
    engine->log().SetEcho(false);
    services.ProvideTo(*engine);
  }

  // The cast is unchecked: it holds only while GameServices::ForTests supplies this type. A test
  // that provides another output to the engine does not change what this returns.
  plat::SilentAudioOut& audio() { return static_cast<plat::SilentAudioOut&>(*services.audio); }
  plat::RecordingAdvertising& ads() { return static_cast<plat::RecordingAdvertising&>(*services.ads); }
  plat::SettingsStore& store() { return *services.settings; }
  // Counts exact matches since the list was last cleared. An entry is the kind and the clip's
  // name, as in "effect:Click" or "music:MenuMusic".
  int Played(const std::string& what) const {
    const auto& p = static_cast<const plat::SilentAudioOut&>(*services.audio).played;
    return static_cast<int>(std::count(p.begin(), p.end(), what));
  }
  // A requested scene load is carried out by a step, so tests step once between LoadScene and any
  // look at the new scene.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(1.0 / 60.0, {});
  }
  // The players and a toggle controller with its two button images.
  SoundMusicButtonControll* Toggles() {
    engine->Create("MusicController")->Add<MusicController>();
    engine->Create("SoundController")->Add<SoundController>();
    auto* bac = engine->Create("ButtonActionController")->Add<ButtonActionController>();
    // The order is fixed: music on, music off, sound on, sound off. Index 3, for example, is the
    // sound-off picture.
    bac->ButtonSprite = {"m_on", "m_off", "s_on", "s_off"};
    eng::Entity* toggles = engine->Create("Toggles");
    // Inactive before the component goes on, so that Music and Sound can be filled in first and a
    // test can start it later by activating the entity and stepping a frame.
    toggles->SetActive(false);
    auto* control = toggles->Add<SoundMusicButtonControll>();
    control->Music = engine->Create("Music")->Add<eng::UIImage>("m_on");
    control->Sound = engine->Create("Sound")->Add<eng::UIImage>("s_on");
    return control;
  }

  // Members are destroyed in reverse order, so the engine, declared last, goes before the services
  // and the registry it uses. Keep it last.
  eng::SceneRegistry registry;
  GameServices services = GameServices::ForTests();
  std::unique_ptr<eng::Engine> engine;
};

TEST_F(ShellTest, FirstControllersSurviveSceneLoadsAndLaterCopiesRemoveThemselves) {
  ASSERT_TRUE(engine->Boot("First"));
  // find gives null when nothing is registered, which lets the test ask about Click1 while that
  // slot is still empty.
  MusicController* music = MusicController::Music.find(*engine);
  SoundController* sound = SoundController::Sound.find(*engine);
  ButtonActionController* click = ButtonActionController::Click.find(*engine);
  ASSERT_TRUE(music && sound && click);
  EXPECT_EQ(ButtonActionController::Click1.find(*engine), nullptr);

  engine->LoadScene("Second");
  Step();
  ASSERT_EQ(engine->sceneName(), "Second");
  EXPECT_EQ(MusicController::Music.find(*engine), music);
  EXPECT_EQ(SoundController::Sound.find(*engine), sound);
  EXPECT_EQ(ButtonActionController::Click.find(*engine), click);
  // The second scene built its own copy of each of these, so a count of 1 means that the newcomer
  // left and the original stayed.
  for (const char* name : {"MusicController", "SoundController", "ButtonActionController"})
    EXPECT_EQ(CountRoots(*engine, name), 1) << name;
  EXPECT_EQ(CountRoots(*engine, "FirstOnly"), 0);
  EXPECT_EQ(CountRoots(*engine, "SecondOnly"), 1);
  // The secondary world's controller registers on its own, beside the primary one.
  ASSERT_NE(ButtonActionController::Click1.find(*engine), nullptr);
  EXPECT_TRUE(ButtonActionController::Click1(*engine).secondary);
  EXPECT_TRUE(ButtonActionController::Click1(*engine).entity().persistent());

  // The clips were added once, by the first copies only.
  EXPECT_EQ(audio().clipNames.size(), 13u);
  // Going back builds the first scene's controllers once more, and these copies must give way too.
  engine->LoadScene("First");
  Step();
  EXPECT_EQ(MusicController::Music.find(*engine), music);
  // 13 is 2 music clips plus 11 effects. A copy that added its clips before removing itself would
  // raise the number.
  EXPECT_EQ(audio().clipNames.size(), 13u);
}

TEST_F(ShellTest, PlayersAddNamedClipsAndPlayThem) {
  engine->Create("MusicController")->Add<MusicController>();
  engine->Create("SoundController")->Add<SoundController>();
  ASSERT_EQ(Sounds(*engine), SoundController::Sound.find(*engine));
  // The music names come first only because MusicController is created first here. Each player
  // adds its clips as it is created.
  const std::vector<std::string> expected = {"MenuMusic", "PlayMusic", "Click", "JewelCrash", "LockCrash", "IceCrash",
                                             "Win",       "Lose",      "StarIn", "Fire",      "Gun",       "Boom",
                                             "Tick"};
  EXPECT_EQ(audio().clipNames, expected);

  struct Case {
    void (SoundController::*play)();
    const char* clip;
  };
  const Case cases[] = {{&SoundController::Click, "Click"},   {&SoundController::JewelCrash, "JewelCrash"},
                        {&SoundController::LockCrash, "LockCrash"}, {&SoundController::IceCrash, "IceCrash"},
                        {&SoundController::Win, "Win"},       {&SoundController::Lose, "Lose"},
                        {&SoundController::StarIn, "StarIn"}, {&SoundController::Fire, "Fire"},
                        {&SoundController::Gun, "Gun"},       {&SoundController::Boom, "Boom"},
                        {&SoundController::Tick, "Tick"}};
  for (const Case& c : cases) {
    // Cleared for each case, so the comparison also fails when a method plays more than its one
    // clip.
    audio().played.clear();
    (Sounds(*engine)->*c.play)();
    EXPECT_EQ(audio().played, std::vector<std::string>{std::string("effect:") + c.clip});
  }

  MusicController& music = MusicController::Music(*engine);
  music.BG_menu();
  // musicClip is an id, which is an index into clipNames. Comparing the name keeps the check free
  // of the order in which the players were made.
  EXPECT_EQ(audio().clipNames[static_cast<size_t>(audio().musicClip)], "MenuMusic");
  EXPECT_EQ(music.playing, 0);
  music.BG_play();
  EXPECT_EQ(audio().clipNames[static_cast<size_t>(audio().musicClip)], "PlayMusic");
  EXPECT_EQ(music.playing, 1);

  music.MusicOFF();
  EXPECT_TRUE(audio().IsMuted(plat::AudioSource::Music));
  EXPECT_FALSE(audio().IsMuted(plat::AudioSource::Effects));
  EXPECT_EQ(audio().clipNames[static_cast<size_t>(audio().musicClip)], "PlayMusic") << "muting keeps the track";
  music.MusicON();
  EXPECT_FALSE(audio().IsMuted(plat::AudioSource::Music));
  Sounds(*engine)->SoundOFF();
  EXPECT_TRUE(audio().IsMuted(plat::AudioSource::Effects));
  audio().played.clear();
  Sounds(*engine)->Click();
  // A muted output records nothing, so played lists what got through and not what was asked for.
  EXPECT_TRUE(audio().played.empty());
  Sounds(*engine)->SoundON();
  EXPECT_FALSE(audio().IsMuted(plat::AudioSource::Effects));
}

TEST_F(ShellTest, AnOutputNobodyHearsGetsNamesWithoutSynthesis) {
  KeepingAudioOut keeping;
  // This has to come before the players are created, since they add their clips at once and to the
  // output provided at that moment.
  engine->Provide<plat::AudioOut>(&keeping);
  engine->Create("SoundController")->Add<SoundController>();
  engine->Create("MusicController")->Add<MusicController>();
  ASSERT_EQ(keeping.clips.size(), 13u);
  EXPECT_EQ(keeping.clips.front().name, "Click");
  EXPECT_EQ(keeping.clips.back().name, "PlayMusic");
  for (const auto& clip : keeping.clips) EXPECT_TRUE(clip.samples.empty()) << clip.name;
  // The effects player is created first in this test, so its 11 clips take ids 0 to 10 and the
  // music gets 11 and 12. Each player must keep the ids it was given and not assume that they
  // start at 0.
  EXPECT_EQ(SoundController::Sound(*engine).SoundClips, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(MusicController::Music(*engine).MusicClips, (std::vector<int>{11, 12}));
}

TEST_F(ShellTest, WithoutAudioServiceEverythingIsSilentAndSafe) {
  eng::Engine bare;
  bare.Create("MusicController")->Add<MusicController>();
  bare.Create("SoundController")->Add<SoundController>();
  EXPECT_TRUE(MusicController::Music(bare).MusicClips.empty());
  MusicController::Music(bare).BG_menu();
  MusicController::Music(bare).MusicOFF();
  Sounds(bare)->Click();
  Sounds(bare)->SoundOFF();
  // -1 means that no track was started. With no clips to play, BG_menu must not report 0, the
  // value it sets for the menu track.
  EXPECT_EQ(MusicController::Music(bare).playing, -1);
}

TEST_F(ShellTest, SetButtonStateAppliesStoredChoices) {
  struct Case {
    std::optional<int> music, sound;
    const char *musicPicture, *soundPicture;
    bool musicMuted, soundMuted;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "m_on", "s_on", false, false},  // fresh install
      {1, 1, "m_off", "s_off", true, true},
      {0, 1, "m_on", "s_off", false, true},
      {2, 2, "m_on", "s_on", false, false},  // only 1 means off
  };
  for (const Case& c : cases) {
    // A new store and engine for each case: otherwise values from the row before would remain, and
    // the controllers made by Toggles would be second copies that remove themselves.
    Fresh();
    // An empty optional leaves the key out of the store, which must read the same as a stored 0.
    if (c.music) store().SetInt("MUSIC", *c.music);
    if (c.sound) store().SetInt("SOUND", *c.sound);
    SoundMusicButtonControll* control = Toggles();
    control->entity().SetActive(true);
    Step();  // Start
    // shown and picture agree for music, so no override covers its picture. The sound button is
    // checked by its override alone.
    EXPECT_EQ(control->Music->shown(), c.musicPicture);
    EXPECT_EQ(control->Music->picture, c.musicPicture) << "the music button changes its picture";
    EXPECT_EQ(control->Sound->overridePicture, c.soundPicture) << "the sound button changes its override";
    EXPECT_EQ(audio().IsMuted(plat::AudioSource::Music), c.musicMuted);
    EXPECT_EQ(audio().IsMuted(plat::AudioSource::Effects), c.soundMuted);
  }
}

TEST_F(ShellTest, MusicToggleLogsFlipsStoreAndClicksEachTime) {
  store().SetInt("MUSIC", 2);  // outside 0-1: counts as on, and each read says so
  SoundMusicButtonControll* control = Toggles();
  MusicController::Music(*engine).BG_menu();

  // The stored 2 counts as 0, so the first press writes 1, which is off, and the second writes 0.
  control->BMusic();
  EXPECT_EQ(store().GetInt("MUSIC"), 1);
  EXPECT_EQ(control->Music->picture, "m_off");
  EXPECT_TRUE(audio().IsMuted(plat::AudioSource::Music));
  control->BMusic();
  EXPECT_EQ(store().GetInt("MUSIC"), 0);
  EXPECT_EQ(control->Music->picture, "m_on");
  EXPECT_FALSE(audio().IsMuted(plat::AudioSource::Music));

  const std::string damaged = "setting \"MUSIC\" is 2, outside 0 to 1; read as 0";
  // Both complaints come before "MUSIC OFF", because that press stores a valid 1 and the second
  // press has nothing to complain about.
  EXPECT_EQ(engine->log().lines(), (std::vector<std::string>{damaged, damaged, "MUSIC OFF", "MUSIC ON"}))
      << "read when the buttons start and when the toggle flips it";
  EXPECT_EQ(Played("effect:Click"), 2);
  EXPECT_EQ(audio().clipNames[static_cast<size_t>(audio().musicClip)], "MenuMusic") << "the track keeps running";
  EXPECT_EQ(Played("music:MenuMusic"), 1) << "toggling does not restart the track";
}

TEST_F(ShellTest, SoundToggleClicksOnlyWhenSwitchedOn) {
  SoundMusicButtonControll* control = Toggles();
  control->BSound();
  EXPECT_EQ(store().GetInt("SOUND"), 1);
  EXPECT_EQ(control->Sound->overridePicture, "s_off");
  EXPECT_TRUE(audio().IsMuted(plat::AudioSource::Effects));
  // The effects are muted after this press, so there is no click. The press that switches them on
  // again gives the single click counted below.
  EXPECT_EQ(Played("effect:Click"), 0);

  control->BSound();
  EXPECT_EQ(store().GetInt("SOUND"), 0);
  EXPECT_EQ(control->Sound->overridePicture, "s_on");
  EXPECT_FALSE(audio().IsMuted(plat::AudioSource::Effects));
  EXPECT_EQ(Played("effect:Click"), 1);
  EXPECT_TRUE(engine->log().lines().empty()) << "only the music toggle logs";
}

TEST_F(ShellTest, ButtonControllerTogglesOnlyFlipTheStoredChoice) {
  SoundMusicButtonControll* control = Toggles();
  ButtonActionController& bac = ButtonActionController::Click(*engine);

  // Unlike the toggle of the same name on SoundMusicButtonControll, this one leaves picture, mute
  // and log alone, so the image may even be null.
  bac.BMusic(control->Music.get());
  EXPECT_EQ(store().GetInt("MUSIC"), 1);
  EXPECT_EQ(control->Music->picture, "m_on") << "no picture change";
  EXPECT_FALSE(audio().IsMuted(plat::AudioSource::Music)) << "no mute change";
  bac.BMusic(nullptr);
  EXPECT_EQ(store().GetInt("MUSIC"), 0);

  // Here the image does get its new override, while muting still waits for SetButtonState.
  bac.BSound(control->Sound.get());
  EXPECT_EQ(store().GetInt("SOUND"), 1);
  EXPECT_EQ(control->Sound->overridePicture, "s_off");
  EXPECT_FALSE(audio().IsMuted(plat::AudioSource::Effects));
  bac.BSound(control->Sound.get());
  EXPECT_EQ(store().GetInt("SOUND"), 0);
  EXPECT_EQ(control->Sound->overridePicture, "s_on");

  EXPECT_TRUE(audio().played.empty()) << "no click";
  EXPECT_TRUE(engine->log().lines().empty());

  // The stored choice reaches the players at the next SetButtonState.
  bac.BMusic(nullptr);
  // MUSIC has gone 1, 0 and now 1 again, so applying the store mutes the music and shows the off
  // picture.
  control->SetButtonState();
  EXPECT_TRUE(audio().IsMuted(plat::AudioSource::Music));
  EXPECT_EQ(control->Music->picture, "m_off");
}

TEST_F(ShellTest, ClassicAndArcadeScenesFillThePlayStateAndLoad) {
  ASSERT_TRUE(engine->Boot("First"));
  store().SetInt("classichightscore", 9000);
  // A scale of 0 stands for a game left paused. Starting a scene must set it back to 1, or the new
  // scene would stand still.
  engine->time().timeScale = 0;

  ButtonActionController::Click(*engine).ClassicScene(3);
  // The play state is checked before the step: it must be filled by the time the scene is built.
  EXPECT_EQ(PLayerInfo::MODE(*engine), 0);
  EXPECT_EQ(PLayerInfo::MapPlayer(*engine).Level, 3);
  EXPECT_EQ(PLayerInfo::MapPlayer(*engine).HightScore, 9000);
  EXPECT_FLOAT_EQ(engine->time().timeScale, 1);
  EXPECT_EQ(Played("effect:Click"), 1);
  Step();
  EXPECT_EQ(engine->sceneName(), "PlayScene");

  struct Case {
    bool secondary;
    int mode;
    const char* scene;
  };
  // The first scene has only the primary controller, so For creates the secondary one on demand in
  // the second case.
  for (const Case& c : {Case{false, 1, "PlayScene"}, Case{true, 10, "PlayScene1"}}) {
    engine->LoadScene("HomeScene");
    Step();
    engine->time().timeScale = 0;
    // Each field differs from the others in value, so comparing whole records shows that the right
    // ones were carried over.
    Player record;
    record.Level = 17;
    record.Name = "17";
    record.Stars = 2;
    record.HightScore = 4321;
    ButtonActionController::For(*engine, c.secondary).ArcadeScene(record);
    EXPECT_EQ(PLayerInfo::MODE(*engine), c.mode);
    EXPECT_EQ(PLayerInfo::MapPlayer(*engine), record);
    EXPECT_FLOAT_EQ(engine->time().timeScale, 1);
    EXPECT_EQ(engine->sceneName(), "HomeScene") << "the load waits for the next frame";
    Step();
    EXPECT_EQ(engine->sceneName(), c.scene);
  }
}

TEST_F(ShellTest, SelectMapGoesToTheWorldMapWithAnInterstitialOrHome) {
  ASSERT_TRUE(engine->Boot("First"));
  struct Case {
    bool secondary;
    int mode;
    const char* scene;
    int interstitials;
  };
  // A map opens only when the mode is the controller's own, 1 for the primary and 10 for the
  // secondary. Mode 1 on the secondary therefore goes home, without an interstitial.
  const Case cases[] = {
      {false, 1, "MapScene", 1}, {true, 10, "MapScene1", 1}, {false, 0, "HomeScene", 0}, {true, 1, "HomeScene", 0}};
  for (const Case& c : cases) {
    engine->LoadScene("First");
    Step();
    // The recorded calls pile up over the cases, so each case counts only those added since this
    // point.
    const size_t before = ads().Calls().size();
    // Any value but -1 would do: it makes the reset by SelectMap visible.
    MapState::StarPointMoveIndex(*engine) = 12;
    ButtonActionController::For(*engine, c.secondary).SelectMap(c.mode);
    EXPECT_EQ(MapState::StarPointMoveIndex(*engine), -1);
    EXPECT_EQ(static_cast<int>(ads().Calls().size() - before), c.interstitials);
    if (c.interstitials) {
      EXPECT_EQ(ads().Calls().back(), "ShowInterstitial");
    }
    Step();
    EXPECT_EQ(engine->sceneName(), c.scene) << "mode " << c.mode;
  }
}

TEST_F(ShellTest, HomeSceneAndAMissingMapAreSafe) {
  // Only "First" is registered, so both the map and the home scene are missing for this engine.
  eng::SceneRegistry sparse;
  sparse.Add("First", [](eng::Engine& e) { PersistentScene(e, "FirstOnly"); });
  eng::Engine e(&sparse);
  services.ProvideTo(e);
  ASSERT_TRUE(e.Boot("First"));
  e.time().timeScale = 0;
  ButtonActionController::Click(e).SelectMap(1);
  e.Step(1.0 / 60.0, {});
  // A load that finds no scene leaves the current one running and logs one line with the missing
  // name.
  EXPECT_EQ(e.sceneName(), "First");
  ASSERT_EQ(e.log().lines().size(), 1u);
  EXPECT_NE(e.log().lines()[0].find("MapScene"), std::string::npos);
  ButtonActionController::Click(e).HomeScene();
  EXPECT_FLOAT_EQ(e.time().timeScale, 1);
}

TEST_F(ShellTest, ForMakesOnePersistentControllerPerWorld) {
  // No scene was booted and no controller created, so both come from For itself. Asking again must
  // return the same object, not a second one.
  ButtonActionController& primary = ButtonActionController::For(*engine, false);
  ButtonActionController& secondary = ButtonActionController::For(*engine, true);
  EXPECT_NE(&primary, &secondary);
  EXPECT_FALSE(primary.secondary);
  EXPECT_TRUE(secondary.secondary);
  EXPECT_EQ(&ButtonActionController::For(*engine, false), &primary);
  EXPECT_EQ(ButtonActionController::Click.find(*engine), &primary);
  EXPECT_EQ(ButtonActionController::Click1.find(*engine), &secondary);
  EXPECT_TRUE(primary.entity().persistent());
  // LevelMode is the mode that ArcadeScene puts into the play state for each world.
  EXPECT_EQ(primary.World().LevelMode, 1);
  EXPECT_EQ(secondary.World().LevelMode, 10);
  // Without pictures from a scene, the default icons serve.
  EXPECT_EQ(primary.ButtonPicture(3), "icon_sound_off");
}

}  // namespace
