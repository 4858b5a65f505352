/*
 * Fallback batch handling for outputs: a stepped maker is folded into a whole-batch one, whose
 * clips are evened out against the names and added one by one, so ids follow the order of the
 * names.
 */
#include "platform/audio_out.h"

#include <string>
#include <utility>

#include <cstdio>

namespace plat {

std::vector<AudioClip> MatchClips(const std::vector<std::string>& names, std::vector<AudioClip> made) {
  // May run on the synthesizer's worker, which has no engine log to write to.
  if (made.size() != names.size())
    std::fprintf(stderr, "facet: audio: a clip maker made %zu clips for %zu names; the missing ones stay silent\n",
                 made.size(), names.size());
  // With 3 names and 2 clips, the third becomes a clip without samples, which the loop then names.
  made.resize(names.size());
  for (size_t i = 0; i < names.size(); ++i)
    if (made[i].name.empty()) made[i].name = names[i];
  return made;
}

std::vector<int> AudioOut::AddClipsLater(AudioSource /*source*/, const std::vector<std::string>& names,
                                         const ClipMaker& make) {
  std::vector<AudioClip> clips;
  if (Audible() && make) {
    clips = MatchClips(names, make());
  } else {
    // An empty `make` also ends here; BackgroundAudioOut passes nullptr to get ids without
    // synthesis.
    for (const std::string& name : names) clips.push_back(AudioClip{name, {}});
  }
  std::vector<int> ids;
  ids.reserve(clips.size());
  for (AudioClip& clip : clips) ids.push_back(AddClip(std::move(clip)));
  return ids;
}

std::vector<int> AudioOut::AddClipsInSteps(AudioSource source, const std::vector<std::string>& names,
                                           const ClipStepsMaker& make) {
  ClipMaker whole;
  // Wrapping an empty `make` would give a non-empty `whole` that throws when called.
  if (make) {
    // Holds its own copy of `make`, since a queueing AddClipsLater override runs it after this
    // call has returned.
    whole = [make] {
      std::unique_ptr<ClipSteps> steps = make();
      while (steps->Step()) {
      }
      return steps->Take();
    };
  }
  return AddClipsLater(source, names, whole);
}

}  // namespace plat
