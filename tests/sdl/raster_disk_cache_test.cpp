// Rasters kept on disk: read back exactly, and never trusted when the file is
// missing, cut, lengthened, altered or another key's. Every test works in a
// folder of its own under the temporary directory.
#include "backends/sdl/raster_disk_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "backends/sdl/picture_cache.h"
#include "backends/sdl/svg_raster.h"
#include "sdl_test_support.h"

namespace {

namespace fs = std::filesystem;

// Exercises the raster disk cache at two levels: directly, through keys, stores, loads and trims,
// and through the picture cache that sits on top of it. The first fixture gives each test its own
// folder path and log, and the second derives from it, adding assets and a software renderer.
// Direct tests make a raster from the art below, store it under its key and compare what a load
// returns pixel by pixel. The picture cache tests build a new cache for each start, so only the
// folder carries rasters from one start to the next.
constexpr const char* kHalves = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
  <rect x="0" y="0" width="50" height="100" fill="#00ff00"/>
  <rect x="50" y="10" width="50" height="80" fill="#0000ff" fill-opacity="0.5"/>
</svg>)";

// A file that can't be opened reads as an empty string, with no error raised. Binary mode keeps
// the byte offsets used by the damage cases exact.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteFile(const fs::path& p, const std::string& bytes) {
  // The stream is a temporary, so the file is flushed and closed by the end of this statement and
  // can be read back at once.
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Copies w pixels from each row and skips any padding up to the pitch, so two surfaces with
// different pitches still compare equal. The surface must have four bytes a pixel.
std::vector<uint32_t> PixelsOf(const SDL_Surface* s) {
  std::vector<uint32_t> out;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    out.insert(out.end(), row, row + s->w);
  }
  return out;
}

class RasterDiskCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart, and the counter separates
    // the tests within one process. The path is only named here, not created.
    static std::atomic<int> counter{0};
    dir_ = fs::temp_directory_path() /
           ("facet-raster-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    log_.SetEcho(false);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form doesn't throw, so a test that never made its folder still tears down
    // quietly.
    fs::remove_all(dir_, ec);
  }
  // The art at w by h, as the look ahead's workers leave it: ARGB, with its facts.
  static CachedRaster Raster(int w, int h) {
    // Returned with a null surface when rasterising or converting fails, so callers assert on the
    // surface before using its pixels.
    CachedRaster r;
    SDL_Surface* made = RasteriseSvg(kHalves, w, h);
    if (!made) return r;
    r.surface.reset(SDL_ConvertSurfaceFormat(made, SDL_PIXELFORMAT_ARGB8888, 0));
    SDL_FreeSurface(made);
    // The facts are filled in by hand, not measured from the pixels. The right half of the art is
    // half transparent, hence not opaque.
    r.opaque = false;
    r.inked = {0, 0, w, h};
    return r;
  }
  // A subfolder that the fixture never creates: the first Store has to make it along with its
  // parent.
  std::string Dir() const { return (dir_ / "rasters").string(); }

  fs::path dir_;
  eng::Log log_;
};

TEST_F(RasterDiskCacheTest, AStoredRasterReadsBackWithItsFacts) {
  const RasterDiskCache disk(Dir(), "1.0.0");
  const CachedRaster raster = Raster(37, 21);  // an odd width: rows of no round size
  ASSERT_TRUE(raster.surface) << SDL_GetError();
  const uint64_t key = disk.Key(kHalves, 37, 21);
  std::string error;
  ASSERT_TRUE(disk.Store(key, raster, error)) << error;
  CachedRaster back;
  ASSERT_TRUE(disk.Load(key, 37, 21, back));
  // Compared through PixelsOf, so the loaded surface may have another pitch than the stored one.
  EXPECT_EQ(PixelsOf(back.surface.get()), PixelsOf(raster.surface.get()));
  EXPECT_EQ(back.surface->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888));
  EXPECT_FALSE(back.opaque);
  EXPECT_EQ(back.inked, (PixelBox{0, 0, 37, 21}));
  // Nothing but the raster is left in the folder (no temporary file).
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir()), fs::directory_iterator()), 1);

  // Every part of the key makes another file.
  EXPECT_NE(disk.Key(kHalves, 37, 22), key);
  // The same two numbers swapped: a key built from their product or sum would collide here.
  EXPECT_NE(disk.Key(kHalves, 21, 37), key);
  EXPECT_NE(RasterDiskCache(Dir(), "1.0.1").Key(kHalves, 37, 21), key);
  std::string otherArt = kHalves;
  // Offset 6 from the '#' is the last digit, so #00ff00 becomes #00ff01: one changed character in
  // the art is enough for another key.
  otherArt[otherArt.find("#00ff00") + 6] = '1';
  EXPECT_NE(disk.Key(otherArt, 37, 21), key);
}

// A file is read only when it checks out whole: every kind of damage, and a
// file that belongs to another key, is a miss, and storing again mends it.
TEST_F(RasterDiskCacheTest, ADamagedOrForeignFileIsNeverRead) {
  const RasterDiskCache disk(Dir(), "1.0.0");
  constexpr int kW = 24, kH = 16;
  const CachedRaster raster = Raster(kW, kH);
  ASSERT_TRUE(raster.surface) << SDL_GetError();
  const uint64_t key = disk.Key(kHalves, kW, kH);
  const fs::path path = disk.PathOf(key);
  // For 24 by 16 the pixels take 1536 bytes, so a whole file is 1592 bytes. The offsets below 56
  // in the cases fall in the header, the rest in the pixels.
  constexpr size_t kHeader = 56, kPixels = size_t{kW} * kH * 4;
  // Changes the lowest bit of one byte and leaves the length alone, so a check of the file size
  // can't notice it.
  auto flip = [&](size_t at) {
    std::string b = ReadFile(path);
    b.at(at) = static_cast<char>(b.at(at) ^ 0x01);
    WriteFile(path, b);
  };
  // Another file of the same folder put in this one's place.
  auto foreign = [&](uint64_t otherKey, int w, int h) {
    // Stores a valid file under its own key, then renames it over the expected path. The 16 by 24
    // one has as many pixels as the 24 by 16 one, so its length matches too; the one from another
    // build even matches in size and pixels, and differs by its key.
    std::string error;
    ASSERT_TRUE(disk.Store(otherKey, Raster(w, h), error)) << error;
    fs::rename(disk.PathOf(otherKey), path);
  };
  // The damage functions hold references to the locals above, so they may run only within this
  // test.
  const struct {
    const char* what;
    std::function<void()> damage;
  } cases[] = {
      {"missing", [&] { fs::remove(path); }},
      {"empty", [&] { WriteFile(path, ""); }},
      {"cut to its header", [&] { fs::resize_file(path, kHeader); }},
      {"cut by a byte", [&] { fs::resize_file(path, kHeader + kPixels - 1); }},
      {"a byte longer", [&] { WriteFile(path, ReadFile(path) + "x"); }},
      {"first pixel byte", [&] { flip(kHeader); }},
      {"a middle pixel byte", [&] { flip(kHeader + kPixels / 2 + 3); }},
      {"last pixel byte", [&] { flip(kHeader + kPixels - 1); }},
      {"magic", [&] { flip(0); }},
      {"format", [&] { flip(8); }},
      {"width", [&] { flip(12); }},
      {"opaque flag", [&] { flip(20); }},
      {"inked box", [&] { flip(24); }},
      {"key", [&] { flip(40); }},
      {"checksum", [&] { flip(48); }},
      {"another size's file", [&] { foreign(disk.Key(kHalves, kH, kW), kH, kW); }},
      {"another build's file",
       [&] { foreign(RasterDiskCache(Dir(), "0.9.0").Key(kHalves, kW, kH), kW, kH); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    // Each case starts from a good file, whatever the one before it left behind.
    ASSERT_TRUE(disk.Store(key, raster, error)) << error;
    c.damage();
    CachedRaster back;
    EXPECT_FALSE(disk.Load(key, kW, kH, back));
    // A failed load must leave no surface behind, so a caller can't draw a partly read raster.
    EXPECT_FALSE(back.surface);
    ASSERT_TRUE(disk.Store(key, raster, error)) << error;
    ASSERT_TRUE(disk.Load(key, kW, kH, back)) << "stored again, it reads";
    EXPECT_EQ(PixelsOf(back.surface.get()), PixelsOf(raster.surface.get()));
  }
  // The right file asked for at another size is no answer either.
  CachedRaster back;
  // The last round of the loop left a good file at this key, so the miss comes from the requested
  // height alone.
  EXPECT_FALSE(disk.Load(key, kW, kH + 1, back));
}

TEST_F(RasterDiskCacheTest, AFolderThatCannotBeWrittenHoldsNothing) {
  fs::create_directories(dir_);
  WriteFile(dir_ / "file", "not a folder");
  // Two ways to fail: a folder that would have to lie beneath a plain file, and a plain file
  // standing where the folder should be.
  for (const std::string& where : {(dir_ / "file" / "rasters").string(), (dir_ / "file").string()}) {
    SCOPED_TRACE(where);
    const RasterDiskCache disk(where, "1.0.0");
    std::string error;
    EXPECT_FALSE(disk.Store(disk.Key(kHalves, 8, 8), Raster(8, 8), error));
    EXPECT_FALSE(error.empty());
    CachedRaster back;
    EXPECT_FALSE(disk.Load(disk.Key(kHalves, 8, 8), 8, 8, back));
    // Trimming a folder that can't be listed must neither throw nor touch the file, which is read
    // again after the loop.
    disk.Trim();
  }
  EXPECT_EQ(ReadFile(dir_ / "file"), "not a folder");
  const RasterDiskCache none("", "1.0.0");
  EXPECT_FALSE(none.enabled());
  std::string error;
  EXPECT_FALSE(none.Store(none.Key(kHalves, 8, 8), Raster(8, 8), error));
}

TEST_F(RasterDiskCacheTest, TrimRemovesTheOldestRastersPastTheLimit) {
  // One file is 56 + 1024 = 1080 bytes, so the limit of two files is 2160 and the four stored
  // below come to 4320.
  const size_t file = 56 + 16 * 16 * 4;
  const RasterDiskCache disk(Dir(), "1.0.0", 2 * file);
  const auto now = fs::file_time_type::clock::now();
  std::vector<fs::path> paths;
  for (int i = 0; i < 4; ++i) {
    // Trailing spaces, from none to three, change the art's text and so give four keys; the stored
    // pixels are the same each time.
    const uint64_t key = disk.Key(kHalves + std::string(static_cast<size_t>(i), ' '), 16, 16);
    std::string error;
    ASSERT_TRUE(disk.Store(key, Raster(16, 16), error)) << error;
    paths.push_back(disk.PathOf(key));
    // Ages are set by hand to 10, 9, 8 and 7 minutes, because files stored in quick succession
    // could share a timestamp.
    fs::last_write_time(paths.back(), now - std::chrono::minutes(10 - i));  // the first is the oldest
  }
  // As large as all four rasters together: if it counted towards the limit, the two newest would
  // have to go as well.
  WriteFile(fs::path(Dir()) / "notes.txt", std::string(4 * file, 'n'));  // not the cache's
  disk.Trim();
  EXPECT_FALSE(fs::exists(paths[0]));
  EXPECT_FALSE(fs::exists(paths[1]));
  EXPECT_TRUE(fs::exists(paths[2]));
  EXPECT_TRUE(fs::exists(paths[3]));
  EXPECT_TRUE(fs::exists(fs::path(Dir()) / "notes.txt"));
  // The two files left take exactly 2160 bytes, so being at the limit isn't being past it.
  disk.Trim();
  EXPECT_TRUE(fs::exists(paths[2])) << "under the limit nothing goes";
}

TEST_F(RasterDiskCacheTest, TheFolderFollowsTheUsersCacheHome) {
  // An absolute XDG_CACHE_HOME wins over HOME, and a relative one is passed over. With neither
  // giving an absolute path, the result is an empty string.
  const struct {
    const char* xdg;
    const char* home;
    std::string want;
  } cases[] = {
      {"/xdg/cache", "/home/u", "/xdg/cache/facet/rasters"},
      {"relative/cache", "/home/u", "/home/u/.cache/facet/rasters"},
      {"", "/home/u", "/home/u/.cache/facet/rasters"},
      {nullptr, "relative", ""},
      {nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    sdltest::ScopedEnv xdg("XDG_CACHE_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(DefaultRasterCacheDir(), c.want);
  }
}

// Stores and loads of one key side by side: a reader sees a whole raster or
// none, never one being written.
TEST_F(RasterDiskCacheTest, ReadersNeverSeeAHalfWrittenFile) {
  const RasterDiskCache disk(Dir(), "1.0.0");
  const CachedRaster raster = Raster(64, 64);
  ASSERT_TRUE(raster.surface) << SDL_GetError();
  const std::vector<uint32_t> want = PixelsOf(raster.surface.get());
  const uint64_t key = disk.Key(kHalves, 64, 64);
  std::string error;
  // Stored before the threads start, so a reader has a file to find from its first load and a miss
  // can't be put down to an early start.
  ASSERT_TRUE(disk.Store(key, raster, error)) << error;
  // The writing counter holds the number of writers still at work and tells the readers when to
  // stop.
  std::atomic<int> loaded{0}, missed{0}, wrong{0}, failedStores{0}, writing{3};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      // Each writer has its own error string, since Store writes to it and sharing one would be a
      // data race.
      std::string e;
      for (int i = 0; i < 40; ++i)
        if (!disk.Store(key, raster, e)) ++failedStores;
      // Comes after the writer's last store, so the readers keep loading for as long as a file can
      // still be replaced.
      --writing;
    });
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      while (writing > 0) {
        CachedRaster back;
        if (!disk.Load(key, 64, 64, back)) {
          ++missed;
          continue;
        }
        ++loaded;
        if (PixelsOf(back.surface.get()) != want) ++wrong;
      }
    });
  // Joining comes before the checks: the counters are final only then, and the threads use this
  // test's locals by reference.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failedStores, 0);
  EXPECT_EQ(missed, 0) << "a rename replaces the file whole: there is always one";
  EXPECT_EQ(wrong, 0);
  CachedRaster back;
  EXPECT_TRUE(disk.Load(key, 64, 64, back));
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir()), fs::directory_iterator()), 1) << "no temporary file left";
}

// The picture cache with a disk folder: a look ahead stores what it made once
// the frame is shown, the next run's look ahead reads it, and the pictures are
// the ones rasterising gives, whatever the folder holds.
class PictureCacheDiskTest : public RasterDiskCacheTest {
 protected:
  void SetUp() override {
    // The base must run first, as it names the folder and silences the log; this override would
    // otherwise replace it.
    RasterDiskCacheTest::SetUp();
    ASSERT_NE(target_.renderer, nullptr) << SDL_GetError();
  }
  PictureCache::Options Options(size_t threads, std::string dir) const {
    PictureCache::Options o;
    o.assetsDir = assets_.dir();
    o.lookAheadThreads = threads;
    o.rasterCacheDir = std::move(dir);
    o.rasterCacheBuild = "1.0.0";
    return o;
  }
  // The three lists run in the order of kWants, so an index there is the same picture in each of
  // them.
  struct Seen {
    std::vector<std::vector<uint32_t>> pixels;
    std::vector<PixelBox> inked;
    std::vector<bool> opaque;
    int diskHits = 0;
  };
  // One start: a look ahead of the frame's pictures, the frame takes them,
  // then (shown) the rasters it made are stored.
  Seen Run(size_t threads, const std::string& dir) {
    // A new cache for each call, so no raster is left in memory from an earlier run and a hit can
    // come only from the folder.
    PictureCache cache(Options(threads, dir), log_);
    cache.Attach(target_.renderer, true);
    cache.BeginLookAhead();
    // While the look ahead is collecting, Picture only notes the request and returns null, so the
    // result is ignored.
    for (const Want& w : kWants) cache.Picture(w.name, w.w, w.h, w.greyed);
    cache.StartLookAhead();
    Seen seen;
    for (const Want& w : kWants) {
      const TextureImage* img = cache.Picture(w.name, w.w, w.h, w.greyed);
      // An empty result stands for failure; it shows up as a mismatch when the pixels are
      // compared.
      if (!img) return {};
      // Copied out because the texture belongs to the cache, which ends with this function.
      seen.pixels.push_back(sdltest::TexturePixels(*img));
      seen.inked.push_back(img->inked);
      seen.opaque.push_back(img->opaque);
    }
    cache.FinishLookAhead();
    // Called after the look ahead has finished and the pictures are taken; this is what fills the
    // folder for the next run.
    cache.StoreRasters();
    seen.diskHits = cache.diskHits();
    return seen;
  }
  struct Want {
    const char* name;
    float w, h;
    bool greyed;
  };
  // The two entries for halves differ in size as well as in look, so they need separate files and
  // four are expected on disk.
  static constexpr Want kWants[] = {
      {"halves", 64, 64, false}, {"bands", 48, 32, false}, {"square", 20, 20, false}, {"halves", 30, 30, true}};

  sdltest::TempAssets assets_;
  sdltest::SoftwareTarget target_;
};

TEST_F(PictureCacheDiskTest, AWarmStartDrawsWhatRasterisingDraws) {
  const Seen plain = Run(8, "");
  // Guards the reference itself: a failed run returns empty lists, and comparing two of those
  // would prove nothing.
  ASSERT_EQ(plain.pixels.size(), std::size(kWants));
  EXPECT_EQ(plain.diskHits, 0);
  EXPECT_TRUE(plain.opaque[2]) << "the square";
  for (const size_t threads : {size_t{8}, size_t{0}}) {
    SCOPED_TRACE(threads);
    // A folder for each thread count, or the run without threads would start warm from the files
    // of the one before.
    const std::string dir = Dir() + std::to_string(threads);
    const Seen cold = Run(threads, dir);
    EXPECT_EQ(cold.diskHits, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
    const Seen warm = Run(threads, dir);
    EXPECT_EQ(warm.diskHits, 4);
    for (const Seen* s : {&cold, &warm}) {
      EXPECT_EQ(s->pixels, plain.pixels) << "the greyed one greyed once, from the plain raster";
      EXPECT_EQ(s->inked, plain.inked);
      EXPECT_EQ(s->opaque, plain.opaque);
    }

    // One file cut, one altered: those two are made again, and stored again.
    std::vector<fs::path> files;
    // The listing order is unspecified, so any two pictures may be the damaged ones; the checks
    // below hold for whichever they are.
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 4u);
    fs::resize_file(files[0], fs::file_size(files[0]) / 2);
    std::string bytes = ReadFile(files[1]);
    // Falls in the last pixel but one and keeps the length, so it takes a check of the contents to
    // find it, while the cut file is already the wrong size.
    bytes[bytes.size() - 5] = static_cast<char>(bytes[bytes.size() - 5] ^ 0x40);
    WriteFile(files[1], bytes);
    const Seen mended = Run(threads, dir);
    // Four files less the two damaged ones.
    EXPECT_EQ(mended.diskHits, 2);
    EXPECT_EQ(mended.pixels, plain.pixels);
    // All four hit again, which shows the mended run wrote its two remade rasters back.
    EXPECT_EQ(Run(threads, dir).diskHits, 4);
  }
  // Damaged files are replaced without a word in the log.
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(PictureCacheDiskTest, AFolderThatCannotBeWrittenIsToldOnceAndChangesNothing) {
  const Seen plain = Run(8, "");
  fs::create_directories(dir_);
  // A plain file where a parent folder is needed, so the cache can't create its own folder beneath
  // it.
  WriteFile(dir_ / "file", "");
  {
    // The inner block ends the cache before the log is counted, so anything it logs on the way out
    // is included.
    PictureCache cache(Options(8, (dir_ / "file" / "rasters").string()), log_);
    cache.Attach(target_.renderer, true);
    // Three rounds through one cache, each with new rasters to store, so the store fails
    // repeatedly while the log may gain just one line. Two sizes are asked for because a single
    // picture starts no look ahead.
    for (const char* picture : {"halves", "bands", "square"}) {
      cache.BeginLookAhead();
      cache.Picture(picture, 64, 64);
      cache.Picture(picture, 32, 32);
      cache.StartLookAhead();
      ASSERT_NE(cache.Picture(picture, 64, 64), nullptr);
      ASSERT_NE(cache.Picture(picture, 32, 32), nullptr);
      cache.FinishLookAhead();
      cache.StoreRasters();
    }
    // Index 0 of the reference is halves at 64 by 64, the first entry of kWants.
    EXPECT_EQ(sdltest::TexturePixels(*cache.Picture("halves", 64, 64)), plain.pixels[0]);
  }
  ASSERT_EQ(log_.lines().size(), 1u);
  EXPECT_NE(log_.lines()[0].find("not kept on disk"), std::string::npos) << log_.lines()[0];
}

}  // namespace
