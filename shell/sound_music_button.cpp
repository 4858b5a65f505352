/*
 * Keeps two toggle buttons, their pictures and the audio controllers in step with two stored "off"
 * marks. SetButtonState only reads the marks and applies them; BMusic and BSound read a mark,
 * write its opposite, then bring picture and controller into line. The marks are the only record
 * of the state, as the component holds no flag of its own. An unset button or an unregistered
 * controller is skipped.
 */
#include "shell/sound_music_button.h"

#include "core/stored_keys.h"
#include "engine/engine.h"
#include "engine/field_visitor.h"
#include "engine/log.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"
#include "shell/button_action_controller.h"
#include "shell/sound_controller.h"

namespace {

// The button pictures are the same in both worlds; any registered controller will do.
eng::Picture ButtonPicture(eng::Engine& engine, int index) {
  // Indexes used below: 0 and 1 are music on and off, 2 and 3 are sound on and off.
  if (ButtonActionController* c = ButtonActionController::Click.find(engine)) return c->ButtonPicture(index);
  if (ButtonActionController* c = ButtonActionController::Click1.find(engine)) return c->ButtonPicture(index);
  return ButtonActionController::For(engine, false).ButtonPicture(index);
}

// Without a settings store nothing counts as switched off, so music and sound start on.
bool StoredOff(eng::Engine& engine, const eng::StoredKey& key) {
  const auto* store = engine.FindService<plat::SettingsStore>();
  return store && plat::ReadMark(*store, key);
}

void StoreOff(eng::Engine& engine, const eng::StoredKey& key, bool off) {
  if (auto* store = engine.FindService<plat::SettingsStore>()) plat::WriteMark(*store, key, off);
}

}  // namespace

void SoundMusicButtonControll::Start() { SetButtonState(); }

void SoundMusicButtonControll::Describe(eng::FieldVisitor& out) const {
  out.Field("Music", Music ? Music->shown() : eng::Picture());
  out.Field("Sound", Sound ? Sound->shown() : eng::Picture());
}

void SoundMusicButtonControll::SetButtonState() {
  MusicController* music = MusicController::Music.find(engine());
  SoundController* sound = Sounds(engine());
  if (StoredOff(engine(), KEY_MUSIC)) {
    if (Music) Music->picture = ButtonPicture(engine(), 1);
    if (music) music->MusicOFF();
  } else {
    if (Music) Music->picture = ButtonPicture(engine(), 0);
    if (music) music->MusicON();
  }
  // The sound image is set through overridePicture and the music image through picture; BSound and
  // BMusic keep the same split.
  if (StoredOff(engine(), KEY_SOUND)) {
    if (Sound) Sound->overridePicture = ButtonPicture(engine(), 3);
    if (sound) sound->SoundOFF();
  } else {
    if (Sound) Sound->overridePicture = ButtonPicture(engine(), 2);
    if (sound) sound->SoundON();
  }
}

void SoundMusicButtonControll::BMusic() {
  MusicController* music = MusicController::Music.find(engine());
  // The mark is read before it is written, so it tells the state before the press: marked off
  // means this press turns music on.
  if (StoredOff(engine(), KEY_MUSIC)) {
    if (Music) Music->picture = ButtonPicture(engine(), 0);
    StoreOff(engine(), KEY_MUSIC, false);
    engine().log().Line("MUSIC ON");
    if (music) music->MusicON();
  } else {
    if (Music) Music->picture = ButtonPicture(engine(), 1);
    StoreOff(engine(), KEY_MUSIC, true);
    engine().log().Line("MUSIC OFF");
    if (music) music->MusicOFF();
  }
  if (SoundController* s = Sounds(engine())) s->Click();
}

void SoundMusicButtonControll::BSound() {
  SoundController* sound = Sounds(engine());
  if (StoredOff(engine(), KEY_SOUND)) {
    StoreOff(engine(), KEY_SOUND, false);
    if (Sound) Sound->overridePicture = ButtonPicture(engine(), 2);
    if (sound) sound->SoundON();
  } else {
    StoreOff(engine(), KEY_SOUND, true);
    if (Sound) Sound->overridePicture = ButtonPicture(engine(), 3);
    if (sound) sound->SoundOFF();
  }
  // Heard only when sound has just come on.
  if (sound) sound->Click();
}
