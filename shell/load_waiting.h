// The start-up scene's behaviour: fills the loading bar over 100 frames,
// then opens the consent scene once (the mark is stored before it opens, so
// leaving it without confirming still counts) or the home scene.
#pragma once

#include <string_view>

#include "engine/component.h"
#include "engine/task.h"
#include "engine/ui.h"

class LoadWaiting : public eng::BehaviourOf<LoadWaiting> {
 public:
  static constexpr int kFrames = 100;
  eng::Ref<eng::UIImage> loadbar;

  void Start() override;
  std::string_view TypeName() const override { return "LoadWaiting"; }
  void Describe(eng::FieldVisitor& out) const override;
  eng::Task StartUp();
};
