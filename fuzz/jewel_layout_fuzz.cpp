// Jewel layouts, read without a board: tokens come out in range or one error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/jewel_layout.h"
#include "core/game_enums.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Grid<JewelLayoutToken> tokens{};
  std::string error;
  const bool ok = ParseJewelLayout(text, tokens, error);
  FUZZ_CHECK(ok == error.empty());
  if (ok) {
    for (const auto& column : tokens)
      for (const JewelLayoutToken& t : column) {
        if (!t.jewel) continue;
        FUZZ_CHECK((t.type >= 0 && t.type <= 6) || t.type == kMagicType);
        FUZZ_CHECK(t.power >= 0 && t.power <= MAGIC);
      }
  }
  FUZZ_CHECK(error.size() < 1000);  // messages quote input cut short
  return 0;
}
