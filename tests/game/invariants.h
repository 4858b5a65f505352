// Board invariants that must hold after every frame of play, whatever the
// player does: the two jewel grids agree, every jewel sits where its record
// says, and no jewel stands where the board has no cell. Also a builder for
// exact test boards (level text plus jewel layout).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "play_fixture.h"

#include "board/grib_manager.h"
#include "board/jewel_obj.h"
#include "board/jewel_spawner.h"
#include "core/grid.h"
#include "engine/entity.h"

namespace invariants {

inline std::string Where(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// Success, or the first broken rule with its position.
inline ::testing::AssertionResult BoardIsConsistent(eng::Engine& engine) {
  const JewelSpawner* spawner = JewelSpawner::spawn.find(engine);
  const GribManager* grid = GribManager::cell.find(engine);
  if (!spawner || !grid) return ::testing::AssertionFailure() << "no JewelSpawner or GribManager registered";
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      const eng::Entity* e = spawner->JewelGrib[x][y].get();
      const JewelObj* j = spawner->JewelGribScript[x][y].get();
      if (!e && !j) continue;
      if (!e || !j)
        return ::testing::AssertionFailure() << "at " << Where(x, y) << " only " << (e ? "JewelGrib" : "JewelGribScript")
                                             << " holds a jewel";
      if (&j->entity() != e)
        return ::testing::AssertionFailure() << "at " << Where(x, y) << " the two grids hold different jewels";
      if (j->X() != x || j->Y() != y || j->jewel.JewelPosition.x != static_cast<float>(x) ||
          j->jewel.JewelPosition.y != static_cast<float>(y))
        return ::testing::AssertionFailure() << "the jewel at " << Where(x, y) << " has JewelPosition ("
                                             << j->jewel.JewelPosition.x << ", " << j->jewel.JewelPosition.y << ")";
      if (!grid->HasCell(x, y) || !grid->GribCellObj[x][y])
        return ::testing::AssertionFailure() << "a jewel stands at " << Where(x, y) << ", which has no cell";
    }
  return ::testing::AssertionSuccess();
}

// An exact board: cell codes and jewel tokens. Every cell starts plain with
// colour (x + 2y) % 6, a pattern without lines or moves, plus one move kept
// in column 0 (swapping (0,0) and (0,1) makes a column of three at rows 1-3)
// so that the board is never in the no-move state. Positions without a cell
// get no jewel.
class TestBoard {
 public:
  TestBoard() {
    for (int x = 0; x < kColumns; ++x)
      for (int y = 0; y < kRows; ++y) {
        code_[x][y] = 1;
        token_[x][y] = std::to_string((x + 2 * y) % 6);
      }
    token_[0][2] = "0";
  }
  TestBoard& Cell(int x, int y, int code) {
    code_[x][y] = code;
    if (code == 0) token_[x][y] = ".";
    return *this;
  }
  TestBoard& Jewel(int x, int y, std::string token) {
    token_[x][y] = std::move(token);
    return *this;
  }
  TestBoard& Empty(int x, int y) { return Jewel(x, y, "."); }

  std::string LevelText() const { return Text([this](int x, int y) { return std::to_string(code_[x][y]); }, "\t"); }
  std::string JewelText() const { return Text([this](int x, int y) { return token_[x][y]; }, " "); }
  PlayFixture::Options Options(int mode = 1, uint64_t seed = 1) const {
    PlayFixture::Options o;
    o.mode = mode;
    o.seed = seed;
    o.levelText = LevelText();
    o.jewels = JewelText();
    return o;
  }

 private:
  template <class F>
  static std::string Text(F at, const char* sep) {
    std::string text;
    for (int y = kRows - 1; y >= 0; --y) {
      for (int x = 0; x < kColumns; ++x) {
        text += at(x, y);
        if (x < kColumns - 1) text += sep;
      }
      text += "\n";
    }
    return text;
  }
  std::array<std::array<int, kRows>, kColumns> code_{};
  std::array<std::array<std::string, kRows>, kColumns> token_{};
};

}  // namespace invariants

