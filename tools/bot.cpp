#include "tools/bot.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "backends/headless/runner.h"
#include "backends/headless/script.h"
#include "core/game_enums.h"
#include "engine/engine.h"
#include "tools/bot_rules.h"

namespace bot {
namespace {

constexpr double kFrameRate = 60;
constexpr double kStartSlack = 10;  // boot and the start of play
// At 60 frames a second this gives the stars up to 3 s to appear.
constexpr int kWinScreenFrames = 180;

// The bot's own choices: deterministic from the run's seed, apart from the
// engine's random source so that watching a game never changes it.
class Pick {
 public:
  explicit Pick(uint64_t seed) : state_(seed ^ 0xB07B07B07ull) {}
  // One SplitMix64 step; its top 53 bits scaled by 2^-53 give a value from 0 up to but not
  // including 1.
  double Real() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
  }

 private:
  uint64_t state_;
};

// What a plain greedy player sees: the jewels the swap clears now. A magic
// jewel clears every jewel of its partner's colour.
double Cleared(const Move& m, const BoardView& b) {
  if (!m.magic) return static_cast<double>(m.lined.size());
  const int ta = b.jewel[m.a.x][m.a.y], tb = b.jewel[m.b.x][m.b.y];
  const int colour = ta == kMagicType ? tb : ta;
  int n = 1;
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) n += b.jewel[x][y] == colour;
  return n;
}

// Favours wearing layered cells, breaking the ice and locks over them, and,
// once the star is out, clearing its column under it.
double Value(const Move& m, const BoardView& b) {
  // A magic swap may line up nothing itself, so it starts with a value of its own.
  double v = m.magic ? 14 : 0;
  // Marks overlays already counted, so one that touches two lined cells adds its 6 only once.
  Grid<int> broken{};
  for (const Cell2& c : m.lined) {
    v += 1;
    const int type = b.cellType[c.x][c.y];
    if (type >= 2) v += 8 + 2 * (type - 2);
    if (b.star && c.x == b.starAt.x && c.y < b.starAt.y) v += 12;
    constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& s : kSteps) {
      const int nx = c.x + s[0], ny = c.y + s[1];
      if (OnBoard(nx, ny) && b.cellEffect[nx][ny] != 0 && !broken[nx][ny]) {
        broken[nx][ny] = 1;
        v += 6;
      }
    }
  }
  // Five lined jewels give 5 from the loop and 6 here, 11 in all, against 3 for a line of three.
  if (m.lined.size() > 3) v += 3.0 * static_cast<double>(m.lined.size() - 3);
  // Low moves stir more of the board above them.
  v += 0.15 * (kRows - 1 - std::min(m.a.y, m.b.y));
  return v;
}

}  // namespace

RunResult PlayLevel(const RunOptions& options) {
  RunResult result;
  HeadlessRunner::Options ro;
  ro.assetsDir = options.assetsDir;
  ro.seed = options.seed;
  ro.mode = options.mode;
  ro.level = options.level;
  ro.boardToWorld = BoardCentres();
  ro.logEcho = options.logEcho;
  HeadlessRunner run(ro);
  if (!run.Boot()) {
    result.reason = "the play scene did not boot";
    return result;
  }
  eng::Engine& engine = run.engine();
  const bool classic = options.mode == 0;
  const uint64_t frameCap =
      static_cast<uint64_t>((options.clock + kStartSlack + kHangSlack) * kFrameRate);
  Pick pick(options.seed);
  double playStart = -1;
  double lastMove = -std::numeric_limits<double>::infinity();
  double settledSince = -1;  // game time the board has been settled from; -1 while it is not
  const bool human = options.style == Style::Human;
  int banked = 0, lastScore = 0;

  while (run.backend().frameIndex() < frameCap) {
    run.Frames(1);
    const double now = engine.time().time;
    if (playStart < 0 && (classic ? Settled(engine) : ClockRunning(engine))) playStart = now;
    const double played = playStart < 0 ? 0 : now - playStart;
    result.frames = run.backend().frameIndex();

    if (classic) {
      // A level-up reloads the scene with the score at 0.
      const int s = Score(engine);
      if (s < lastScore) banked += lastScore;
      lastScore = s;
      result.classicLevel = CurrentLevel(engine);
      if (GamePhase(engine) == Phase::Lost || played >= options.clock) {
        result.won = GamePhase(engine) != Phase::Lost;
        result.reason = result.won ? "" : "no move left";
        result.timeUsed = played;
        result.score = banked + s;
        return result;
      }
    } else {
      const Phase phase = GamePhase(engine);
      if (phase == Phase::Won) {
        result.timeUsed = played;
        for (int i = 0; i < kWinScreenFrames && Stars(engine) == 0; ++i) run.Frames(1);
        result.stars = Stars(engine);
        result.score = Score(engine);
        result.frames = run.backend().frameIndex();
        result.won = played <= options.clock;
        if (!result.won) result.reason = "won past its clock";
        return result;
      }
      if (phase == Phase::Lost) {
        result.timeUsed = played;
        result.score = Score(engine);
        result.reason = "the clock ran out";
        return result;
      }
      if (DealExhausted(engine)) {
        result.timeUsed = played;
        result.reason = "no deal with a move could be made";
        return result;
      }
      if (played > options.clock) {
        result.timeUsed = played;
        result.reason = "past its clock";
        return result;
      }
    }

    if (!Settled(engine)) {
      settledSince = -1;
      continue;
    }
    if (settledSince < 0) settledSince = now;
    if (now - lastMove < kMovePause || (human && now - settledSince < kThinkTime)) continue;
    std::string disagreement;
    const std::vector<Move> moves = LegalMoves(engine, &disagreement);
    if (!disagreement.empty()) {
      result.reason = disagreement;
      return result;
    }
    if (moves.empty()) continue;  // the game re-deals (or, in classic play, ends)
    BoardView board;
    ReadBoard(engine, board);
    const Move* best = nullptr;
    double bestValue = -1;
    for (const Move& m : moves) {
      // The seeded draw only breaks ties for the greedy player.
      const double v = human ? Cleared(m, board) + 0.5 * pick.Real() : Value(m, board) + pick.Real();
      if (v > bestValue) bestValue = v, best = &m;
    }
    ScriptEvent swap;
    swap.time = static_cast<double>(run.backend().frameIndex()) / kFrameRate;
    swap.kind = ScriptEvent::Kind::Swap;
    swap.space = ScriptEvent::Space::Board;
    swap.at = {static_cast<float>(best->a.x), static_cast<float>(best->a.y)};
    swap.to = {static_cast<float>(best->b.x), static_cast<float>(best->b.y)};
    run.Queue(swap);
    lastMove = now;
    settledSince = -1;
    ++result.moves;
  }
  result.timeUsed = playStart < 0 ? 0 : engine.time().time - playStart;
  result.reason = "hung: frame cap reached";
  if (classic) result.score = banked + lastScore;
  return result;
}

}  // namespace bot
