// The music and sound toggle buttons: apply the stored choices when their
// scene starts and flip them when pressed.
#pragma once

#include "engine/component.h"
#include "engine/ui.h"

class SoundMusicButtonControll : public eng::BehaviourOf<SoundMusicButtonControll> {
 public:
  eng::Ref<eng::UIImage> Sound;
  eng::Ref<eng::UIImage> Music;

  void Start() override;
  std::string_view TypeName() const override { return "SoundMusicButtonControll"; }
  void Describe(eng::FieldVisitor& out) const override;

  void SetButtonState();
  void BMusic();
  void BSound();
};
