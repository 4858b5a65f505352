// Input scripts: every accepted event has a finite time and finite coordinates,
// and playing them gives finite pointer positions, whatever their numbers (a
// cell or a duration no integer holds is skipped or cut off, not converted).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/headless/headless_backend.h"
#include "backends/headless/script.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/input.h"
#include "fuzz/fuzz_check.h"

namespace {

// Frames played: events in the first two seconds apply, the rest stay queued.
constexpr int kFramesPlayed = 120;

// Cell (x, y) of a 7 by 9 board centred on the world origin.
std::optional<eng::Vec2> Board(eng::Engine&, int x, int y) {
  if (x < 0 || x >= 7 || y < 0 || y >= 9) return std::nullopt;
  return eng::Vec2(static_cast<float>(x - 3), static_cast<float>(y - 4));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptEvent> events;
  std::string error;
  const bool ok = ParseScript(text, events, error, /*boardCells=*/true);  // board commands too
  FUZZ_CHECK(ok == error.empty());
  if (!ok) FUZZ_CHECK(events.empty());
  for (const ScriptEvent& ev : events) {
    FUZZ_CHECK(std::isfinite(ev.time) && ev.time >= 0);
    FUZZ_CHECK(std::isfinite(ev.at.x) && std::isfinite(ev.at.y));
    FUZZ_CHECK(std::isfinite(ev.to.x) && std::isfinite(ev.to.y));
  }
  FUZZ_CHECK(error.size() < 1000);  // messages quote input cut short
  if (events.empty()) return 0;

  // Clicks and messages look for entities: none here but the camera, so they
  // stop the play as a script error, which is theirs to report.
  eng::Engine engine;
  engine.log().SetEcho(false);
  eng::Entity* camera = engine.Create("Main Camera");
  camera->Add<eng::Camera>()->orthographicSize = 4;
  camera->localPosition = {0, 0, -10};
  HeadlessBackend backend(&engine);
  backend.SetBoardToWorld(Board);
  for (const ScriptEvent& ev : events) backend.Queue(ev);
  for (int frame = 0; frame < kFramesPlayed && backend.scriptError().empty(); ++frame) {
    eng::InputState in;
    backend.PollInput(in);
    FUZZ_CHECK(std::isfinite(in.pointerPosition.x) && std::isfinite(in.pointerPosition.y));
  }
  return 0;
}
