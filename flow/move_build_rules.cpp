#include "flow/move_build_rules.h"

#include <algorithm>
#include <array>

#include "core/game_enums.h"
#include "engine/random.h"
#include "flow/move_rules.h"
#include "match/line_rules.h"

namespace rules {
namespace {

bool Free(const ValueSlot& s) { return s.cell && s.cellEffect == kNoOverlay; }

// A plain dealt colour on a free cell: the only jewels a recolour may touch,
// and the only ones that can join a line at all.
bool Recolourable(const ValueSlot& s, int colours) {
  return Free(s) && s.jewel >= 0 && s.jewel < colours && s.power == 0;
}

struct Candidate {
  int cost = 0;
  int colour = 0;
  std::array<BoardPos, 3> cells{};  // the swapped jewel's cell, then the two it lines up with
};

bool MakesLine(const ValueBoard& b, BoardPos p) {
  const ValueSlot& s = b.at(p.x, p.y);
  return s.jewel != kNoJewel && LinesAt(b, p, p, s.jewel).Count() >= 3;
}

}  // namespace

std::optional<std::vector<Dealt>> BuildMove(ValueBoard& b, int colours, eng::Random& random) {
  if (HasMove(b)) return std::vector<Dealt>{};
  // A swap of a into b's cell lines a up with two jewels beside that cell,
  // away from a's own cell.
  static constexpr std::array<std::array<int, 2>, 3> kPairs{{{-2, -1}, {-1, 1}, {1, 2}}};
  std::vector<Candidate> candidates;
  for (int ax = 0; ax < kColumns; ++ax)
    for (int ay = 0; ay < kRows; ++ay) {
      if (!Recolourable(b.slot[ax][ay], colours)) continue;
      const BoardPos a{ax, ay};
      for (const BoardPos to : SwapNeighbours(b, ax, ay)) {
        if (!b.HasJewel(to.x, to.y)) continue;
        for (const bool alongRow : {true, false})
          for (const auto& pair : kPairs) {
            const auto beside = [&](int d) {
              return alongRow ? BoardPos{to.x + d, to.y} : BoardPos{to.x, to.y + d};
            };
            const BoardPos c1 = beside(pair[0]), c2 = beside(pair[1]);
            if (c1 == a || c2 == a) continue;
            if (!Recolourable(b.at(c1.x, c1.y), colours) || !Recolourable(b.at(c2.x, c2.y), colours)) continue;
            for (int colour = 0; colour < colours; ++colour) {
              Candidate c{0, colour, {a, c1, c2}};
              for (const BoardPos p : c.cells) c.cost += b.at(p.x, p.y).jewel != colour;
              candidates.push_back(c);
            }
          }
      }
    }
  for (size_t i = candidates.size(); i > 1; --i)
    std::swap(candidates[i - 1], candidates[static_cast<size_t>(random.Range(0, static_cast<int>(i)))]);
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& l, const Candidate& r) { return l.cost < r.cost; });
  for (const Candidate& c : candidates) {
    ValueBoard trial = b;
    std::vector<Dealt> changed;
    for (const BoardPos p : c.cells)
      if (trial.slot[p.x][p.y].jewel != c.colour) {
        trial.slot[p.x][p.y].jewel = c.colour;
        changed.push_back({p, c.colour});
      }
    // Any new line runs through a recoloured jewel.
    if (std::any_of(changed.begin(), changed.end(), [&](const Dealt& d) { return MakesLine(trial, d.at); })) continue;
    if (!HasMove(trial)) continue;
    b = trial;
    return changed;
  }
  return std::nullopt;
}

}  // namespace rules
