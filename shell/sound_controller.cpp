/*
 * Plays the background music and sound effects through the platform's audio output, from two
 * controllers that persist across scenes. Each Awake registers the controller, gets its clip ids
 * from the output and then applies the stored mute choice. Later calls look the output up again
 * and do nothing if it is absent. Muting is set per source on the output, so the play methods do
 * not check it.
 */
#include "shell/sound_controller.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/stored_keys.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/field_visitor.h"
#include "platform/audio_out.h"
#include "platform/settings_store.h"
#include "platform/settings_store_keys.h"
#include "platform/sound_synth.h"
#include "shell/persistence.h"

namespace {

// The clip names in the order SynthesizeEffects / SynthesizeMusic make them.
constexpr std::array<std::string_view, 2> kMusicNames = {"MenuMusic", "PlayMusic"};

// Synthesis takes a while: the output may make the clips in the background
// or a step at a time between frames (effects first), and one nobody hears
// only needs the names.
template <size_t N>
std::vector<int> AddClips(plat::AudioOut& out, plat::AudioSource source, const std::array<std::string_view, N>& names,
                          std::unique_ptr<plat::ClipSteps> (*synthesize)()) {
  // The returned ids are later picked by position, so the names must keep the order in which the
  // clips are synthesized.
  return out.AddClipsInSteps(source, {names.begin(), names.end()}, synthesize);
}

// The marks record "off", so an absent mark or a missing store leaves the sound on.
bool StoredOff(const eng::Engine& engine, const eng::StoredKey& key) {
  const auto* store = engine.FindService<plat::SettingsStore>();
  return store && plat::ReadMark(*store, key);
}

}  // namespace

void MusicController::Awake() {
  // A rejected copy must stop here: its entity is already being destroyed, and going on would add
  // the clips a second time.
  if (!shell::Persist(Music.slot(engine()), this)) return;
  if (auto* out = engine().FindService<plat::AudioOut>())
    MusicClips = AddClips(*out, plat::AudioSource::Music, kMusicNames, plat::MusicSteps);
  // The stored choice holds from the first frame, whichever scene comes first.
  if (StoredOff(engine(), KEY_MUSIC)) MusicOFF();
}

void MusicController::Describe(eng::FieldVisitor& out) const {
  out.Field("MusicClips", static_cast<int>(MusicClips.size()));
  out.Field("playing", playing);
  const auto* audio = engine().FindService<plat::AudioOut>();
  out.Field("muted", audio ? audio->IsMuted(plat::AudioSource::Music) : false);
}

void MusicController::BG_menu() {
  auto* out = engine().FindService<plat::AudioOut>();
  // The clip list stays empty when Awake found no audio output, so `playing` then keeps its old
  // value.
  if (!out || MusicClips.size() < 1) return;
  out->PlayMusic(MusicClips[0]);
  playing = 0;
}

void MusicController::BG_play() {
  auto* out = engine().FindService<plat::AudioOut>();
  if (!out || MusicClips.size() < 2) return;
  // Index 1 needs two clips, hence the higher limit than in BG_menu.
  out->PlayMusic(MusicClips[1]);
  playing = 1;
}

void MusicController::MusicON() {
  if (auto* out = engine().FindService<plat::AudioOut>()) out->SetMuted(plat::AudioSource::Music, false);
}

void MusicController::MusicOFF() {
  if (auto* out = engine().FindService<plat::AudioOut>()) out->SetMuted(plat::AudioSource::Music, true);
}

void SoundController::Awake() {
  if (!shell::Persist(Sound.slot(engine()), this)) return;
  if (auto* out = engine().FindService<plat::AudioOut>())
    SoundClips = AddClips(*out, plat::AudioSource::Effects, plat::kSoundEffectNames, plat::EffectSteps);
  // Comes after registration, so a discarded copy never touches the mute state shared through the
  // output.
  if (StoredOff(engine(), KEY_SOUND)) SoundOFF();
}

void SoundController::SoundON() {
  if (auto* out = engine().FindService<plat::AudioOut>()) out->SetMuted(plat::AudioSource::Effects, false);
}

void SoundController::SoundOFF() {
  if (auto* out = engine().FindService<plat::AudioOut>()) out->SetMuted(plat::AudioSource::Effects, true);
}

void SoundController::Play(plat::SoundEffect effect) {
  auto* out = engine().FindService<plat::AudioOut>();
  // The effect's index selects the clip id, so plat::kSoundEffectNames and plat::SoundEffect must
  // stay in the same order. An index past the list, as with no clips loaded, plays nothing.
  const size_t index = plat::Index(effect);
  if (!out || index >= SoundClips.size()) return;
  out->PlayEffect(SoundClips[index], 1.0f);
}

// Gives null until a SoundController has registered in Awake, so callers test the result before
// using it.
SoundController* Sounds(eng::Engine& engine) { return SoundController::Sound.find(engine); }
