// Level files: any bytes give a 7x9 grid of known codes or one error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/grib_manager.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto map = GribManager::ParseLevel(text, error);
  FUZZ_CHECK(map.has_value() == error.empty());
  if (map) {
    for (const auto& column : *map)
      for (int code : column) FUZZ_CHECK(code >= 0 && code <= 45);
  }
  FUZZ_CHECK(error.size() < 1000);  // messages quote input cut short
  return 0;
}
