// Shared helpers for the engine tests: a fixed-step driver, a journal that
// records what happened in which order, and a backend that writes its render
// calls into that journal.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backend.h"
#include "engine/component.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/input.h"

namespace enginetest {

inline constexpr double kStep = 1.0 / 60.0;

inline void RunFrames(eng::Engine& engine, int count, const eng::InputState& input = {}) {
  for (int i = 0; i < count; ++i) engine.Step(kStep, input);
}

inline uint64_t FrameOf(const eng::Engine& engine) { return engine.time().frameCount; }

struct Journal {
  std::vector<std::string> lines;

  void Add(std::string line) { lines.push_back(std::move(line)); }
  // Position of the first line equal to `line`, or -1.
  int IndexOf(std::string_view line) const {
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
  }
  bool Has(std::string_view line) const { return IndexOf(line) >= 0; }
  int Count(std::string_view line) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
};

// Fixed 1/60 steps, no input; every Render call leaves "render <frame>".
class RecordingBackend final : public eng::Backend {
 public:
  RecordingBackend(Journal& journal, const eng::Engine& engine) : journal_(journal), engine_(engine) {}
  void PollInput(eng::InputState& /*input*/) override {}
  double FrameDelta() override { return kStep; }
  void Render(const eng::DrawList& list, bool /*changed*/) override {
    journal_.Add("render " + std::to_string(FrameOf(engine_)));
    last = list;
  }
  eng::DrawList last;

 private:
  Journal& journal_;
  const eng::Engine& engine_;
};

inline bool Contains(const eng::Engine& engine, const eng::Entity* e) {
  for (const auto& owned : engine.entities())
    if (owned.get() == e) return true;
  return false;
}

inline int CountNamed(const eng::Engine& engine, std::string_view name) {
  int n = 0;
  for (const auto& owned : engine.entities())
    if (owned->name() == name) ++n;
  return n;
}

// A behaviour that writes its lifecycle into a journal as "<event> <tag>
// <frame>" and runs optional per-test hooks. The journal and tag come through
// the constructor because Awake may run inside Add.
class Recorder : public eng::BehaviourOf<Recorder> {
 public:
  Recorder(Journal* journal, std::string tag) : journal_(journal), tag_(std::move(tag)) {}

  int value = 0;
  std::vector<int> values;
  std::function<void(Recorder&)> onAwake;
  std::function<void(Recorder&)> onUpdate;
  std::function<void(Recorder&, std::string_view)> onMessage;

  void Awake() override {
    Note("awake");
    if (onAwake) onAwake(*this);
  }
  void Start() override { Note("start"); }
  void Update() override {
    Note("update");
    if (onUpdate) onUpdate(*this);
  }
  void OnDestroy() override { Note("destroy"); }
  bool OnMessage(std::string_view name) override {
    Note("msg " + std::string(name));
    if (onMessage) onMessage(*this, name);
    return true;
  }

  uint64_t frame() const { return FrameOf(engine()); }
  const std::string& tag() const { return tag_; }
  void Note(const std::string& what) const {
    if (journal_) journal_->Add(what + " " + tag_ + " " + std::to_string(frame()));
  }

 private:
  Journal* journal_;
  std::string tag_;
};

}  // namespace enginetest
