/*
 * Decodes level codes: 34 becomes type 3 with overlay 4, while a single digit such as 3 is a type
 * without overlay.
 */
#include "board/value_board.h"

Cell CellFromCode(int code, int x, int y) {
  Cell c;
  if (code >= 11) {
    c.CellType = code / 10;
    c.CellEffect = code % 10;
  } else {
    c.CellType = code % 10;
    c.CellEffect = kNoOverlay;
  }
  c.CellPosition = {static_cast<float>(x), static_cast<float>(y)};
  return c;
}

ValueBoard ValueBoard::FromCodes(const Grid<int>& codes) {
  ValueBoard b;
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      ValueSlot& s = b.slot[x][y];
      s.code = codes[x][y];
      // Holes keep the slot's defaults, yet their raw code is already stored.
      if (s.code <= 0) continue;
      const Cell c = CellFromCode(s.code, x, y);
      s.cell = true;
      s.cellType = c.CellType;
      s.cellEffect = c.CellEffect;
    }
  return b;
}
