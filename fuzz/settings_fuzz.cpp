// Settings files: whatever the bytes, the entries that load write out and
// read back as the same file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const plat::SettingsStore store = plat::SettingsStore::FromText(bytes);
  const std::string written = store.Serialize();
  const plat::SettingsStore again = plat::SettingsStore::FromText(written);
  FUZZ_CHECK(again.Serialize() == written);
  FUZZ_CHECK(again.Entries().size() == store.Entries().size());
  FUZZ_CHECK(again.CutKeys().empty());
  return 0;
}
