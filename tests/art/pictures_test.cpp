// Renders the game's pictures through SDL2_image's SVG loader (the same path the game
// takes) and checks the properties players and the engine rely on.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifndef FACET_SOURCE_DIR
// Used when the build does not define the directory: assets are then looked up relative to the
// working directory.
#define FACET_SOURCE_DIR "."
#endif

namespace {

// One expected picture. The name is both the file's base name under art and the suffix of its test
// names, so within a table it must be unique and keep to letters, digits and underscores, as gtest
// requires.
struct Picture {
  std::string_view name;
  int width;  // viewBox size in SVG user units
  int height;
};

// Test names and failure messages show the picture, not its bytes.
void PrintTo(const Picture& p, std::ostream* os) { *os << p.name << " (" << p.width << "x" << p.height << ")"; }

// Each row runs through the three EveryPicture tests. The sizes must equal the viewBox in the file
// exactly, so a picture whose viewBox changes needs its row changed too.
constexpr Picture kPictures[] = {
    {"jewel_0", 100, 100}, {"jewel_1", 100, 100}, {"jewel_2", 100, 100},
    {"jewel_3", 100, 100}, {"jewel_4", 100, 100}, {"jewel_5", 100, 100},
    {"jewel_6", 100, 100}, {"jewel_magic", 100, 100}, {"star", 100, 100},
    {"cell_1", 100, 100}, {"cell_2", 100, 100}, {"cell_3", 100, 100},
    {"cell_4", 100, 100}, {"cell_lock", 100, 100}, {"cell_ice", 100, 100},
    {"border_bottom", 100, 14}, {"border_top", 100, 14},
    {"border_left", 14, 100}, {"border_right", 14, 100},
    {"corner_out_tl", 14, 14}, {"corner_out_tr", 14, 14},
    {"corner_out_bl", 14, 14}, {"corner_out_br", 14, 14},
    {"corner_in_4", 14, 14}, {"corner_in_5", 14, 14},
    {"corner_in_6", 14, 14}, {"corner_in_7", 14, 14},
    {"bg_0", 800, 1868}, {"bg_1", 800, 1868}, {"bg_2", 800, 1868}, {"bg_3", 800, 1868},
    {"selector", 110, 110},
    {"fx_crash", 140, 140}, {"fx_boom", 300, 300}, {"fx_enchant", 100, 100},
    {"fx_rowmark", 100, 100}, {"fx_arrow", 700, 60}, {"fx_clock", 40, 40},
    {"fx_starwin", 200, 200}, {"fx_icecrash", 120, 120}, {"fx_lockcrash", 120, 120},
    {"fx_beam", 300, 40}, {"fx_blur", 200, 200}, {"fx_projectile", 60, 60},
    {"fx_starfly", 80, 80}, {"fx_redglass", 800, 1000},
    {"ui_panel", 400, 420}, {"ui_button", 200, 64}, {"ui_button_gold", 200, 64}, {"ui_button_round", 64, 64},
    {"icon_pause", 64, 64}, {"icon_play", 64, 64}, {"icon_restart", 64, 64},
    {"icon_home", 64, 64}, {"icon_next", 64, 64}, {"icon_music_on", 64, 64},
    {"icon_music_off", 64, 64}, {"icon_sound_on", 64, 64}, {"icon_sound_off", 64, 64},
    {"icon_time", 64, 64}, {"star_gold", 80, 80}, {"star_empty", 80, 80},
    {"bar_frame", 300, 28}, {"bar_fill_time", 300, 28}, {"bar_fill_energy", 300, 28},
    {"ui_nomove", 360, 120}, {"ui_header", 480, 110},
    {"icon_cell", 64, 64}, {"icon_energy", 64, 64}, {"fx_goal", 110, 110},
};

// The level map's pictures.
constexpr Picture kMapPictures[] = {
    {"map_tile_0", 1000, 1400}, {"map_tile_1", 1000, 1400}, {"map_tile_2", 1000, 1400},
    {"map_button_locked", 140, 140}, {"map_button_open", 140, 140}, {"map_button_won", 140, 140},
    {"map_marker", 100, 130}, {"bar_fill_load", 300, 28}, {"map_popup", 400, 460},
    {"map_button_play", 200, 72}, {"map_button_close", 64, 64}, {"map_rate_panel", 400, 460},
    {"map_stone", 10, 10},
    // The second world's scenery.
    {"map2_tile_0", 1000, 1400}, {"map2_tile_1", 1000, 1400}, {"map2_tile_2", 1000, 1400},
    {"map2_stone", 10, 10}, {"map2_spark", 40, 40},
};

// The menus' pictures: start-up, privacy choices and home.
constexpr Picture kMenuPictures[] = {
    {"home_emblem", 200, 200}, {"ui_toggle_on", 96, 48}, {"ui_toggle_off", 96, 48}, {"ui_row", 400, 80},
    {"icon_privacy", 64, 64}, {"icon_rate", 64, 64}, {"icon_exit", 64, 64},
};

// The coloured jewels that get compared with one another. jewel_magic is not among them: it has to
// be darker than these, and has its own test.
constexpr std::array<std::string_view, 7> kJewels = {
    "jewel_0", "jewel_1", "jewel_2", "jewel_3", "jewel_4", "jewel_5", "jewel_6"};

// The colour is not premultiplied: composite weights it by alpha itself.
struct Rgba {
  std::uint8_t r, g, b, a;
};

// Greyscale value of a colour as a plain desaturation would give it (Rec. 601), 0..1.
double luma(Rgba p) { return (0.299 * p.r + 0.587 * p.g + 0.114 * p.b) / 255.0; }

// A rendered picture copied out of SDL, stored row by row from the top left. at() does no bounds
// check, so callers must keep x and y inside width() and height().
class Image {
 public:
  Image(int width, int height, std::vector<Rgba> pixels)
      : width_(width), height_(height), pixels_(std::move(pixels)) {}
  int width() const { return width_; }
  int height() const { return height_; }
  Rgba at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  int alpha(int x, int y) const { return at(x, y).a; }

 private:
  int width_;
  int height_;
  std::vector<Rgba> pixels_;
};

// FACET_ASSETS takes precedence over the compiled-in directory; a variable that is set but empty
// counts as unset.
std::string assetsDir() {
  if (const char* env = std::getenv("FACET_ASSETS"); env != nullptr && *env != '\0') {
    return env;
  }
  return FACET_SOURCE_DIR "/assets";
}

// Reads the bytes unchanged. An empty optional means the file could not be opened; whether the
// text is valid SVG is left for the loader to find out.
std::optional<std::string> readSvg(std::string_view name) {
  std::ifstream in(assetsDir() + "/art/" + std::string(name) + ".svg", std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Renders to fit inside maxWidth x maxHeight, keeping the aspect, as the game does.
std::optional<Image> render(std::string_view name, int maxWidth, int maxHeight) {
  const std::optional<std::string> svg = readSvg(name);
  if (!svg) {
    return std::nullopt;
  }
  // SDL_RWFromConstMem does not copy the text, so svg has to outlive the loading below.
  SDL_RWops* rw = SDL_RWFromConstMem(svg->data(), static_cast<int>(svg->size()));
  SDL_Surface* raw = IMG_LoadSizedSVG_RW(rw, maxWidth, maxHeight);
  // The sized SVG loader does not close its stream, so it is closed here before the result is
  // looked at, on success and failure alike.
  SDL_RWclose(rw);
  if (raw == nullptr) {
    return std::nullopt;
  }
  // RGBA32 means the bytes r, g, b, a in that order in memory on any byte order, which the copy
  // below relies on when it reads row[4 * x] to row[4 * x + 3].
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (rgba == nullptr) {
    return std::nullopt;
  }
  std::vector<Rgba> pixels(static_cast<std::size_t>(rgba->w) * rgba->h);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    // pitch is the length of a row in bytes and may be more than 4 * w, so each row start is
    // computed from it instead of running on from the previous row.
    const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x) {
      pixels[static_cast<std::size_t>(y) * rgba->w + x] =
          Rgba{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
    }
  }
  SDL_UnlockSurface(rgba);
  Image image(rgba->w, rgba->h, std::move(pixels));
  SDL_FreeSurface(rgba);
  return image;
}

// For tests that need an image to go on. A picture that does not load records a failure and comes
// back as one transparent pixel, so loops bounded by width() and height() still run and the test
// ends as failed.
Image mustRender(std::string_view name, int maxWidth, int maxHeight) {
  std::optional<Image> image = render(name, maxWidth, maxHeight);
  if (!image) {
    ADD_FAILURE() << name << " does not load: " << IMG_GetError();
    return Image(1, 1, {Rgba{0, 0, 0, 0}});
  }
  return *image;
}

constexpr int kSolid = 128;  // alpha from which a pixel counts as part of the shape

// Mean and spread of luma values, both on the 0..1 scale of luma.
struct Stats {
  double mean = 0;
  double deviation = 0;
};

// Takes two passes, since the deviation needs the finished mean. It divides by n, not n - 1: the
// values 0.2 and 0.6 give mean 0.4 and deviation 0.2. An empty list returns zeros instead of
// dividing by zero.
Stats lumaStats(const std::vector<double>& values) {
  Stats s;
  if (values.empty()) {
    return s;
  }
  for (double v : values) s.mean += v;
  s.mean /= static_cast<double>(values.size());
  for (double v : values) s.deviation += (v - s.mean) * (v - s.mean);
  s.deviation = std::sqrt(s.deviation / static_cast<double>(values.size()));
  return s;
}

// Alpha serves only as a threshold here: a pixel at alpha 128 adds its full colour, just as an
// opaque one does, and soft edges below that add nothing.
std::vector<double> solidLumas(const Image& image) {
  std::vector<double> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.alpha(x, y) >= kSolid) out.push_back(luma(image.at(x, y)));
  return out;
}

// The flags run row by row and carry no width, so two masks can be compared only if their images
// were rendered to the same size.
std::vector<bool> mask(const Image& image) {
  std::vector<bool> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) out.push_back(image.alpha(x, y) >= kSolid);
  return out;
}

// Share of pixels covered by exactly one of the two shapes, relative to their union.
double silhouetteDifference(const std::vector<bool>& a, const std::vector<bool>& b) {
  int differ = 0;
  int either = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    differ += a[i] != b[i];
    either += a[i] || b[i];
  }
  // Two shapes of 100 pixels that share 90 differ in 20 of 110, about 0.18; identical shapes give
  // 0 and separate ones 1. Two empty masks also give 0, so they count as alike and fail the tests
  // that ask for a difference.
  return either == 0 ? 0.0 : static_cast<double>(differ) / either;
}

// Average opacity, 0..1, over a box whose x1 and y1 are excluded. The box must lie inside the
// image and must not be empty, as its area is the divisor.
double meanAlpha(const Image& image, int x0, int y0, int x1, int y1) {
  double sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += image.alpha(x, y);
  return sum / (255.0 * (x1 - x0) * (y1 - y0));
}

// ---------------------------------------------------------------------------------------
// Every picture

class EveryPicture : public ::testing::TestWithParam<Picture> {};

TEST_P(EveryPicture, DeclaresTheSizeTheEngineAssumes) {
  const Picture pic = GetParam();
  const std::optional<std::string> svg = readSvg(pic.name);
  ASSERT_TRUE(svg) << pic.name << ".svg is missing from " << assetsDir() << "/art";
  const std::size_t at = svg->find("viewBox=\"");
  ASSERT_NE(at, std::string::npos) << pic.name << " has no viewBox";
  // viewBox=" is 9 characters long, so begin is the first character after the opening quote. A box
  // of "0 0 100 14" then reads as x 0, y 0, w 100, h 14.
  const std::size_t begin = at + 9;
  const std::string box = svg->substr(begin, svg->find('"', begin) - begin);
  // The numbers must be separated by spaces. A comma ends the reading early, and h is then left at
  // -1 or set to 0, neither of which is the height of a listed picture.
  std::istringstream in(box);
  double x = -1, y = -1, w = -1, h = -1;
  in >> x >> y >> w >> h;
  EXPECT_EQ(x, 0) << box;
  EXPECT_EQ(y, 0) << box;
  EXPECT_EQ(w, pic.width) << box;
  EXPECT_EQ(h, pic.height) << box;
  // Only the root tag is cut out, so sizes on inner shapes do not count. The space at the start of
  // the two searches keeps stroke-width= from matching.
  const std::size_t open = svg->find("<svg");
  const std::string root = svg->substr(open, svg->find('>', open) - open);
  EXPECT_EQ(root.find(" width="), std::string::npos) << "the viewBox alone sets the size";
  EXPECT_EQ(root.find(" height="), std::string::npos) << "the viewBox alone sets the size";
  EXPECT_LT(svg->size(), 20u * 1024u) << pic.name << " should stay small";
}

TEST_P(EveryPicture, RendersVisiblyAtPhoneSizes) {
  const Picture pic = GetParam();
  for (int px : {64, 144}) {
    std::optional<Image> image = render(pic.name, px, px);
    ASSERT_TRUE(image) << pic.name << " at " << px << " px: " << IMG_GetError();
    // The smaller ratio wins, as the picture must fit both ways. A 100 x 14 border at 64 px has
    // ratios 0.64 and 4.57, so 64 x 8.96 is expected; the tolerance of one pixel takes up the
    // rounding.
    const double scale = std::min(static_cast<double>(px) / pic.width,
                                  static_cast<double>(px) / pic.height);
    EXPECT_NEAR(image->width(), pic.width * scale, 1.0) << pic.name << " at " << px << " px";
    EXPECT_NEAR(image->height(), pic.height * scale, 1.0) << pic.name << " at " << px << " px";
    int visible = 0;
    for (int y = 0; y < image->height(); ++y)
      for (int x = 0; x < image->width(); ++x) visible += image->alpha(x, y) > 0;
    // Roughly one pixel in fifty must have some alpha. The division is in whole numbers: a 64 x 9
    // render has 576 pixels and needs more than 11 visible ones.
    EXPECT_GT(visible, image->width() * image->height() / 50)
        << pic.name << " at " << px << " px is (nearly) empty";
  }
}

// nanosvg silently draws these wrong or not at all, so they must not appear.
TEST_P(EveryPicture, UsesOnlyWhatTheSvgLoaderDraws) {
  const Picture pic = GetParam();
  const std::optional<std::string> svg = readSvg(pic.name);
  ASSERT_TRUE(svg);
  // A plain search through the whole text, so a mention inside an XML comment fails the test as
  // well.
  for (std::string_view bad : {"<text", "<use", "clipPath", "<filter", "filter=", "rgba(", "hsl(",
                               "<image", "<mask"}) {
    EXPECT_EQ(svg->find(bad), std::string::npos) << pic.name << " uses " << bad;
  }
  // fill-opacity does not apply to a gradient fill (opacity or stop-opacity do).
  for (std::size_t at = svg->find('<'); at != std::string::npos; at = svg->find('<', at + 1)) {
    // A tag is taken as the text from < up to the next >, and the two attributes clash only when
    // both stand in the same tag.
    const std::string tag = svg->substr(at, svg->find('>', at) - at);
    EXPECT_FALSE(tag.find("fill=\"url(") != std::string::npos &&
                 tag.find("fill-opacity=") != std::string::npos)
        << pic.name << ": " << tag;
    EXPECT_FALSE(tag.find("stroke=\"url(") != std::string::npos &&
                 tag.find("stroke-opacity=") != std::string::npos)
        << pic.name << ": " << tag;
  }
  // Gradients in bounding-box units need percentages; plain fractions render wrong.
  for (std::string_view kind : {"<linearGradient", "<radialGradient"}) {
    for (std::size_t at = svg->find(kind); at != std::string::npos; at = svg->find(kind, at + 1)) {
      const std::string tag = svg->substr(at, svg->find('>', at) - at);
      // Coordinates in user space are plain numbers by design, so these gradients are exempt. A
      // gradient without the attribute uses bounding-box units, the SVG default, and is checked.
      if (tag.find("gradientUnits=\"userSpaceOnUse\"") != std::string::npos) continue;
      for (std::string_view attr : {" x1=\"", " y1=\"", " x2=\"", " y2=\"", " cx=\"", " cy=\"",
                                    " r=\"", " fx=\"", " fy=\""}) {
        // The space at the start of each name makes it match a whole attribute: " r=" does not
        // match inside another name that ends in r. An attribute that is left out is fine.
        const std::size_t a = tag.find(attr);
        if (a == std::string::npos) continue;
        // end is the closing quote, so the character before it is the last of the value: cx="50%"
        // passes and cx="0.5" fails, and so does a bare 0.
        const std::size_t end = tag.find('"', a + attr.size());
        EXPECT_EQ(tag[end - 1], '%') << pic.name << ": " << tag;
      }
    }
  }
}

// One instantiation per table, each needing its own prefix. The generator puts the picture's name
// in place of an index, as in Art/EveryPicture.RendersVisiblyAtPhoneSizes/jewel_0, so a test
// filter can pick out one picture.
INSTANTIATE_TEST_SUITE_P(Art, EveryPicture, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& param) {
                           return std::string(param.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(MapArt, EveryPicture, ::testing::ValuesIn(kMapPictures),
                         [](const ::testing::TestParamInfo<Picture>& param) {
                           return std::string(param.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(MenuArt, EveryPicture, ::testing::ValuesIn(kMenuPictures),
                         [](const ::testing::TestParamInfo<Picture>& param) {
                           return std::string(param.param.name);
                         });

// ---------------------------------------------------------------------------------------
// Jewels

// CIE L* (D65) of an sRGB colour, 0..100: the lightness a greyscale copy keeps.
double lightness(double r, double g, double b) {
  // Channels come in as 0..1 with the sRGB curve applied. The curve is undone first because
  // luminance is a weighted sum of linear light; luma above skips this step, so the two scales are
  // not interchangeable.
  auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const double y = 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  // The cube root holds above about 0.0089 and a straight line below it. Luminance 1 gives 116 -
  // 16 = 100, and 0 gives 0.
  return y > 216.0 / 24389.0 ? 116.0 * std::cbrt(y) - 16.0 : y * 24389.0 / 27.0;
}

// `over` composited onto an opaque square picture of `side` pixels, in 0..1
// per channel (the loader may round a size up by a pixel: that is cut off).
std::vector<std::array<double, 3>> composite(const std::vector<std::array<double, 3>>& under, int side,
                                             const Image& over) {
  std::vector<std::array<double, 3>> out = under;
  // The smaller size bounds the loops, so a larger picture is cut off, and where a smaller one
  // ends the colours underneath stay as they were. `under` must hold side * side entries.
  for (int y = 0; y < std::min(side, over.height()); ++y)
    for (int x = 0; x < std::min(side, over.width()); ++x) {
      const Rgba p = over.at(x, y);
      const double a = p.a / 255.0;
      auto& o = out[static_cast<std::size_t>(y) * side + x];
      // Each channel is a blend by alpha: 0.2 underneath with white at alpha 51 on top gives 0.2 *
      // 0.8 + 0.2 = 0.36.
      o = {o[0] * (1 - a) + a * p.r / 255.0, o[1] * (1 - a) + a * p.g / 255.0, o[2] * (1 - a) + a * p.b / 255.0};
    }
  return out;
}

// Each jewel as the board shows it (60 px, on a plain cell over a play
// background): the mean L* of the pixels the jewel covers. A player playing
// from a greyscale screen, or with colours they cannot tell apart, needs a
// clear step of lightness between any two colours.
// A plain cell of `side` pixels over the middle of a play background (where
// the board stands, taken as one colour).
std::vector<std::array<double, 3>> plainCell(std::string_view background, int side) {
  const Image cell = mustRender("cell_1", side, side);
  // A small render is enough here, since only the average colour of its middle is used.
  const Image bg = mustRender(background, 48, 80);
  std::array<double, 3> behind{};
  int n = 0;
  // Covers the middle half of the height and the middle two thirds of the width. In a render of 34
  // x 80 that is rows 20 to 59 and columns 5 to 27. n goes up in the column loop, so it counts
  // pixels and not channels.
  for (int y = bg.height() / 4; y < bg.height() * 3 / 4; ++y)
    for (int x = bg.width() / 6; x < bg.width() * 5 / 6; ++x, ++n)
      for (int c = 0; c < 3; ++c) behind[c] += (c == 0 ? bg.at(x, y).r : c == 1 ? bg.at(x, y).g : bg.at(x, y).b) / 255.0;
  for (double& c : behind) c /= n;
  return composite(std::vector<std::array<double, 3>>(static_cast<std::size_t>(side) * side, behind), side, cell);
}

TEST(Jewels, ColoursDifferInLightnessOnTheBoard) {
  constexpr int kSide = 60;
  // In L* units. Seven means that are pairwise 8 apart span at least 6 * 8 = 48 of the 100 units,
  // so a change to one jewel's shade can force others to move as well.
  constexpr double kMinStep = 8;
  for (const char* background : {"bg_0", "bg_1", "bg_2", "bg_3"}) {
    SCOPED_TRACE(background);
    // The board does not depend on the jewel, so it is built once per background.
    const auto board = plainCell(background, kSide);
    std::array<double, kJewels.size()> mean{};
    for (std::size_t i = 0; i < kJewels.size(); ++i) {
      const Image jewel = mustRender(kJewels[i], kSide, kSide);
      // The loop below reads alpha over the full 60 x 60 grid. A smaller image, such as the single
      // pixel of a failed load, would be read out of range, so the test stops here.
      ASSERT_GE(std::min(jewel.width(), jewel.height()), kSide) << kJewels[i];
      const auto shown = composite(board, kSide, jewel);
      double sum = 0;
      int count = 0;
      // p runs through the grid row by row: p = 125 is column 5 of row 2. The same index serves
      // the composited colours in shown.
      for (int p = 0; p < kSide * kSide; ++p)
        if (jewel.alpha(p % kSide, p / kSide) >= kSolid) {  // the jewel's own pixels
          sum += lightness(shown[p][0], shown[p][1], shown[p][2]);
          ++count;
        }
      // More than 900 of the 3600 pixels must belong to the jewel. This also keeps the division
      // below away from zero.
      ASSERT_GT(count, kSide * kSide / 4) << kJewels[i];
      mean[i] = sum / count;
    }
    std::string all;
    for (std::size_t i = 0; i < kJewels.size(); ++i) all += std::string(kJewels[i]) + " " + std::to_string(mean[i]) + "  ";
    // Stores the measured means in gtest's report even when the test passes, so the remaining
    // margin can be looked up before a jewel is redrawn.
    RecordProperty(background, all);
    for (std::size_t i = 0; i < kJewels.size(); ++i)
      for (std::size_t j = i + 1; j < kJewels.size(); ++j)
        EXPECT_GE(std::abs(mean[i] - mean[j]), kMinStep)
            << kJewels[i] << " (L* " << mean[i] << ") and " << kJewels[j] << " (L* " << mean[j]
            << ") look alike in greyscale";
  }
}

TEST(Jewels, SilhouettesDifferAt40px) {
  std::vector<std::vector<bool>> masks;
  for (std::string_view name : kJewels) masks.push_back(mask(mustRender(name, 40, 40)));
  // The star is added last, so index 7, one past the jewels, stands for it when the names are
  // picked below.
  masks.push_back(mask(mustRender("star", 40, 40)));
  for (std::size_t i = 0; i < masks.size(); ++i)
    for (std::size_t j = i + 1; j < masks.size(); ++j) {
      const std::string_view a = i < kJewels.size() ? kJewels[i] : "star";
      const std::string_view b = j < kJewels.size() ? kJewels[j] : "star";
      EXPECT_GT(silhouetteDifference(masks[i], masks[j]), 0.12)
          << a << " and " << b << " have nearly the same outline";
    }
}

TEST(Jewels, AreCentredAndAboutEightyFourUnitsAcross) {
  std::vector<std::string_view> names(kJewels.begin(), kJewels.end());
  names.push_back("jewel_magic");
  for (std::string_view name : names) {
    // At 100 px one pixel equals one SVG unit, so the limits below can be read as units of the
    // drawing.
    const Image image = mustRender(name, 100, 100);
    // The box starts inside out, so the first solid pixel sets all four sides. If right is still
    // -1 afterwards, no solid pixel was found.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.alpha(x, y) >= kSolid) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0) << name;
    // The + 1 is there because column x covers the span from x to x + 1. A jewel from column 8 to
    // 91 has its centre at 100 / 2 = 50 and is 84 wide.
    EXPECT_NEAR((left + right + 1) / 2.0, 50, 4) << name;
    EXPECT_NEAR((top + bottom + 1) / 2.0, 50, 4) << name;
    // Only the longer side has to be within 78 to 96, so a jewel may be narrower the other way.
    const int across = std::max(right - left + 1, bottom - top + 1);
    EXPECT_GE(across, 78) << name;
    EXPECT_LE(across, 96) << name;
  }
}

TEST(Jewels, MagicJewelIsADarkRainbowOrb) {
  const Image magic = mustRender("jewel_magic", 64, 64);
  const double magicLuma = lumaStats(solidLumas(magic)).mean;
  for (std::string_view name : kJewels) {
    // The magic jewel must be darker on average than each coloured jewel taken singly, not just
    // darker than their common mean.
    EXPECT_LT(magicLuma, lumaStats(solidLumas(mustRender(name, 64, 64))).mean) << name;
  }
  // Saturated pixels must cover most of the hue circle.
  std::array<int, 6> hues{};
  int saturated = 0;
  for (int y = 0; y < magic.height(); ++y)
    for (int x = 0; x < magic.width(); ++x) {
      const Rgba p = magic.at(x, y);
      const int hi = std::max({p.r, p.g, p.b});
      const int lo = std::min({p.r, p.g, p.b});
      // Skips faint, dark and greyish pixels, whose hue says little. What is left has hi of at
      // least 96 and a spread of at least 48, so the divisions by hi - lo below cannot be by zero.
      if (p.a < kSolid || hi < 96 || hi - lo < hi / 2) continue;
      // Hue in sixths of the circle, with red at 0, green at 2 and blue at 4. Reds leaning to blue
      // come out negative and are wrapped by adding 6: (240, 0, 120) gives -0.5 and so 5.5, while
      // (240, 120, 0) gives 0.5.
      double h;
      if (hi == p.r) h = std::fmod(static_cast<double>(p.g - p.b) / (hi - lo) + 6.0, 6.0);
      else if (hi == p.g) h = static_cast<double>(p.b - p.r) / (hi - lo) + 2.0;
      else h = static_cast<double>(p.r - p.g) / (hi - lo) + 4.0;
      ++hues[std::min(5, static_cast<int>(h))];
      ++saturated;
    }
  ASSERT_GT(saturated, 0);
  // A sixth of the circle counts as present when it holds at least 2 % of the saturated pixels;
  // multiplying by 50 keeps this in whole numbers. With 1000 saturated pixels that means 20, so a
  // few stray ones do not count.
  const auto present = std::count_if(hues.begin(), hues.end(),
                                     [&](int n) { return n * 50 >= saturated; });
  EXPECT_GE(present, 5) << "the swirl should show the whole rainbow";
}

// ---------------------------------------------------------------------------------------
// Cells and overlays

TEST(Cells, TileWithoutTransparentMargins) {
  for (std::string_view name : {"cell_1", "cell_2", "cell_3", "cell_4"}) {
    for (int px : {40, 64, 144}) {
      const Image image = mustRender(name, px, px);
      // The edge is measured against four fifths of the alpha at the cell's own centre, so
      // translucent cells can pass too: a centre of 100 asks for 80 along the edges.
      const int w = image.width(), h = image.height();
      // The tile itself, not just a faint outline, must reach every edge.
      const int tile = image.alpha(w / 2, h / 2) * 4 / 5;
      // A transparent centre would make the threshold 0, and then no edge pixel could fall below
      // it.
      ASSERT_GT(tile, 0) << name;
      int thin = 0;
      // The two loops both visit the corner pixels. Counting them twice does no harm, as the only
      // accepted total is 0.
      for (int i = 0; i < w; ++i) {
        thin += (image.alpha(i, 0) < tile) + (image.alpha(i, h - 1) < tile);
      }
      for (int i = 0; i < h; ++i) {
        thin += (image.alpha(0, i) < tile) + (image.alpha(w - 1, i) < tile);
      }
      EXPECT_EQ(thin, 0) << name << " at " << px << " px leaves a margin";
    }
  }
}

TEST(Cells, PlainCellIsTranslucentAndLayersGetRicher) {
  const std::array<const char*, 4> names = {"cell_1", "cell_2", "cell_3", "cell_4"};
  std::array<double, 4> cover{};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Image image = mustRender(names[i], 64, 64);
    cover[i] = meanAlpha(image, 0, 0, image.width(), image.height());
  }
  EXPECT_GT(cover[0], 0.25) << "the plain cell should still read as a tile";
  EXPECT_LT(cover[0], 0.6) << "the plain cell should stay translucent";
  // Every further layer must add more than 0.05 of average opacity, so if cell_1 is just above
  // 0.25, cell_4 ends up above 0.40.
  for (std::size_t i = 1; i < names.size(); ++i) {
    EXPECT_GT(cover[i], cover[i - 1] + 0.05)
        << names[i] << " should be richer than " << names[i - 1];
  }
}

// A player counts the light rims to see how many layers are left.
TEST(Cells, ShowOneRimPerLayerLeft) {
  const struct {
    const char* name;
    int rims;
  } cases[] = {{"cell_1", 0}, {"cell_2", 1}, {"cell_3", 2}, {"cell_4", 3}};
  for (const auto& c : cases) {
    for (int px : {40, 64}) {
      const Image image = mustRender(c.name, px, px);
      // Walk from the left edge to the middle along the middle row; rims are light bands.
      int bands = 0;
      bool inBand = false;
      // Stopping at the middle counts the rims on the left side only; going on would cross them
      // again on the right.
      for (int x = 0; x < image.width() / 2; ++x) {
        const Rgba p = image.at(x, image.height() / 2);
        // Brightness is weighted by alpha, as if the cell lay on black. White at alpha 120 gives
        // about 0.47 and is not a rim.
        const bool light = luma(p) * p.a / 255.0 > 0.5;
        // Adds one only on the step from dark to light, so a rim several pixels wide still counts
        // once.
        bands += light && !inBand;
        inBand = light;
      }
      EXPECT_EQ(bands, c.rims) << c.name << " at " << px << " px";
    }
  }
}

// Lock, ice and power marks sit on a jewel: most of the jewel must still show through.
TEST(Overlays, LeaveMostOfTheJewelVisible) {
  for (std::string_view overlay : {"cell_lock", "cell_ice", "fx_enchant", "fx_rowmark"}) {
    const Image top = mustRender(overlay, 64, 64);
    for (std::string_view name : kJewels) {
      const Image jewel = mustRender(name, 64, 64);
      int covered = 0;
      int seen = 0;
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
          if (jewel.alpha(x, y) >= kSolid) {
            ++covered;
            // An overlay pixel up to alpha 140, about 55 % opaque, counts as letting the jewel
            // through. Of 2000 solid jewel pixels at least 1200 must be like that.
            seen += top.alpha(x, y) <= 140;
          }
      ASSERT_GT(covered, 0) << name;
      EXPECT_GE(static_cast<double>(seen) / covered, 0.6)
          << overlay << " hides too much of " << name;
    }
  }
}

TEST(Overlays, SelectorLeavesTheJewelClear) {
  const Image image = mustRender("selector", 110, 110);
  // The render is 1 px per unit. The middle 60 x 60 square must be almost empty, while a strip 15
  // px wide at the left edge, halfway down, must carry the ring.
  EXPECT_LT(meanAlpha(image, 25, 25, 85, 85), 0.03);
  EXPECT_GT(meanAlpha(image, 0, 50, 15, 60), 0.3) << "the ring itself should glow";
}

// ---------------------------------------------------------------------------------------
// Board frame. Rendered at 2 px per SVG unit so pieces line up pixel for pixel.

constexpr int kPx = 2;
// 14 units is the thickness of the border strips and the side of the corner pieces, so both are 28
// px here.
constexpr int kBand = 14 * kPx;

TEST(Frame, BandsAndInnerCornersAreOpaque) {
  for (std::string_view name : {"border_bottom", "border_top", "border_left", "border_right",
                                "corner_in_4", "corner_in_5", "corner_in_6", "corner_in_7"}) {
    // The box limits the longer side: a 100 x 14 border comes out 200 x 28, while a square 14 x 14
    // corner is blown up to the full 200 x 200.
    const Image image = mustRender(name, 100 * kPx, 100 * kPx);
    int holes = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) holes += image.alpha(x, y) < 250;
    EXPECT_EQ(holes, 0) << name;
  }
}

// Text sits on these plates: nothing behind them may read through.
TEST(Panels, AreOpaqueWhereTextSits) {
  struct Case {
    std::string_view name;
    int w, h, plateTop;  // the plate's top edge, under any ribbon or crown
  };
  for (const Case c : {Case{"ui_panel", 400, 420, 3}, Case{"map_popup", 400, 460, 40},
                       Case{"map_rate_panel", 400, 460, 60}, Case{"ui_header", 480, 110, -24}}) {
    const Image image = mustRender(c.name, c.w, c.h);
    int seeThrough = 0;
    // The checked area stays 32 px inside the plate on every side. For ui_header the plateTop of
    // -24 makes the first row 8, so rows 8 to 77 of its 110 are checked.
    for (int y = c.plateTop + 32; y < c.h - 32; ++y)
      for (int x = 32; x < c.w - 32; ++x) seeThrough += image.alpha(x, y) < 250;
    EXPECT_EQ(seeThrough, 0) << c.name;
  }
}

TEST(Frame, OuterCornersRoundAwayFromTheCell) {
  // The cell's corner point is the picture corner at (cx, cy), in pixels.
  const struct {
    const char* name;
    int cx, cy;
  } cases[] = {{"corner_out_tl", kBand, kBand}, {"corner_out_tr", 0, kBand},
               {"corner_out_bl", kBand, 0}, {"corner_out_br", 0, 0}};
  for (const auto& c : cases) {
    const Image image = mustRender(c.name, kBand, kBand);
    // near is the pixel that touches the cell's corner point and far is the one diagonally
    // opposite. For corner_out_tl cx is 28, so nearX is 27 and farX 0; for corner_out_tr cx is 0
    // and the two swap.
    const int nearX = c.cx == 0 ? 0 : kBand - 1, nearY = c.cy == 0 ? 0 : kBand - 1;
    const int farX = kBand - 1 - nearX, farY = kBand - 1 - nearY;
    EXPECT_EQ(image.alpha(nearX, nearY), 255) << c.name << " must fill the cell's corner";
    EXPECT_EQ(image.alpha(farX, farY), 0) << c.name << " must be rounded off outside";
    // Both edges that meet a straight band are covered all along.
    for (int i = 0; i < kBand; ++i) {
      // The same limit of 200 is used in PiecesJoinWithoutSeams, which skips corner pixels below
      // it. Holding the whole edge to 200 here means that outer corners have no skipped pixels
      // there.
      EXPECT_GE(image.alpha(nearX, i), 200) << c.name << " y=" << i;
      EXPECT_GE(image.alpha(i, nearY), 200) << c.name << " x=" << i;
    }
  }
}

enum class Edge { kLeft, kRight, kTop, kBottom };

// Lines run top to bottom or left to right whichever side is asked for, so pixel i of a right edge
// lies next to pixel i of the left edge it meets.
std::vector<Rgba> edgeLine(const Image& image, Edge edge) {
  std::vector<Rgba> line;
  const bool vertical = edge == Edge::kLeft || edge == Edge::kRight;
  const int n = vertical ? image.height() : image.width();
  for (int i = 0; i < n; ++i) {
    switch (edge) {
      case Edge::kLeft: line.push_back(image.at(0, i)); break;
      case Edge::kRight: line.push_back(image.at(image.width() - 1, i)); break;
      case Edge::kTop: line.push_back(image.at(i, 0)); break;
      case Edge::kBottom: line.push_back(image.at(i, image.height() - 1)); break;
    }
  }
  return line;
}

// Where two pieces meet, the pixels on either side of the joint must match, or a seam shows.
TEST(Frame, PiecesJoinWithoutSeams) {
  const struct {
    const char* piece;
    Edge pieceEdge;
    const char* band;
    Edge bandEdge;
  } joins[] = {
      {"corner_out_tl", Edge::kRight, "border_top", Edge::kLeft},
      {"corner_out_tl", Edge::kBottom, "border_left", Edge::kTop},
      {"corner_out_tr", Edge::kLeft, "border_top", Edge::kRight},
      {"corner_out_tr", Edge::kBottom, "border_right", Edge::kTop},
      {"corner_out_bl", Edge::kRight, "border_bottom", Edge::kLeft},
      {"corner_out_bl", Edge::kTop, "border_left", Edge::kBottom},
      {"corner_out_br", Edge::kLeft, "border_bottom", Edge::kRight},
      {"corner_out_br", Edge::kTop, "border_right", Edge::kBottom},
      // Inner corners lie over the overlap of two bands that run on past them.
      {"corner_in_4", Edge::kRight, "border_bottom", Edge::kLeft},
      {"corner_in_4", Edge::kBottom, "border_right", Edge::kTop},
      {"corner_in_5", Edge::kLeft, "border_bottom", Edge::kRight},
      {"corner_in_5", Edge::kBottom, "border_left", Edge::kTop},
      {"corner_in_6", Edge::kRight, "border_top", Edge::kLeft},
      {"corner_in_6", Edge::kTop, "border_right", Edge::kBottom},
      {"corner_in_7", Edge::kLeft, "border_top", Edge::kRight},
      {"corner_in_7", Edge::kTop, "border_left", Edge::kBottom},
  };
  for (const auto& j : joins) {
    // Both pieces are drawn at 2 px per unit, the corner as 28 x 28 and the border as 200 x 28 or
    // 28 x 200, so the joint is 28 px long on either side.
    const std::vector<Rgba> a = edgeLine(mustRender(j.piece, kBand, kBand), j.pieceEdge);
    const std::vector<Rgba> b = edgeLine(mustRender(j.band, 100 * kPx, 100 * kPx), j.bandEdge);
    // The loop indexes b by the length of a, so unequal lengths have to stop the test here.
    ASSERT_EQ(a.size(), b.size()) << j.piece << " / " << j.band;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].a < 200) continue;  // anti-aliased rim of a rounded corner
      // Keeps the largest difference in a single channel, not a sum: (120, 80, 40) against (130,
      // 60, 44) counts as 20 and is within the limit.
      worst = std::max({worst, std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g),
                        std::abs(a[i].b - b[i].b)});
    }
    EXPECT_LE(worst, 24) << j.piece << " does not continue " << j.band;
  }
}

// ---------------------------------------------------------------------------------------
// Backgrounds

TEST(Backgrounds, FillTheScreenAndStayCalmerThanTheJewels) {
  // The pixels of all seven jewels are pooled, so the deviation holds the contrast between jewels
  // as well as the shading within each one.
  std::vector<double> jewelLumas;
  for (std::string_view name : kJewels) {
    const std::vector<double> l = solidLumas(mustRender(name, 64, 64));
    jewelLumas.insert(jewelLumas.end(), l.begin(), l.end());
  }
  const Stats jewels = lumaStats(jewelLumas);
  for (std::string_view name : {"bg_0", "bg_1", "bg_2", "bg_3"}) {
    const Image image = mustRender(name, 120, 200);
    std::vector<double> l;
    int holes = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        // The last row and column are only partly inside the picture at this size.
        if (x + 1 < image.width() && y + 1 < image.height()) holes += image.alpha(x, y) < 255;
        l.push_back(luma(image.at(x, y)));
      }
    EXPECT_EQ(holes, 0) << name << " must cover the whole screen";
    const Stats bg = lumaStats(l);
    // Both limits follow the jewels and move when they are redrawn. With a jewel deviation of 0.2
    // and mean of 0.6, a background must stay below 0.1 and 0.45.
    EXPECT_LT(bg.deviation, jewels.deviation / 2) << name << " is too busy";
    EXPECT_LT(bg.mean, jewels.mean - 0.15) << name << " competes with the board";
  }
}

// ---------------------------------------------------------------------------------------
// Effects and interface

TEST(Effects, BeamStartsAtItsLeftEndAndSpansTheBox) {
  // The box is square but the picture is 300 x 40, so it is the width that sets the scale and the
  // middle row is about 20.
  const Image beam = mustRender("fx_beam", 300, 300);
  const int mid = beam.height() / 2;
  EXPECT_GE(beam.alpha(0, mid), 200) << "the beam's source is its left end";
  EXPECT_GT(beam.alpha(beam.width() - 2, mid), 0) << "the beam reaches the far end";
}

TEST(Effects, ProjectileTailTrailsTowardsMinusX) {
  const Image orb = mustRender("fx_projectile", 60, 60);
  const int mid = orb.height() / 2;
  // Luma times alpha, so a bright but faint tail scores low. The scale does not matter, as values
  // are only compared with the peak.
  auto glow = [&](int x) { return luma(orb.at(x, mid)) * orb.alpha(x, mid); };
  double peak = 0;
  for (int x = 0; x < orb.width(); ++x) peak = std::max(peak, glow(x));
  // The orb is the middle of the brightest stretch; the picture reaches further left of it.
  double orbX = 0;
  int bright = 0;
  int leftmost = orb.width();
  int rightmost = -1;
  for (int x = 0; x < orb.width(); ++x) {
    // Columns within 5 % of the peak count as the orb, and their mean is its centre: columns 38 to
    // 41 give 39.5.
    if (glow(x) >= 0.95 * peak) {
      orbX += x;
      ++bright;
    }
    if (orb.alpha(x, mid) > 8) {
      leftmost = std::min(leftmost, x);
      rightmost = std::max(rightmost, x);
    }
  }
  // A transparent middle row gets past this: with a peak of 0 each column counts as bright. orbX
  // then falls on the middle of the picture and the next check fails.
  ASSERT_GT(bright, 0);
  orbX /= bright;
  EXPECT_GT(orbX, orb.width() / 2.0) << "the orb leads towards +x";
  // With the orb at 42 and visible pixels from 6 to 54, the left side reaches 36 and the right 12;
  // 36 is more than 1.5 * 12 = 18, so it passes.
  EXPECT_GT(orbX - leftmost, 1.5 * (rightmost - orbX)) << "the tail trails towards -x";
}

TEST(Effects, RowMarkIsHorizontal) {
  const Image mark = mustRender("fx_rowmark", 100, 100);
  // Unlike the jewel measurements, this box takes in any pixel with alpha above 0, so a soft glow
  // around the mark counts towards its height limit of 40.
  int left = 100, right = -1, top = 100, bottom = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (mark.alpha(x, y) > 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_GE(right - left + 1, 90);
  EXPECT_LE(bottom - top + 1, 40);
}

// A row or column mark over each jewel as the board shows it (60 px on a
// plain cell): it must change the lightness of what it covers clearly on the
// lightest jewel as on the darkest (a bright band alone vanishes on yellow),
// and its tips must be large enough to read as arrows.
TEST(Effects, RowMarkReadsOnEveryJewel) {
  constexpr int kSide = 60;
  constexpr double kMinContrast = 30;  // mean |L* change| over the mark's own pixels
  const Image mark = mustRender("fx_rowmark", kSide, kSide);
  for (const char* background : {"bg_0", "bg_2"}) {  // the lightest and the darkest behind the board
    SCOPED_TRACE(background);
    const auto board = plainCell(background, kSide);
    for (std::string_view name : kJewels) {
      const auto shown = composite(board, kSide, mustRender(name, kSide, kSide));
      // The jewel goes on the board first and the mark on top of that, so shown and marked differ
      // by the mark alone.
      const auto marked = composite(shown, kSide, mark);
      double sum = 0;
      int count = 0;
      for (int p = 0; p < kSide * kSide; ++p)
        if (mark.alpha(p % kSide, p / kSide) >= kSolid) {
          const auto& a = shown[static_cast<std::size_t>(p)];
          const auto& b = marked[static_cast<std::size_t>(p)];
          // The change is taken without its sign, so a mark with light and dark parts does not
          // cancel itself out: +40 and -30 average to 35, not 5.
          sum += std::abs(lightness(b[0], b[1], b[2]) - lightness(a[0], a[1], a[2]));
          ++count;
        }
      ASSERT_GT(count, kSide * kSide / 20);
      EXPECT_GE(sum / count, kMinContrast) << "the mark hardly shows on " << name;
    }
  }
  // The tips: the mark's height within the outer quarter at each end.
  for (const bool left : {true, false}) {
    // Each end is measured on its own. Both use the same loop over x from 0 to 14; for the right
    // end it is mirrored and reads columns 59 down to 45.
    int top = kSide, bottom = -1;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide / 4; ++x)
        if (mark.alpha(left ? x : kSide - 1 - x, y) >= kSolid) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    // 60 * 32 / 100 is 19 in whole numbers, so a tip must be at least 19 px high. An end with no
    // solid pixel gives -1 - 60 + 1 = -60 and fails.
    EXPECT_GE(bottom - top + 1, kSide * 32 / 100) << (left ? "left" : "right") << " tip";
  }
}

TEST(Effects, RedGlassLeavesTheMiddleClear) {
  const Image glass = mustRender("fx_redglass", 160, 200);
  const int w = glass.width(), h = glass.height();
  // The clear area is the middle quarter of each side: at 160 x 200 it is columns 60 to 99 and
  // rows 75 to 124.
  EXPECT_LT(meanAlpha(glass, w * 3 / 8, h * 3 / 8, w * 5 / 8, h * 5 / 8), 0.02);
  EXPECT_GT(meanAlpha(glass, 0, 0, w / 10, h / 10), 0.3);
  EXPECT_GT(meanAlpha(glass, 0, h * 9 / 20, w / 20, h * 11 / 20), 0.1) << "left edge";
  EXPECT_GT(meanAlpha(glass, w * 9 / 20, 0, w * 11 / 20, h / 20), 0.1) << "top edge";
  const Rgba edge = glass.at(0, 0);
  // Red must be more than twice the stronger of the other two: 200 passes against 90 but not
  // against 110.
  EXPECT_GT(edge.r, 2 * std::max(edge.g, edge.b)) << "the flash is red";
}

TEST(Interface, IconsAreLightOnTransparent) {
  for (std::string_view name : {"icon_pause", "icon_play", "icon_restart", "icon_home",
                                "icon_next", "icon_music_on", "icon_music_off", "icon_sound_on",
                                "icon_sound_off", "icon_time", "icon_privacy", "icon_rate",
                                "icon_exit"}) {
    const Image icon = mustRender(name, 64, 64);
    // Alpha is never negative, so a sum of 0 means that all four corners are empty.
    EXPECT_EQ(icon.alpha(0, 0) + icon.alpha(63, 0) + icon.alpha(0, 63) + icon.alpha(63, 63), 0)
        << name;
    // The opacity limit rules out an icon drawn on a full plate, and the luma limit asks for a
    // light drawing. The second looks at solid pixels only, so the empty surroundings do not pull
    // it down.
    EXPECT_LT(meanAlpha(icon, 0, 0, 64, 64), 0.6) << name;
    EXPECT_GT(lumaStats(solidLumas(icon)).mean, 0.75) << name;
  }
}

// ---------------------------------------------------------------------------------------
// Level map

// Each world's map is its tiles stacked: any two of a world must meet without
// a seam, and all of them stay calm behind the buttons; the trail's stones
// stand out from every tile of their world.
struct MapWorldArt {
  std::array<std::string_view, 3> tiles;
  std::string_view stone;
};
// EachWorldHasItsOwnPalette indexes exactly two entries, so another world added here is not
// compared there unless that test is extended.
constexpr MapWorldArt kMapWorlds[] = {
    {{"map_tile_0", "map_tile_1", "map_tile_2"}, "map_stone"},
    {{"map2_tile_0", "map2_tile_1", "map2_tile_2"}, "map2_stone"},
};

TEST(MapTiles, StackWithoutSeamsAndStayCalm) {
  std::vector<double> jewelLumas;
  for (std::string_view name : kJewels) {
    const std::vector<double> l = solidLumas(mustRender(name, 64, 64));
    jewelLumas.insert(jewelLumas.end(), l.begin(), l.end());
  }
  const Stats jewels = lumaStats(jewelLumas);
  for (const MapWorldArt& world : kMapWorlds) {
    const auto& names = world.tiles;
    std::vector<Image> tiles;
    for (std::string_view name : names) tiles.push_back(mustRender(name, 200, 280));
    const Stats stone = lumaStats(solidLumas(mustRender(world.stone, 40, 40)));
    for (std::size_t t = 0; t < tiles.size(); ++t) {
      int holes = 0;
      std::vector<double> l;
      // The last row and column are left out, as they may be only partly covered when the loader
      // rounds the size up.
      for (int y = 0; y + 1 < tiles[t].height(); ++y)
        for (int x = 0; x + 1 < tiles[t].width(); ++x) {
          holes += tiles[t].alpha(x, y) < 255;
          l.push_back(luma(tiles[t].at(x, y)));
        }
      EXPECT_EQ(holes, 0) << names[t];
      EXPECT_LT(lumaStats(l).deviation, jewels.deviation / 2) << names[t] << " is too busy behind the buttons";
      EXPECT_LT(lumaStats(l).mean, jewels.mean - 0.15) << names[t];
      // A tile with a mean luma of 0.3 needs a stone above 0.65. The stone is checked against each
      // tile of its own world.
      EXPECT_GT(stone.mean, lumaStats(l).mean + 0.35) << world.stone << " does not stand out on " << names[t];
    }
    // Bottom row of each against the top row of each.
    for (std::size_t i = 0; i < tiles.size(); ++i)
      for (std::size_t j = 0; j < tiles.size(); ++j) {
        const Image& a = tiles[i];
        const Image& b = tiles[j];
        int worst = 0, at = 0;
        for (int x = 0; x + 1 < a.width(); ++x) {
          const Rgba p = a.at(x, a.height() - 1), q = b.at(x, 0);
          const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
          // Remembers where the worst pixel is, for the message; on a tie the leftmost one is
          // kept.
          if (d > worst) {
            worst = d;
            at = x;
          }
        }
        EXPECT_LE(worst, 16) << "a seam where " << names[i] << " meets " << names[j] << " above it, at x " << at;
      }
  }
}

// The two worlds must not look alike: their tiles differ in colour.
TEST(MapTiles, EachWorldHasItsOwnPalette) {
  std::array<std::array<double, 3>, 2> mean{};
  for (std::size_t w = 0; w < 2; ++w) {
    // Counts pixels over all three tiles of a world, so the result is one mean colour per world
    // and not one per tile.
    double n = 0;
    for (std::string_view name : kMapWorlds[w].tiles) {
      const Image img = mustRender(name, 100, 140);
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
          mean[w][0] += img.at(x, y).r;
          mean[w][1] += img.at(x, y).g;
          mean[w][2] += img.at(x, y).b;
          ++n;
        }
    }
    for (double& c : mean[w]) c /= n;
  }
  // Adds up the distances of the three channels, each 0 to 255: (60, 120, 90) against (90, 110,
  // 100) is 30 + 10 + 10 = 50 and passes.
  const double apart = std::abs(mean[0][0] - mean[1][0]) + std::abs(mean[0][1] - mean[1][1]) +
                       std::abs(mean[0][2] - mean[1][2]);
  EXPECT_GT(apart, 40) << "the second world's map should not share the first one's colours";
}

// Locked, open and won must read at a glance, by shape as well as colour.
TEST(MapButtons, FacesDifferInShapeAndColourAt40px) {
  const std::array<std::string_view, 3> faces = {"map_button_locked", "map_button_open", "map_button_won"};
  std::array<std::vector<bool>, 3> masks;
  std::array<Rgba, 3> centre{};
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const Image img = mustRender(faces[i], 40, 40);
    masks[i] = mask(img);
    double r = 0, g = 0, b = 0;
    int n = 0;
    // The middle 16 x 16 px of the 40 px face, 256 pixels in all, of which more than 100 must be
    // solid.
    for (int y = 12; y < 28; ++y)
      for (int x = 12; x < 28; ++x)
        if (img.alpha(x, y) >= kSolid) {
          r += img.at(x, y).r;
          g += img.at(x, y).g;
          b += img.at(x, y).b;
          ++n;
        }
    ASSERT_GT(n, 100) << faces[i] << " is solid in the middle, where the number goes";
    // A mean of byte values stays within 0..255, so the casts only drop the fraction.
    centre[i] = Rgba{static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n),
                     static_cast<std::uint8_t>(b / n), 255};
  }
  for (std::size_t i = 0; i < faces.size(); ++i)
    for (std::size_t j = i + 1; j < faces.size(); ++j) {
      EXPECT_GT(silhouetteDifference(masks[i], masks[j]), 0.12) << faces[i] << " vs " << faces[j];
      // The middle colours are compared as a sum over the channels: (120, 120, 120) against (60,
      // 170, 80) is 60 + 50 + 40 = 150, above the limit of 90.
      const int colour = std::abs(centre[i].r - centre[j].r) + std::abs(centre[i].g - centre[j].g) +
                         std::abs(centre[i].b - centre[j].b);
      EXPECT_GT(colour, 90) << faces[i] << " vs " << faces[j];
    }
  // The locked stone is grey: no hue to read as playable.
  EXPECT_LT(std::max({centre[0].r, centre[0].g, centre[0].b}) - std::min({centre[0].r, centre[0].g, centre[0].b}), 40);
}

TEST(MapMarker, PointsDownAtTheBottomCentre) {
  const Image pin = mustRender("map_marker", 100, 130);
  // Rows are scanned downwards and only a strictly lower pixel replaces the last one, so lowestX
  // ends as the leftmost solid pixel of the lowest solid row.
  int lowest = -1, lowestX = 0;
  for (int y = 0; y < pin.height(); ++y)
    for (int x = 0; x < pin.width(); ++x)
      if (pin.alpha(x, y) >= kSolid && y > lowest) {
        lowest = y;
        lowestX = x;
      }
  // At full size the tip must be in the last 8 of 130 rows, and its leftmost pixel within 3 of
  // column 50.
  EXPECT_GE(lowest, pin.height() - 8);
  EXPECT_NEAR(lowestX, pin.width() / 2, 3);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Menus

// A switch tells on from off at a glance: the knob's side and a green track.
TEST(MenuSwitches, KnobSideAndTrackColourTellOnFromOff) {
  struct Look {
    double knobX = 0;  // mean x of the near-white pixels, 0..1
    double green = 0;  // mean g - max(r, b) over the track's opaque pixels
  };
  auto look = [](std::string_view name) {
    const Image image = mustRender(name, 96, 48);
    Look l;
    int knob = 0, track = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const Rgba p = image.at(x, y);
        if (p.a < 250) continue;
        // Opaque pixels fall into two groups: near-white ones are taken as the knob and everything
        // else as the track, outlines included. Softer pixels were skipped above.
        if (p.r > 215 && p.g > 215 && p.b > 215) {
          l.knobX += static_cast<double>(x) / image.width();
          ++knob;
        } else {
          // Positive only where green beats both other channels: (70, 190, 90) gives 100, plain
          // grey gives 0 and (100, 110, 130) gives -20. The off track must average below 0, so an
          // exactly neutral grey would not pass.
          l.green += static_cast<double>(p.g) - std::max(p.r, p.b);
          ++track;
        }
      }
    // The lower bound of 1 avoids dividing by zero; a group with no pixels keeps its sum of 0.
    l.knobX /= std::max(knob, 1);
    l.green /= std::max(track, 1);
    return l;
  };
  const Look on = look("ui_toggle_on"), off = look("ui_toggle_off");
  EXPECT_GT(on.knobX, 0.6);
  EXPECT_LT(off.knobX, 0.4);
  EXPECT_GT(on.green, 40);
  EXPECT_LT(off.green, 0);
}
