/*
 * Starts the play music at scene start, if a MusicController exists.
 */
#include "shell/ads.h"

#include "shell/sound_controller.h"

void Ads::Start() {
  if (MusicController* music = MusicController::Music.find(engine())) music->BG_play();
}
