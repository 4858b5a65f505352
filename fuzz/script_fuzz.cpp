// Input scripts: every accepted event has a finite time and finite coordinates.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backends/headless/script.h"
#include "fuzz/fuzz_check.h"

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
  return 0;
}
