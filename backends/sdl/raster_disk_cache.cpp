/*
 * Keeps rasters on disk, one file each, named by a hash chained over build, format number, SVG
 * text and pixel size. Store writes a header and the pixels to a temporary file, then renames it,
 * so a reader opening the final name sees either a whole file or none. Load rebuilds the expected
 * size, header fields and sum, and treats any mismatch as a plain miss, so the caller can
 * rasterise instead. Trim is a separate step that neither of them calls; it deletes the oldest
 * files until the folder is within its limit.
 */
#include "backends/sdl/raster_disk_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'F', 'C', 'T', 'R', 'A', 'S', 'T', '\n'};
constexpr const char* kExtension = ".argb";

// Field order leaves no padding: 8 + 4 * 4 + 4 * 4 + 8 + 8 = 56 bytes. Every byte is therefore a
// field, and hashing the struct as raw memory gives the same result on writing and on reading. A
// change of layout needs a new kFormat.
struct FileHeader {
  char magic[8];
  uint32_t format;
  uint32_t w, h;
  uint32_t opaque;
  int32_t inked[4];  // x0, y0, x1, y1
  uint64_t key;
  uint64_t sum;  // of this header (sum 0) and the pixels
};
static_assert(sizeof(FileHeader) == 56, "the header is read and written as it lies in memory");

// All three are odd, so multiplying by them modulo 2^64 loses no bits.
constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full, kP3 = 0x165667B19E3779F9ull;

// r must be 1 to 63, as a shift by 64 is undefined.
uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
uint64_t Round(uint64_t acc, uint64_t in) { return Rotl(acc + in * kP2, 31) * kP1; }
// Copied rather than cast, because p need not be aligned for a uint64_t.
uint64_t Word(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Hashes rows of pixels as one run of bytes (a pitch wider than the row is skipped).
class PixelSum {
 public:
  explicit PixelSum(uint64_t seed) : seed_(seed) {}
  uint64_t Of(const SDL_Surface* s) const {
    const size_t row = static_cast<size_t>(s->w) * 4;
    if (static_cast<size_t>(s->pitch) == row) return HashBytes(s->pixels, row * static_cast<size_t>(s->h), seed_);
    uint64_t h = seed_;
    for (int y = 0; y < s->h; ++y) h = HashBytes(static_cast<const unsigned char*>(s->pixels) + y * s->pitch, row, h);
    return h;
  }

 private:
  uint64_t seed_;
};

// A read may return less than asked, so it goes on until size bytes have come. End of file before
// that counts as failure.
bool ReadAll(int fd, void* to, size_t size) {
  auto* p = static_cast<unsigned char*>(to);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// When a write fails, errno is left as it set it, for Store to report.
bool WriteAll(int fd, const void* from, size_t size) {
  const auto* p = static_cast<const unsigned char*>(from);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Closes on every early return; a failed open leaves -1, which is not closed. Release hands the
// descriptor over, so that Store can close it itself and see the result.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int Release() { return std::exchange(fd, -1); }
};

// The sum stays 0 here; Store fills it in once the header and pixels are hashed.
FileHeader HeaderOf(uint64_t key, const CachedRaster& r) {
  FileHeader h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.format = RasterDiskCache::kFormat;
  h.w = static_cast<uint32_t>(r.surface->w);
  h.h = static_cast<uint32_t>(r.surface->h);
  h.opaque = r.opaque ? 1 : 0;
  h.inked[0] = r.inked.x0, h.inked[1] = r.inked.y0, h.inked[2] = r.inked.x1, h.inked[3] = r.inked.y1;
  h.key = key;
  return h;
}

// Takes a copy and zeroes its sum, so a header read back with its sum filled in gives the same
// seed as when it was written.
uint64_t HeaderSeed(FileHeader h) {
  h.sum = 0;
  return HashBytes(&h, sizeof h);
}

// The box is half open: in a raster 10 wide, x1 may be 10 but x0 at most 9. A default box passes
// too. Load calls this after matching w and h with its own positive ints, so the casts cannot go
// negative.
bool InkedFits(const FileHeader& h) {
  const PixelBox b{h.inked[0], h.inked[1], h.inked[2], h.inked[3]};
  if (b == PixelBox{}) return true;
  return b.x0 >= 0 && b.y0 >= 0 && b.x0 < b.x1 && b.y0 < b.y1 && b.x1 <= static_cast<int>(h.w) &&
         b.y1 <= static_cast<int>(h.h);
}

std::optional<fs::path> AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

}  // namespace

// Takes 32-byte blocks in four lanes, then 8-byte words, then single bytes: 45 bytes make one
// block, one word and five bytes. File names and sums both come from here, so any change to it
// orphans the files already kept.
uint64_t HashBytes(const void* data, size_t size, uint64_t seed) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t v[4] = {seed + kP1 + kP2, seed + kP2, seed, seed - kP1};
  size_t i = 0;
  for (; i + 32 <= size; i += 32)
    for (int lane = 0; lane < 4; ++lane) v[lane] = Round(v[lane], Word(p + i + 8 * lane));
  uint64_t h = Rotl(v[0], 1) + Rotl(v[1], 7) + Rotl(v[2], 12) + Rotl(v[3], 18) + size;
  for (; i + 8 <= size; i += 8) h = Rotl(h ^ Round(0, Word(p + i)), 27) * kP1 + kP3;
  for (; i < size; ++i) h = Rotl(h ^ (p[i] * kP3), 11) * kP1;
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  return h ^ (h >> 32);
}

RasterDiskCache::RasterDiskCache(std::string dir, std::string build, size_t byteLimit)
    : dir_(std::move(dir)), byteLimit_(byteLimit) {
  // Part of every key, so another build or format looks for other file names; the old files stay
  // until Trim removes them.
  const std::string name = build + '|' + std::to_string(kFormat);
  buildHash_ = HashBytes(name.data(), name.size());
}

// Each hash seeds the next: build, then SVG text, then size. Width and height are separate words,
// so 64 by 32 and 32 by 64 are hashed as different input.
uint64_t RasterDiskCache::Key(std::string_view svg, int w, int h) const {
  const uint64_t size[2] = {static_cast<uint64_t>(w), static_cast<uint64_t>(h)};
  return HashBytes(size, sizeof size, HashBytes(svg.data(), svg.size(), buildHash_));
}

std::string RasterDiskCache::PathOf(uint64_t key) const {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(16, '0');
  // Fills the digits from the right, keeping leading zeros: key 0x2f ends in "2f" after fourteen
  // zeros.
  for (int i = 15; i >= 0; --i, key >>= 4) name[static_cast<size_t>(i)] = kHex[key & 15];
  return dir_ + '/' + name + kExtension;
}

// Writes to out only once everything has been checked, so a miss leaves it as it was.
bool RasterDiskCache::Load(uint64_t key, int w, int h, CachedRaster& out) const {
  if (!enabled() || w <= 0 || h <= 0) return false;
  Fd file{::open(PathOf(key).c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return false;
  const size_t pixelBytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  struct stat st {};
  // A cut or overlong file is turned away before a surface is made: 100 by 50 pixels must be
  // exactly 56 + 20000 bytes.
  if (::fstat(file.fd, &st) != 0 || static_cast<size_t>(st.st_size) != sizeof(FileHeader) + pixelBytes) return false;
  FileHeader head{};
  if (!ReadAll(file.fd, &head, sizeof head)) return false;
  if (std::memcmp(head.magic, kMagic, sizeof kMagic) != 0 || head.format != kFormat ||
      head.w != static_cast<uint32_t>(w) || head.h != static_cast<uint32_t>(h) || head.key != key ||
      head.opaque > 1 || !InkedFits(head))
    return false;
  SurfacePtr surf(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!surf) return false;
  const size_t row = static_cast<size_t>(w) * 4;
  if (static_cast<size_t>(surf->pitch) == row) {
    if (!ReadAll(file.fd, surf->pixels, pixelBytes)) return false;
  } else {
    for (int y = 0; y < h; ++y)
      if (!ReadAll(file.fd, static_cast<unsigned char*>(surf->pixels) + y * surf->pitch, row)) return false;
  }
  // The header seeds the sum, so a changed opaque flag or inked box is caught as well as changed
  // pixels.
  if (PixelSum(HeaderSeed(head)).Of(surf.get()) != head.sum) return false;
  out.surface = std::move(surf);
  out.opaque = head.opaque == 1;
  out.inked = {head.inked[0], head.inked[1], head.inked[2], head.inked[3]};
  return true;
}

bool RasterDiskCache::Store(uint64_t key, const CachedRaster& raster, std::string& error) const {
  const SDL_Surface* s = raster.surface.get();
  if (!enabled() || !s || s->format->format != SDL_PIXELFORMAT_ARGB8888) {
    error = "not an ARGB raster";
    return false;
  }
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) {
    error = "cannot make " + dir_ + ": " + ec.message();
    return false;
  }
  FileHeader head = HeaderOf(key, raster);
  head.sum = PixelSum(HeaderSeed(head)).Of(s);
  // Unique to this process, cache and store: two writers never share a
  // temporary file, and the rename is whole.
  const std::string path = PathOf(key);
  const std::string temp = path + ".tmp" + std::to_string(::getpid()) + '.' +
                           std::to_string(reinterpret_cast<uintptr_t>(this)) + '.' + std::to_string(serial_++);
  Fd file{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
  if (file.fd < 0) {
    error = "cannot write " + temp + ": " + std::strerror(errno);
    return false;
  }
  const size_t row = static_cast<size_t>(s->w) * 4;
  bool ok = WriteAll(file.fd, &head, sizeof head);
  if (static_cast<size_t>(s->pitch) == row) {
    ok = ok && WriteAll(file.fd, s->pixels, row * static_cast<size_t>(s->h));
  } else {
    for (int y = 0; ok && y < s->h; ++y)
      ok = WriteAll(file.fd, static_cast<const unsigned char*>(s->pixels) + y * s->pitch, row);
  }
  // Saved before close can overwrite it. If close or rename is what fails, err is 0 and the
  // current errno is reported.
  const int err = ok ? 0 : errno;
  // close comes first in the condition, so it runs even after a failed write.
  ok = ::close(file.Release()) == 0 && ok;  // a full disk may show only here
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  error = "cannot write " + path + ": " + std::strerror(err ? err : errno);
  ::unlink(temp.c_str());
  return false;
}

// Age is the time of writing, which Load does not refresh, so a raster read often goes as early as
// one never read. With a limit of 100 and files of 60, 30 and 40 bytes, oldest first, only the 60
// goes, leaving 70.
void RasterDiskCache::Trim() const {
  if (!enabled()) return;
  struct Entry {
    fs::file_time_type when;
    uintmax_t bytes;
    fs::path path;
  };
  std::vector<Entry> files;
  uintmax_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    // Only the cache's own files, and temporary ones a stopped writer left.
    if (it->path().filename().string().find(kExtension) == std::string::npos) continue;
    std::error_code fileEc;
    const uintmax_t bytes = it->file_size(fileEc);
    const fs::file_time_type when = it->last_write_time(fileEc);
    if (fileEc) continue;
    files.push_back({when, bytes, it->path()});
    total += bytes;
  }
  if (total <= byteLimit_) return;
  std::sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) { return a.when < b.when; });
  for (const Entry& f : files) {
    if (total <= byteLimit_) break;
    if (fs::remove(f.path, ec)) total -= f.bytes;
  }
}

// XDG_CACHE_HOME wins over HOME; a variable that is unset, empty or relative is passed over. With
// neither usable the result is empty, which the options take as no disk folder.
std::string DefaultRasterCacheDir() {
  if (const std::optional<fs::path> xdg = AbsoluteEnv("XDG_CACHE_HOME")) return (*xdg / "facet" / "rasters").string();
  if (const std::optional<fs::path> home = AbsoluteEnv("HOME"))
    return (*home / ".cache" / "facet" / "rasters").string();
  return {};
}
