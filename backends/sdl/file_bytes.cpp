#include "backends/sdl/file_bytes.h"

#include <algorithm>
#include <fstream>

std::string ReadFileBytes(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  ok = static_cast<bool>(in);
  if (!ok) return {};
  // In one read into memory of the right size (the font is 700 kB: copying
  // it through a growing stream cost milliseconds before the first frame).
  const std::streamoff size = in.tellg();
  std::string data;
  if (size > 0) {
    data.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(data.data(), size);
    data.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
  }
  return data;
}
