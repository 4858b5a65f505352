// The frame around whatever shape the level gives: side borders on open
// sides, outer corners at convex corners, inner corners at concave ones.
#include "board/grib_manager.h"
#include "engine/engine.h"

namespace {
// Off the board counts as empty, so a cell at the rim gets its frame by the same test as one
// beside a hole.
bool Empty(const Grid<int>& map, int x, int y) { return !OnBoard(x, y) || map[x][y] == 0; }
bool IsCell(const Grid<int>& map, int x, int y) { return OnBoard(x, y) && map[x][y] > 0; }
}  // namespace

// These four side tests read the bound Map view, not the grid handed to BorderCreate, so the
// board's codes must be set before the outline is built. The edge check comes first and keeps the
// neighbour index in range.
bool GribManager::left(int x, int y) const { return x == 0 || Map[x - 1][y] == 0; }
bool GribManager::right(int x, int y) const { return x == kColumns - 1 || Map[x + 1][y] == 0; }
bool GribManager::top(int x, int y) const { return y == kRows - 1 || Map[x][y + 1] == 0; }
bool GribManager::bot(int x, int y) const { return y == 0 || Map[x][y - 1] == 0; }
bool GribManager::topleft(int x, int y) const { return Empty(Map, x - 1, y + 1); }
bool GribManager::topright(int x, int y) const { return Empty(Map, x + 1, y + 1); }
bool GribManager::botleft(int x, int y) const { return Empty(Map, x - 1, y - 1); }
bool GribManager::botright(int x, int y) const { return Empty(Map, x + 1, y - 1); }

void GribManager::Place(const eng::EntityRef& templ, eng::Vec3 base) {
  const eng::Entity* t = templ.get();
  assert(t && "GribManager: a border or corner template is missing");
  eng::Entity* piece = engine().Clone(*t, BorderParent.get());
  // The clone's own position serves as an offset within the square, and base shifts it to the
  // right square.
  piece->localPosition = piece->localPosition + base;
}

void GribManager::BorderCreate(const Grid<int>& map) {
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) {
      if (map[x][y] < 1) {
        boderInChecker(map, x, y);
      } else {
        // The cell entity must already exist: without one, both calls below return and the cell
        // gets no frame.
        eng::Entity* c = GribCell[x][y].get();
        borderins(c, left(x, y), right(x, y), top(x, y), bot(x, y));
        CornerOutChecker(c, topleft(x, y), topright(x, y), botleft(x, y), botright(x, y), x, y);
      }
    }
}

void GribManager::borderins(eng::Entity* parent, bool l, bool r, bool t, bool b) {
  if (!parent) return;
  // The cell lends only its x and y; the pieces themselves hang under BorderParent.
  const eng::Vec3 base{parent->localPosition.x, parent->localPosition.y, 0};
  if (l) Place(border[2], base);
  if (r) Place(border[3], base);
  if (t) Place(border[1], base);
  if (b) Place(border[0], base);
}

void GribManager::CornerOutChecker(eng::Entity* parent, bool tl, bool tr, bool bl, bool br, int x, int y) {
  if (!parent) return;
  const bool t = top(x, y), b = bot(x, y), l = left(x, y), r = right(x, y);
  const eng::Vec3 base{parent->localPosition.x, parent->localPosition.y, 0};
  // An outer corner needs both sides and the diagonal between them open. On a full board, cell (0,
  // 0) is open to the left, below and at the lower left, so it gets corner[2] alone.
  if (t && tl && l) Place(corner[0], base);
  if (tr && r && t) Place(corner[1], base);
  if (bl && b && l) Place(corner[2], base);
  if (br && b && r) Place(corner[3], base);
}

// Here (x, y) is the empty square, and each pair of adjacent cells that meet at one of its corners
// adds a piece, up to four. With (3, 4) empty and cells at (2, 4) and (3, 3), corner[6] goes to
// (2, 3).
void GribManager::boderInChecker(const Grid<int>& map, int x, int y) {
  auto at = [](int bx, int by) { return eng::Vec3(static_cast<float>(bx), static_cast<float>(by), 0); };
  if (x >= 1 && y >= 1 && IsCell(map, x - 1, y) && IsCell(map, x, y - 1)) Place(corner[6], at(x - 1, y - 1));
  if (x >= 1 && y <= kRows - 2 && IsCell(map, x - 1, y) && IsCell(map, x, y + 1)) Place(corner[4], at(x - 1, y));
  if (x <= kColumns - 2 && y >= 1 && IsCell(map, x + 1, y) && IsCell(map, x, y - 1)) Place(corner[7], at(x, y - 1));
  if (x <= kColumns - 2 && y <= kRows - 2 && IsCell(map, x + 1, y) && IsCell(map, x, y + 1)) Place(corner[5], at(x, y));
}
