/*
 * An audio output that makes no sound and keeps a text record instead. AddClip stores just the
 * clip's name and returns its index as the id, so a clip must be added before it is played.
 * Unmuted starts are appended to played.
 */
#include "platform/audio_out.h"

#include <cstdio>
#include <utility>

namespace plat {
namespace {

bool ValidClip(const std::vector<std::string>& names, int clip, const char* what) {
  if (clip >= 0 && static_cast<size_t>(clip) < names.size()) return true;
  std::fprintf(stderr, "facet: %s: no audio clip with id %d (%zu clips added)\n", what, clip, names.size());
  return false;
}

}  // namespace

int SilentAudioOut::AddClip(AudioClip clip) {
  clipNames.push_back(std::move(clip.name));
  return static_cast<int>(clipNames.size()) - 1;
}

void SilentAudioOut::PlayMusic(int clip) {
  // A bad id leaves the current musicClip as it was.
  if (!ValidClip(clipNames, clip, "PlayMusic")) return;
  // The music source keeps its clip while muted so unmuting resumes it.
  musicClip = clip;
  if (!muted_[static_cast<int>(AudioSource::Music)]) played.push_back("music:" + clipNames[static_cast<size_t>(clip)]);
}

void SilentAudioOut::PlayEffect(int clip, float /*volume*/) {
  if (!ValidClip(clipNames, clip, "PlayEffect")) return;
  if (!muted_[static_cast<int>(AudioSource::Effects)]) played.push_back("effect:" + clipNames[static_cast<size_t>(clip)]);
}

// Sets the flag alone: music started while muted is not added to played on unmuting.
void SilentAudioOut::SetMuted(AudioSource source, bool muted) { muted_[static_cast<int>(source)] = muted; }

bool SilentAudioOut::IsMuted(AudioSource source) const { return muted_[static_cast<int>(source)]; }

bool SilentAudioOut::Audible() const { return false; }

}  // namespace plat
