// The font the build cuts holds every character the game can draw: each
// character of the string literals in the folders whose texts reach the
// screen (escapes decoded), and printable ASCII for the numbers and names
// made at run time. The literals are read here on their own, not through
// the build's list, so a character that list misses fails.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "sdl_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTextFolders[] = {"scenes", "shell", "progress", "flow"};

// The code points of a UTF-8 text (the sources are UTF-8).
void AddUtf8(const std::string& s, std::set<uint32_t>& out) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int more = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    uint32_t cp = more == 0 ? b : b & (0x3F >> more);
    for (int k = 1; k <= more && i + k < s.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (cp >= 0x20) out.insert(cp);
    i += static_cast<size_t>(more) + 1;
  }
}

// Every code point inside the string literals of one source file.
void ScanLiterals(const std::string& code, std::set<uint32_t>& out) {
  for (size_t i = 0; i < code.size(); ++i) {
    if (code.compare(i, 2, "//") == 0) {
      i = code.find('\n', i);
      if (i == std::string::npos) return;
    } else if (code.compare(i, 2, "/*") == 0) {
      i = code.find("*/", i + 2);
      if (i == std::string::npos) return;
      ++i;
    } else if (code[i] == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(code[i - 1])))) {
      for (++i; i < code.size() && code[i] != '\''; ++i)
        if (code[i] == '\\') ++i;
    } else if (code[i] == '"') {
      std::string text;
      for (++i; i < code.size() && code[i] != '"'; ++i) {
        if (code[i] != '\\') {
          text += code[i];
          continue;
        }
        const char e = code[++i];
        if (e == 'u' || e == 'U') {
          const size_t width = e == 'u' ? 4 : 8;
          out.insert(static_cast<uint32_t>(std::stoul(code.substr(i + 1, width), nullptr, 16)));
          i += width;
        }
      }
      AddUtf8(text, out);
    }
  }
}

TEST(GameFont, HoldsEveryCharacterOfTheGamesTexts) {
  std::set<uint32_t> used;
  for (uint32_t c = 0x20; c < 0x7F; ++c) used.insert(c);
  size_t files = 0;
  for (const char* folder : kTextFolders)
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(FACET_SOURCE_DIR) / folder)) {
      std::ifstream in(e.path(), std::ios::binary);
      ScanLiterals(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), used);
      ++files;
    }
  ASSERT_GT(files, 20u) << "the game's sources were not found under " << FACET_SOURCE_DIR;
  EXPECT_TRUE(used.count(0xD7)) << "the win screen's multiplication sign, written as an escape, was not read";

  ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
  TTF_Font* font = TTF_OpenFont(sdltest::FontFile().c_str(), 20);
  ASSERT_NE(font, nullptr) << sdltest::FontFile() << ": " << TTF_GetError();
  for (uint32_t cp : used) EXPECT_TRUE(TTF_GlyphIsProvided32(font, cp)) << "U+" << std::hex << cp << " is not in the font";
  // A cut font, not the whole one: a glyph no text uses is gone.
  EXPECT_FALSE(TTF_GlyphIsProvided32(font, 0x416)) << "Cyrillic Zhe is in the font: was it cut?";
  TTF_CloseFont(font);
  TTF_Quit();
}

}  // namespace
