#include "platform/audio_out.h"

#include <string>
#include <utility>

#include "engine/log.h"

namespace plat {

std::vector<AudioClip> MatchClips(const std::vector<std::string>& names, std::vector<AudioClip> made) {
  if (made.size() != names.size())
    eng::LogLine("audio: a clip maker made " + std::to_string(made.size()) + " clips for " +
                 std::to_string(names.size()) + " names; the missing ones stay silent");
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
    for (const std::string& name : names) clips.push_back(AudioClip{name, {}});
  }
  std::vector<int> ids;
  ids.reserve(clips.size());
  for (AudioClip& clip : clips) ids.push_back(AddClip(std::move(clip)));
  return ids;
}

}  // namespace plat
