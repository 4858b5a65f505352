// facet-levels: makes, verifies and reports the shipped levels.
//
//   facet-levels make    [-j N] [--world W] [--from A] [--to B]
//       generates levels and has the human-paced bot play each on the 5
//       selection seeds; a board ships when all are won with a tenth of the
//       clock left on the hardest and its mean time fits the curve (else the
//       search tries the next seed); writes assets/Maps*/<n>.txt and the
//       report rows, with the fast bot's figures as a second opinion. Levels
//       1..10 are the hand-made files, verified and reported. The files do
//       not depend on the worker count: levels are accepted in level order.
//   facet-levels verify  [-j N] [--world W] [--from A] [--to B] [--seeds S,S,S,S,S] [--record] [--no-fast]
//       plays the shipped files as they are; on the selection seeds every
//       level must be won (a loss names the level and what the report says
//       of it), with --seeds on check seeds (never selection seeds) the win
//       rate must reach 98 % per world; --record keeps the measured figures
//       (the report, or with --seeds the check report)
//   facet-levels regen   [--world W] [--from A] [--to B]
//       regenerates from the report's seeds and compares with the files
//   facet-levels stats     the figures of the report and the check report
//   facet-levels play --world W --from N -j SEED [--fast-bot]   one run, told in full
//   facet-levels classic   plays classic play for 250 s into the report
//   facet-levels plot      draws docs/levels-curve.svg from the report
//
// Common: --assets DIR (default: the source tree's assets), --report FILE
// (default: tools/levels-report.tsv), --check FILE (tools/levels-check.tsv), --svg FILE.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "backends/headless/runner.h"
#include "engine/log.h"
#include "tools/bot.h"
#include "tools/level_gen.h"
#include "tools/level_report.h"

namespace {

namespace fs = std::filesystem;
using levels::Board;
using levels::kSeedsPerLevel;
using levels::World;

constexpr double kProgressEvery = 10;
constexpr double kCheckWinRate = 0.98;

struct Args {
  std::string command;
  int jobs = 1;
  std::vector<World> worlds{World::Primary, World::Secondary};
  int from = 1, to = levels::kLevelsPerWorld;
  std::string assets, report, check, svg;
  bool record = false;  // verify: keep the measured rows when every level is won
  bool fast = true;     // verify: the fast bot plays too
  bool fastBot = false; // play: the fast bot plays, not the human-paced one
  levels::Seeds seeds = levels::kSelectionSeeds;
  bool checkSeeds = false;  // --seeds given: a check on seeds not used for selection
};

[[noreturn]] void Usage(const std::string& why) {
  std::fprintf(stderr, "facet-levels: %s\nusage: facet-levels make|verify|regen|stats|classic|plot [-j N] "
               "[--world primary|secondary] [--from A] [--to B] [--seeds S,S,S,S,S] [--assets DIR] [--report FILE] "
               "[--check FILE] [--svg FILE] [--record] [--no-fast] [--fast-bot]\n", why.c_str());
  std::exit(2);
}

// The null test comes before `*end` is read, because `end` is only set when there is text to
// parse. "12x" stops at the x and is refused, and a number too large for a long is clamped by
// strtol and then fails the upper bound.
int IntArg(const std::string& flag, const char* v, int lo, int hi) {
  char* end = nullptr;
  const long n = v ? std::strtol(v, &end, 10) : 0;
  if (!v || *v == '\0' || *end != '\0' || n < lo || n > hi)
    Usage(flag + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return static_cast<int>(n);
}

levels::Seeds SeedsArg(const char* v) {
  levels::Seeds seeds{};
  std::string text = v ? v : "";
  std::size_t n = 0;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, ',');) {
    if (n == kSeedsPerLevel) Usage("--seeds takes exactly " + std::to_string(kSeedsPerLevel) + " seeds");
    seeds[n++] = static_cast<uint64_t>(IntArg("--seeds", part.c_str(), 1, 1 << 30));
  }
  if (n != kSeedsPerLevel) Usage("--seeds takes exactly " + std::to_string(kSeedsPerLevel) + " seeds");
  for (uint64_t s : seeds) {
    if (std::count(seeds.begin(), seeds.end(), s) > 1) Usage("--seeds names seed " + std::to_string(s) + " twice");
    if (std::count(levels::kSelectionSeeds.begin(), levels::kSelectionSeeds.end(), s))
      Usage("seed " + std::to_string(s) + " chose the shipped boards: a check on it proves nothing");
  }
  return seeds;
}

Args Parse(int argc, char** argv) {
  Args a;
  if (argc < 2) Usage("no command");
  a.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string f = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (f == "-j") a.jobs = IntArg(f, v, 1, 64), ++i;
    else if (f == "--from") a.from = IntArg(f, v, 1, levels::kLevelsPerWorld), ++i;
    else if (f == "--to") a.to = IntArg(f, v, 1, levels::kLevelsPerWorld), ++i;
    else if (f == "--world") {
      const std::optional<World> w = v ? levels::WorldNamed(v) : std::nullopt;
      if (!w) Usage("--world takes primary or secondary");
      a.worlds = {*w};
      ++i;
    } else if (f == "--seeds") a.seeds = SeedsArg(v), a.checkSeeds = true, ++i;
    else if (f == "--assets" && v) a.assets = v, ++i;
    else if (f == "--report" && v) a.report = v, ++i;
    else if (f == "--check" && v) a.check = v, ++i;
    else if (f == "--svg" && v) a.svg = v, ++i;
    else if (f == "--record") a.record = true;
    else if (f == "--no-fast") a.fast = false;
    else if (f == "--fast-bot") a.fastBot = true;
    else Usage("unknown option " + f);
  }
  if (a.from > a.to) Usage("--from " + std::to_string(a.from) + " is above --to " + std::to_string(a.to));
  if (a.checkSeeds && a.command != "verify") Usage("--seeds is for verify");
  if (a.assets.empty()) a.assets = DefaultAssetsDir();
  const std::string root = fs::path(a.assets).parent_path().string();
  if (a.report.empty()) a.report = root + "/tools/levels-report.tsv";
  if (a.check.empty()) a.check = root + "/tools/levels-check.tsv";
  if (a.svg.empty()) a.svg = root + "/docs/levels-curve.svg";
  return a;
}

// An empty file gives an empty string; only a file that cannot be opened gives nullopt.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes to a neighbouring file and renames it over the target, so an interrupted write leaves the
// old file in place. The inner block closes the stream, and so flushes it, before the rename.
bool WriteFile(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary);
    if (!(out << text)) return false;
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  return !ec;
}

std::string LevelPath(const std::string& assets, World w, int level) {
  return assets + "/" + std::string(levels::FolderOf(w)) + "/" + std::to_string(level) + ".txt";
}

std::optional<Board> LoadBoard(const std::string& assets, World w, int level, std::string& error) {
  const std::string path = LevelPath(assets, w, level);
  const std::optional<std::string> text = ReadFile(path);
  if (!text) {
    error = path + " cannot be read";
    return std::nullopt;
  }
  std::optional<Board> b = levels::ParseLevel(*text, error);
  if (!b) error = path + ": " + error;
  return b;
}

// ---- workers: each a forked process with its own runner and its own copy
// of the assets folder (links to the shared art, its own level folders), so
// a candidate board is played without touching the shipped files.

struct Job {
  int id = 0;
  bot::Style style = bot::Style::Human;
  bool stopEarly = false;  // stop at the first seed lost or won past `limit`
  double limit = 0;       // play time a board may take on its slowest seed
  World world = World::Primary;
  int level = 0;
  levels::Seeds seeds = levels::kSelectionSeeds;
  Board board{};
};

struct Outcome {
  bool won = false;  // every seed won, within the limit when the job stops early
  std::array<bot::RunResult, kSeedsPerLevel> runs;
  std::string reason;
};

// Builds a temporary assets folder that links to everything except the level folders, which are
// real and empty apart from classic.txt. Link targets are made absolute because a relative one
// would be looked up from the temporary folder.
std::string ShadowAssets(const std::string& assets) {
  char pattern[] = "/tmp/facet-levels-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir) {
    std::perror("facet-levels: mkdtemp");
    _exit(1);
  }
  for (const fs::directory_entry& e : fs::directory_iterator(assets)) {
    const std::string name = e.path().filename().string();
    if (name == "Maps" || name == "Maps1") continue;
    fs::create_symlink(fs::absolute(e.path()), fs::path(dir) / name);
  }
  fs::create_directory(fs::path(dir) / "Maps");
  fs::create_directory(fs::path(dir) / "Maps1");
  fs::create_symlink(fs::absolute(fs::path(assets) / "Maps" / "classic.txt"), fs::path(dir) / "Maps" / "classic.txt");
  return dir;
}

// A peak, the hardest of its run, keeps a quarter: its slowest runs are the
// ones a new seed most often loses.
constexpr double kPeakClockLeft = 0.25;
double Limit(World w, int level) {
  return levels::ClockOf(w) * (1 - (levels::IsPeak(level) ? kPeakClockLeft : levels::kShipClockLeft));
}

Outcome Play(const std::string& shadow, const Job& job) {
  Outcome o;
  WriteFile(LevelPath(shadow, job.world, job.level), levels::FormatLevel(job.board));
  o.won = true;
  for (std::size_t i = 0; i < kSeedsPerLevel; ++i) {
    bot::RunOptions ro;
    ro.assetsDir = shadow;
    ro.mode = levels::ModeOf(job.world);
    ro.level = job.level;
    ro.seed = job.seeds[i];
    ro.style = job.style;
    ro.clock = levels::ClockOf(job.world);
    ro.logEcho = false;  // a worker's games are many; their lines would drown the report
    o.runs[i] = bot::PlayLevel(ro);
    const bool tooClose = o.runs[i].won && o.runs[i].timeUsed > job.limit;
    if (o.won && !o.runs[i].won) o.reason = "seed " + std::to_string(ro.seed) + ": " + o.runs[i].reason;
    if (o.won && tooClose && job.stopEarly)
      o.reason = "seed " + std::to_string(ro.seed) + ": won with too little of the clock left";
    if (!o.runs[i].won || (tooClose && job.stopEarly)) {
      o.won = false;
      if (job.stopEarly) break;  // the board is refused; the other seeds need not play
    }
  }
  return o;
}

std::string EncodeJob(const Job& j) {
  char limit[32];
  std::snprintf(limit, sizeof limit, "%.4f", j.limit);
  std::string s = std::to_string(j.id) + " " + std::to_string(static_cast<int>(j.style)) + " " +
                  (j.stopEarly ? "1" : "0") + " " + limit + " " + std::to_string(static_cast<int>(j.world)) + " " +
                  std::to_string(j.level);
  // Appended piece by piece: `" " + std::to_string` trips g++ 12's false -Wrestrict (GCC bug 105329).
  auto word = [&s](const std::string& w) {
    s += ' ';
    s += w;
  };
  for (uint64_t seed : j.seeds) word(std::to_string(seed));
  for (const auto& column : j.board)
    for (int c : column) word(std::to_string(c));
  return s + "\n";
}

std::optional<Job> DecodeJob(const std::string& line) {
  std::istringstream in(line);
  Job j;
  int style = 0, stop = 0, world = 0;
  if (!(in >> j.id >> style >> stop >> j.limit >> world >> j.level)) return std::nullopt;
  j.style = style == 0 ? bot::Style::Human : bot::Style::Fast;
  j.stopEarly = stop == 1;
  j.world = world == 0 ? World::Primary : World::Secondary;
  for (uint64_t& seed : j.seeds)
    if (!(in >> seed)) return std::nullopt;
  for (auto& column : j.board)
    for (int& c : column)
      if (!(in >> c)) return std::nullopt;
  return j;
}

std::string EncodeOutcome(int id, const Outcome& o) {
  std::string s = std::to_string(id) + " " + (o.won ? "1" : "0");
  for (const bot::RunResult& r : o.runs) {
    char buf[112];
    std::snprintf(buf, sizeof buf, " %d %.4f %d %d %d", r.won ? 1 : 0, r.timeUsed, r.stars, r.score, r.moves);
    s += buf;
  }
  std::string reason = o.reason;
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  return s + " " + reason + "\n";
}

bool DecodeOutcome(const std::string& line, int& id, Outcome& o) {
  std::istringstream in(line);
  int won = 0;
  if (!(in >> id >> won)) return false;
  o.won = won == 1;
  for (bot::RunResult& r : o.runs) {
    int w = 0;
    if (!(in >> w >> r.timeUsed >> r.stars >> r.score >> r.moves)) return false;
    r.won = w == 1;
  }
  std::getline(in >> std::ws, o.reason);
  return true;
}

// Serves jobs until its input pipe closes, then removes its folder. A line that cannot be decoded
// is answered with id -1, which the parent does not know and stops at.
[[noreturn]] void WorkerMain(int in, int out, const std::string& assets) {
  const std::string shadow = ShadowAssets(assets);
  FILE* fin = fdopen(in, "r");
  FILE* fout = fdopen(out, "w");
  char buf[4096];
  while (fin && fout && std::fgets(buf, sizeof buf, fin)) {
    const std::optional<Job> job = DecodeJob(buf);
    Outcome o;
    if (job) o = Play(shadow, *job);
    else o.reason = "malformed job";
    std::fputs(EncodeOutcome(job ? job->id : -1, o).c_str(), fout);
    // Output to a pipe is buffered; without the flush the reply could stay here while the parent
    // waits for it.
    std::fflush(fout);
  }
  std::error_code ec;
  fs::remove_all(shadow, ec);
  // Leaves without running the exit handlers or flushing the stdio buffers inherited from the
  // parent.
  _exit(0);
}

// A fixed set of forked workers, each with a pipe for jobs and one for replies. A worker holds one
// job at a time: Send marks it busy and the line end of its reply frees it.
class Pool {
 public:
  Pool(int n, const std::string& assets) {
    for (int i = 0; i < n; ++i) {
      int down[2], up[2];
      if (pipe(down) != 0 || pipe(up) != 0) {
        std::perror("facet-levels: pipe");
        std::exit(1);
      }
      // Text still buffered at the fork would be copied into the child and could be printed twice.
      std::fflush(nullptr);
      const pid_t pid = fork();
      if (pid < 0) {
        std::perror("facet-levels: fork");
        std::exit(1);
      }
      if (pid == 0) {
        close(down[1]);
        close(up[0]);
        // The child inherits the parent's pipe ends of the workers forked before it. If it kept
        // them open, those workers would not see their input end when the parent closes it, and
        // the destructor would wait for them without end.
        for (const Worker& w : workers_) close(w.to), close(w.from);
        // Does not return, so the child cannot go on with this loop and fork workers of its own.
        WorkerMain(down[0], up[1], assets);
      }
      close(down[0]);
      close(up[1]);
      workers_.push_back({pid, down[1], up[0], false, {}});
    }
  }
  // Closing all the job pipes first lets the workers finish side by side; each leaves its loop at
  // the end of its input and is then waited for.
  ~Pool() {
    for (Worker& w : workers_) close(w.to);
    for (Worker& w : workers_) {
      close(w.from);
      waitpid(w.pid, nullptr, 0);
    }
  }
  bool Idle(int& index) const {
    for (std::size_t i = 0; i < workers_.size(); ++i)
      if (!workers_[i].busy) return index = static_cast<int>(i), true;
    return false;
  }
  bool AnyBusy() const {
    return std::any_of(workers_.begin(), workers_.end(), [](const Worker& w) { return w.busy; });
  }
  // The worker must be idle, as found by Idle. Anything less than a complete write ends the tool,
  // because half a job line could not be decoded.
  void Send(int index, const Job& job) {
    const std::string s = EncodeJob(job);
    if (write(workers_[index].to, s.data(), s.size()) != static_cast<ssize_t>(s.size())) {
      std::fprintf(stderr, "facet-levels: a worker stopped taking jobs\n");
      std::exit(1);
    }
    workers_[index].busy = true;
  }
  // Waits for finished jobs; returns their result lines.
  std::vector<std::string> Collect(int timeoutMs) {
    std::vector<pollfd> fds;
    // Filled in worker order, so index i means the same worker in `fds` and `workers_`.
    for (const Worker& w : workers_) fds.push_back({w.from, POLLIN, 0});
    std::vector<std::string> lines;
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0) return lines;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // A worker that has ended shows up as a hang-up; the read then returns 0 and the tool stops
      // instead of waiting for a reply that cannot come.
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = read(workers_[i].from, buf, sizeof buf);
      if (n <= 0) {
        std::fprintf(stderr, "facet-levels: worker %d died\n", static_cast<int>(i));
        std::exit(1);
      }
      // A read may end in the middle of a line. The tail stays in `pending` until a later read
      // brings its line break.
      workers_[i].pending.append(buf, static_cast<std::size_t>(n));
      for (std::size_t at; (at = workers_[i].pending.find('\n')) != std::string::npos;) {
        lines.push_back(workers_[i].pending.substr(0, at));
        workers_[i].pending.erase(0, at + 1);
        workers_[i].busy = false;
      }
    }
    return lines;
  }

 private:
  struct Worker {
    pid_t pid;
    int to, from;
    bool busy;
    std::string pending;
  };
  std::vector<Worker> workers_;
};

// ---- the report

struct Report {
  std::map<std::pair<int, int>, levels::ReportRow> rows;  // (world order, level)
  // Any other name, such as classic, sorts after both worlds.
  static int Order(const std::string& world) { return world == "primary" ? 0 : world == "secondary" ? 1 : 2; }
  // A row with the same world and level is replaced, so a level has one row at most.
  void Put(const levels::ReportRow& r) { rows[{Order(r.world), r.level}] = r; }
  const levels::ReportRow* Find(World w, int level) const {
    auto it = rows.find({Order(std::string(levels::WorldName(w))), level});
    return it == rows.end() ? nullptr : &it->second;
  }
};

// A report that cannot be read counts as empty, so a first run can start without one. A malformed
// one ends the tool before a later save could overwrite it.
Report LoadReport(const std::string& path) {
  Report r;
  const std::optional<std::string> text = ReadFile(path);
  if (!text) return r;
  std::vector<levels::ReportRow> rows;
  std::string error;
  if (!levels::ParseReport(*text, rows, error)) {
    std::fprintf(stderr, "facet-levels: %s: %s\n", path.c_str(), error.c_str());
    std::exit(1);
  }
  for (const levels::ReportRow& row : rows) r.Put(row);
  return r;
}

bool SaveReport(const std::string& path, const Report& r) {
  std::string s = levels::ReportHeader();
  for (const auto& [key, row] : r.rows) s += levels::FormatRow(row);
  return WriteFile(path, s);
}

levels::ReportRow RowOf(World w, int level, int seed, const Board& b, const Outcome& human, const Outcome* fast) {
  levels::ReportRow r;
  r.world = std::string(levels::WorldName(w));
  r.level = level;
  r.seed = seed;
  r.counts = levels::Count(b);
  r.empty = levels::EmptyAtStart(b);
  for (std::size_t i = 0; i < kSeedsPerLevel; ++i) {
    r.time[i] = human.runs[i].timeUsed;
    r.stars[i] = human.runs[i].won ? human.runs[i].stars : 0;
    r.score[i] = human.runs[i].score;
    if (fast) {
      r.fastTime[i] = fast->runs[i].timeUsed;
      r.fastStars[i] = fast->runs[i].won ? fast->runs[i].stars : 0;
    }
  }
  return r;
}

// ---- the search for a level's board

double MeanTime(const Outcome& o) {
  double sum = 0;
  for (const bot::RunResult& r : o.runs) sum += r.timeUsed;
  return sum / kSeedsPerLevel;
}

// How far a board's mean time may lie from the curve's target, as factors.
// Bands of neighbouring levels overlap little, so the saw shows through the
// seed noise: a peak's lowest is above the level before it at its highest.
struct Band {
  double low, high;
};
Band BandOf(World w, int level) {
  if (levels::IntroducedAt(w, level)) return {0.55, 1.15};
  if (levels::IsPeak(level)) return {0.85, 1.35};
  return {0.85, 1.18};
}

// The most a level's mean may exceed the one before it (the peaks aside),
// and the least a peak must exceed the rest of its run by.
constexpr double kMaxStep = 1.55;
constexpr double kPeakLead = 1.05;
constexpr double kIntroDip = 0.95;

constexpr int kAttemptsForBand = 10;  // after this many, the closest won board ships
constexpr int kMaxAttempts = 60;
constexpr uint32_t kMaxVariants = 80;

// What no board of a level may repeat: boards of its world (or their
// mirror images) and shapes used kMaxShapeUses times.
struct Exclusion {
  std::set<std::string> boards, shapes;
};

struct Search {
  int shift = static_cast<int>(levels::kShifts / 2);
  std::array<uint32_t, levels::kShifts> variants{};
  int attempts = 0;
  bool haveBest = false;
  double bestDistance = 0;
  Board bestBoard{};
  int bestSeed = -1;
  Outcome best;
  // The closest won board whatever its neighbours allow: shipped when no
  // board meets them.
  bool haveAny = false;
  double anyDistance = 0;
  Board anyBoard{};
  int anySeed = -1;
  Outcome any;
};

struct Task {
  Task(World w, int n, bool gen) : world(w), level(n), generated(gen) {}
  World world;
  int level;
  bool generated;
  Board board{};
  int seed = -1;
  Outcome result, fast;
  bool inFlight = false, done = false, committed = false, fastInFlight = false, fastDone = false, failed = false;
  Search search;
  std::shared_ptr<const Exclusion> exclusion;
  // Set on acceptance from the levels before it: the saw's peak above its
  // run, no step of more than kMaxStep, an intro under its neighbours.
  double minMean = 0, maxMean = 1e9;
  std::map<uint32_t, Outcome> played;  // by generator seed: a restarted search plays nothing twice
};

// Judges a generated board's outcome; true when the search is over (the
// board or the closest won one ships). Only the level's own outcomes count,
// so the choice does not depend on other levels or on timing.
bool Judge(Task& t, const Outcome& o) {
  Search& s = t.search;
  ++s.attempts;
  const double target = levels::TargetTime(t.world, t.level), mean = MeanTime(o);
  const Band band = BandOf(t.world, t.level);
  const bool fits = mean >= t.minMean && mean <= t.maxMean;
  if (o.won && fits && mean >= band.low * target && mean <= band.high * target) {
    t.result = o;
    return true;
  }
  const double distance = std::fabs(std::log(std::max(mean, 1.0) / target));
  if (o.won && (!s.haveAny || distance < s.anyDistance))
    s.haveAny = true, s.anyDistance = distance, s.anyBoard = t.board, s.anySeed = t.seed, s.any = o;
  if (o.won && fits) {
    if (!s.haveBest || distance < s.bestDistance)
      s.haveBest = true, s.bestDistance = distance, s.bestBoard = t.board, s.bestSeed = t.seed, s.best = o;
  }
  const bool tooEasy = o.won && (mean < band.low * target || mean < t.minMean);
  s.shift = std::clamp(s.shift + (tooEasy ? 1 : -1), 0, static_cast<int>(levels::kShifts) - 1);
  if (s.haveBest && s.attempts >= kAttemptsForBand) {
    t.board = s.bestBoard, t.seed = s.bestSeed, t.result = s.best;
    return true;
  }
  return false;
}

// The next candidate of a search, or false when it has run out. Skips what
// the level's exclusion rules out and boards the generator refuses.
bool NextCandidate(Task& t) {
  Search& s = t.search;
  for (;;) {
    uint32_t& variant = s.variants[static_cast<std::size_t>(s.shift)];
    if (variant >= kMaxVariants || s.attempts >= kMaxAttempts) return false;
    std::string error;
    const uint32_t seed = levels::SeedOf(static_cast<uint32_t>(s.shift), variant++);
    const std::optional<Board> b = levels::Generate(t.world, t.level, seed, error);
    if (!b) {
      if (s.shift > 0 && error.find("room") != std::string::npos) --s.shift;  // no room at this step: ask for less
      continue;
    }
    if (t.exclusion->boards.count(levels::CanonicalKey(*b)) || t.exclusion->shapes.count(levels::ShapeKey(*b))) continue;
    t.board = *b, t.seed = static_cast<int>(seed);
    return true;
  }
}

void Margins(const Report& report, bool fast) {
  for (World w : {World::Primary, World::Secondary}) {
    double least = 1e9, most = 0, sum = 0, fastSum = 0;
    int n = 0, at = 0, fastLost = 0;
    for (const auto& [key, row] : report.rows) {
      if (row.world != levels::WorldName(w)) continue;
      const double worst = levels::WorstTime(row);
      const double margin = levels::ClockOf(w) - worst;
      if (margin < least) least = margin, at = row.level;
      most = std::max(most, worst);
      sum += levels::MeanTime(row);
      for (std::size_t i = 0; i < kSeedsPerLevel; ++i) fastSum += row.fastTime[i], fastLost += row.fastStars[i] == 0;
      ++n;
    }
    if (n == 0) continue;
    std::printf("%s: %d levels, human-paced mean play time %.1f s, longest %.1f s, least time left %.1f s (level %d)",
                std::string(levels::WorldName(w)).c_str(), n, sum / n, most, least, at);
    if (fast) std::printf("; fast bot mean %.1f s, %d runs lost", fastSum / n / kSeedsPerLevel, fastLost);
    std::printf("\n");
  }
}

int RunLevels(const Args& a, bool make) {
  std::vector<Task> tasks;
  std::map<World, Exclusion> fixed;  // boards outside what is made now
  std::map<World, std::map<std::string, int>> shapeUses;
  for (World w : a.worlds) {
    for (int n = 1; n <= levels::kLevelsPerWorld; ++n) {
      const bool inRange = n >= a.from && n <= a.to;
      const bool generated = make && n > levels::kHandMadeLevels;
      if (inRange && generated) {
        tasks.emplace_back(w, n, true);
        continue;
      }
      std::string error;
      const std::optional<Board> b = LoadBoard(a.assets, w, n, error);
      if (!b) {
        if (inRange || n <= levels::kHandMadeLevels) {
          std::fprintf(stderr, "facet-levels: %s\n", error.c_str());
          return 1;
        }
        continue;
      }
      fixed[w].boards.insert(levels::CanonicalKey(*b));
      ++shapeUses[w][levels::ShapeKey(*b)];
      if (inRange) {
        Task t(w, n, false);
        t.board = *b;
        tasks.push_back(t);
      }
    }
    for (const auto& [shape, uses] : shapeUses[w])
      if (uses >= levels::kMaxShapeUses) fixed[w].shapes.insert(shape);
  }
  // Levels of a world are accepted in level order; a board that repeats an
  // accepted one (or its shape once too often) sends its level back to the
  // search with everything accepted before it excluded.
  std::map<World, std::shared_ptr<const Exclusion>> firstExclusion;
  for (World w : a.worlds) firstExclusion[w] = std::make_shared<Exclusion>(fixed[w]);
  for (Task& t : tasks) t.exclusion = firstExclusion[t.world];
  std::map<World, Exclusion> accepted = fixed;
  std::map<World, std::size_t> nextToAccept;
  std::map<World, std::vector<std::size_t>> order;
  for (std::size_t i = 0; i < tasks.size(); ++i) order[tasks[i].world].push_back(i);

  const Report stored = LoadReport(a.report);
  Report report = stored;
  Report played;
  const bool selection = !a.checkSeeds;
  const bool withFast = a.fast && selection;
  Pool pool(a.jobs, a.assets);
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  double lastProgress = 0;
  int acceptedCount = 0, tried = 0, failures = 0, nextId = 0;
  std::map<int, std::pair<std::size_t, bool>> inFlight;  // job id -> (task, fast)

  // Mean times of the levels accepted so far (and of those not made now).
  std::map<World, std::map<int, double>> means;
  for (const auto& [key, row] : stored.rows)
    if (const std::optional<World> w = levels::WorldNamed(row.world)) means[*w][row.level] = levels::MeanTime(row);
  auto limits = [&](const Task& t, double& lo, double& hi) {
    lo = 0, hi = 1e9;
    const std::map<int, double>& m = means[t.world];
    auto at = [&](int n) { auto it = m.find(n); return it == m.end() ? -1.0 : it->second; };
    const double before = at(t.level - 1);
    if (before <= 0) return;
    if (levels::IsPeak(t.level)) {
      double most = 0;
      for (int n = t.level - levels::kSawLength + 1; n < t.level; ++n) most = std::max(most, at(n));
      lo = kPeakLead * most;
    } else {
      hi = kMaxStep * before;
      if (levels::IntroducedAt(t.world, t.level)) hi = std::min(hi, kIntroDip * before);
      if (levels::IntroducedAt(t.world, t.level - 1)) lo = before / kIntroDip;
    }
  };

  auto accept = [&](Task& t) -> bool {
    Exclusion& ex = accepted[t.world];
    const std::string key = levels::CanonicalKey(t.board), shape = levels::ShapeKey(t.board);
    double lo = 0, hi = 1e9;
    if (t.generated && !t.failed) limits(t, lo, hi);
    const double mean = MeanTime(t.result);
    const bool limited = t.minMean > 0 || t.maxMean < 1e9;
    if (t.generated && !t.failed && !limited && (mean < lo || mean > hi)) {
      // Searched once more, within what its neighbours allow; a second
      // search that cannot meet them ships its closest board all the same.
      t.minMean = lo, t.maxMean = hi;
      t.exclusion = std::make_shared<Exclusion>(ex);
      t.search = Search{};
      t.done = false;
      return false;
    }
    if (t.generated && (ex.boards.count(key) || ex.shapes.count(shape))) {
      auto snapshot = std::make_shared<Exclusion>(ex);
      t.exclusion = snapshot;
      t.search = Search{};
      t.done = false;
      return false;
    }
    t.committed = true;
    ++acceptedCount;
    if (t.failed) return true;
    means[t.world][t.level] = mean;
    ex.boards.insert(key);
    if (t.generated && ++shapeUses[t.world][shape] >= levels::kMaxShapeUses) ex.shapes.insert(shape);
    return true;
  };

  auto record = [&](Task& t) {
    const levels::ReportRow* old = report.Find(t.world, t.level);
    const int seed = t.generated ? t.seed : (old ? old->seed : -1);
    const levels::ReportRow row = RowOf(t.world, t.level, seed, t.board, t.result, withFast ? &t.fast : nullptr);
    played.Put(row);
    if (make || a.record) report.Put(row);
    if (make && t.generated && !WriteFile(LevelPath(a.assets, t.world, t.level), levels::FormatLevel(t.board))) {
      std::fprintf(stderr, "facet-levels: cannot write %s\n", LevelPath(a.assets, t.world, t.level).c_str());
      std::exit(1);
    }
  };

  // Plays a search forward until it needs a game: outcomes already known
  // (a restarted search) are judged on the spot.
  auto advance = [&](Task& t) -> bool {
    while (!t.done) {
      if (!NextCandidate(t)) {
        if (t.search.haveBest) {
          t.board = t.search.bestBoard, t.seed = t.search.bestSeed, t.result = t.search.best;
        } else if (t.search.haveAny) {
          t.board = t.search.anyBoard, t.seed = t.search.anySeed, t.result = t.search.any;
        } else {
          t.failed = true;
          std::printf("FAIL %s level %d: no board won on every seed in %d attempts\n",
                      std::string(levels::WorldName(t.world)).c_str(), t.level, t.search.attempts);
          ++failures;
        }
        t.done = true;
        break;
      }
      auto known = t.played.find(static_cast<uint32_t>(t.seed));
      if (known == t.played.end()) return true;
      t.done = Judge(t, known->second);
    }
    return false;
  };

  auto nextJob = [&](Job& job) -> bool {
    for (std::size_t i = 0; i < tasks.size(); ++i) {
      Task& t = tasks[i];
      if (!t.inFlight && !t.done) {
        if (t.generated && !advance(t)) continue;
        t.inFlight = true;
        job = {nextId, bot::Style::Human, make, Limit(t.world, t.level), t.world, t.level, a.seeds, t.board};
        inFlight[nextId++] = {i, false};
        return true;
      }
      if (withFast && t.committed && !t.failed && !t.fastInFlight && !t.fastDone) {
        t.fastInFlight = true;
        job = {nextId, bot::Style::Fast, false, Limit(t.world, t.level), t.world, t.level, a.seeds, t.board};
        inFlight[nextId++] = {i, true};
        return true;
      }
    }
    return false;
  };

  auto acceptInOrder = [&] {
    for (auto& [w, list] : order) {
      std::size_t& next = nextToAccept[w];
      while (next < list.size()) {
        Task& t = tasks[list[next]];
        if (!t.done || t.inFlight) break;
        if (!accept(t)) break;
        if (!withFast && !t.failed) record(t);
        ++next;
      }
    }
  };

  for (;;) {
    acceptInOrder();
    int idle = 0;
    Job job;
    while (pool.Idle(idle) && nextJob(job)) pool.Send(idle, job), ++tried;
    if (!pool.AnyBusy()) {
      acceptInOrder();
      if (!pool.Idle(idle) || !nextJob(job)) break;
      pool.Send(idle, job), ++tried;
    }
    for (const std::string& line : pool.Collect(1000)) {
      int id = -1;
      Outcome o;
      if (!DecodeOutcome(line, id, o) || !inFlight.count(id)) {
        std::fprintf(stderr, "facet-levels: bad worker reply: %s\n", line.c_str());
        return 1;
      }
      const auto [index, isFast] = inFlight[id];
      inFlight.erase(id);
      Task& t = tasks[index];
      if (isFast) {
        t.fastInFlight = false, t.fastDone = true, t.fast = o;
        record(t);
        continue;
      }
      t.inFlight = false;
      if (t.generated) {
        t.played[static_cast<uint32_t>(t.seed)] = o;
        t.done = Judge(t, o);
        continue;
      }
      t.done = true, t.result = o;
      if (!o.won) {
        ++failures;
        const levels::ReportRow* row = stored.Find(t.world, t.level);
        std::printf("FAIL %s level %d: %s%s\n", std::string(levels::WorldName(t.world)).c_str(), t.level,
                    o.reason.c_str(),
                    selection && row ? (" -- the report has it won on every seed (slowest " +
                                        std::to_string(static_cast<int>(levels::WorstTime(*row))) +
                                        " s): a change of the game's rules (or of the file) has made a shipped level a loss; make it again")
                                           .c_str()
                                     : "");
      }
    }
    if (elapsed() - lastProgress >= kProgressEvery) {
      lastProgress = elapsed();
      std::fprintf(stderr, "facet-levels: %d/%zu levels accepted, %d jobs, %.1f min\n", acceptedCount, tasks.size(),
                   tried, elapsed() / 60);
      if (make) SaveReport(a.report, report);  // so an interrupted run keeps what it shipped
    }
  }
  const double secs = elapsed();
  std::printf("%s: %d levels (%d jobs of %zu games) in %.1f s on %d workers: %.3f levels/s per worker\n",
              make ? "make" : "verify", acceptedCount, tried, kSeedsPerLevel, secs, a.jobs, acceptedCount / secs / a.jobs);
  // Win rates: every seed of every level, per world.
  for (World w : a.worlds) {
    int runs = 0, won = 0;
    for (const Task& t : tasks)
      if (t.world == w && !t.failed)
        for (const bot::RunResult& r : t.result.runs) ++runs, won += r.won;
    if (runs) std::printf("%s: the human-paced bot won %d of %d runs (%.2f %%)\n", std::string(levels::WorldName(w)).c_str(),
                          won, runs, 100.0 * won / runs);
    if (a.checkSeeds && runs && won < kCheckWinRate * runs) {
      std::printf("%s: below the %.0f %% a check must reach\n", std::string(levels::WorldName(w)).c_str(), 100 * kCheckWinRate);
      failures = std::max(failures, 1);
    }
  }
  if (a.checkSeeds) {
    // A check loses some runs by design: its measure is the win rate.
    if (a.record) {
      Report check = LoadReport(a.check);
      for (const auto& [key, row] : played.rows) check.Put(row);
      if (!SaveReport(a.check, check)) return 1;
    }
  } else if (make || (a.record && failures == 0)) {
    if (!SaveReport(a.report, report)) {
      std::fprintf(stderr, "facet-levels: cannot write %s\n", a.report.c_str());
      return 1;
    }
  }
  Margins(played, withFast);
  if (failures && !a.checkSeeds) std::printf("%d levels lost or not made\n", failures);
  return failures ? 1 : 0;
}

// Starts above the hand-made levels, which have no generator seed. Nothing is written: each board
// is generated in memory and compared with its file.
int Regen(const Args& a) {
  const Report report = LoadReport(a.report);
  int checked = 0, wrong = 0;
  for (World w : a.worlds)
    for (int n = std::max(a.from, levels::kHandMadeLevels + 1); n <= a.to; ++n) {
      const levels::ReportRow* row = report.Find(w, n);
      std::string error;
      std::optional<Board> file = LoadBoard(a.assets, w, n, error);
      // A stored seed of -1 means the board was not generated, and is turned away before the cast
      // would make a huge number of it.
      std::optional<Board> again = row && row->seed >= 0 ? levels::Generate(w, n, static_cast<uint32_t>(row->seed), error)
                                                         : std::nullopt;
      ++checked;
      if (!row) error = "no row in the report";
      // The null tests come first, because the comparison reads through both optionals. A missing
      // row, file or board counts as a difference.
      if (!row || !file || !again || *file != *again) {
        ++wrong;
        std::printf("%s level %d does not regenerate from its seed%s\n", std::string(levels::WorldName(w)).c_str(), n,
                    error.empty() ? "" : (": " + error).c_str());
      }
    }
  std::printf("regen: %d levels checked, %d differ\n", checked, wrong);
  return wrong ? 1 : 0;
}

int Classic(const Args& a) {
  bot::RunOptions ro;
  ro.assetsDir = a.assets;
  ro.mode = 0;
  ro.clock = levels::ClockOf(World::Primary);
  Report report = LoadReport(a.report);
  levels::ReportRow row;
  row.world = "classic";
  row.counts.cells = 63;
  for (std::size_t i = 0; i < kSeedsPerLevel; ++i) {
    ro.seed = levels::kSelectionSeeds[i];
    ro.logEcho = false;
    const bot::RunResult r = bot::PlayLevel(ro);
    row.time[i] = r.timeUsed;
    row.score[i] = r.score;
    row.stars[i] = 0;
    row.level = std::max(row.level, r.classicLevel);
    std::printf("classic seed %llu: score %d in %.1f s, classic level %d reached, %d moves%s%s\n",
                static_cast<unsigned long long>(ro.seed), r.score, r.timeUsed, r.classicLevel, r.moves,
                r.reason.empty() ? "" : ", ", r.reason.c_str());
  }
  row.level = 0;
  report.Put(row);
  return SaveReport(a.report, report) ? 0 : 1;
}

// One bot run, told in full: for looking into a level.
int PlayOne(const Args& a, int seed) {
  bot::RunOptions ro;
  ro.assetsDir = a.assets;
  ro.mode = levels::ModeOf(a.worlds.front());
  ro.level = a.from;
  ro.seed = static_cast<uint64_t>(seed);
  ro.clock = levels::ClockOf(a.worlds.front());
  ro.style = a.fastBot ? bot::Style::Fast : bot::Style::Human;
  const bot::RunResult r = bot::PlayLevel(ro);
  std::printf("%s level %d seed %d: %s in %.2f s, %d moves, score %d, %d stars, %llu frames%s%s\n",
              std::string(levels::WorldName(a.worlds.front())).c_str(), ro.level, seed, r.won ? "won" : "lost",
              r.timeUsed, r.moves, r.score, r.stars, static_cast<unsigned long long>(r.frames),
              r.reason.empty() ? "" : ": ", r.reason.c_str());
  return r.won ? 0 : 1;
}

// The figures a release is judged by, from the report (and the check
// report when there is one), per world and per 500 levels.
int Stats(const Args& a) {
  const Report report = LoadReport(a.report);
  const Report check = LoadReport(a.check);
  constexpr int kBlock = 500;
  for (World w : a.worlds) {
    const std::string name(levels::WorldName(w));
    const double clock = levels::ClockOf(w);
    std::vector<const levels::ReportRow*> rows(levels::kLevelsPerWorld + 1, nullptr);
    for (int n = 1; n <= levels::kLevelsPerWorld; ++n) rows[n] = report.Find(w, n);
    std::printf("== %s world (clock %.0f s)\n", name.c_str(), clock);
    std::printf("levels     hardness  least left on hardest seed   runs under 1/3 left   stars 3/2/1 (human)   "
                "fast bot mean  check win rate\n");
    for (int from = 1; from <= levels::kLevelsPerWorld; from += kBlock) {
      double hard = 0, least = 1e9, fastSum = 0;
      int n = 0, under = 0, stars[4] = {}, checkRuns = 0, checkWon = 0, leastAt = 0;
      for (int l = from; l < from + kBlock; ++l) {
        const levels::ReportRow* r = rows[l];
        if (!r) continue;
        ++n;
        hard += levels::MeanTime(*r) / clock;
        if (clock - levels::WorstTime(*r) < least) least = clock - levels::WorstTime(*r), leastAt = l;
        for (std::size_t i = 0; i < kSeedsPerLevel; ++i) {
          under += r->time[i] > clock * 2 / 3;
          ++stars[std::clamp(r->stars[i], 0, 3)];
          fastSum += r->fastTime[i];
        }
        if (const levels::ReportRow* c = check.Find(w, l))
          for (std::size_t i = 0; i < kSeedsPerLevel; ++i) ++checkRuns, checkWon += c->stars[i] > 0;
      }
      if (!n) continue;
      char checkText[32] = "-";
      if (checkRuns) std::snprintf(checkText, sizeof checkText, "%.2f %%", 100.0 * checkWon / checkRuns);
      std::printf("%4d-%-4d  %.3f     %5.1f s (%4.1f %%, level %4d)   %4d of %4d          %4d/%4d/%4d        %6.1f s  %s\n",
                  from, from + kBlock - 1, hard / n, least, 100 * least / clock, leastAt, under,
                  n * static_cast<int>(kSeedsPerLevel), stars[3], stars[2], stars[1], fastSum / n / kSeedsPerLevel,
                  checkText);
    }
    // The saw against the seed noise.
    int decades = 0, peakHardest = 0, jumps = 0;
    std::vector<double> spread, saw;
    for (int d = 1; d + 9 <= levels::kLevelsPerWorld; d += levels::kSawLength) {
      double most = 0, others = 0;
      bool all = true;
      for (int l = d; l < d + 9; ++l) {
        if (!rows[l]) all = false;
        else most = std::max(most, levels::MeanTime(*rows[l])), others += levels::MeanTime(*rows[l]);
      }
      if (!all || !rows[d + 9]) continue;
      ++decades;
      peakHardest += levels::MeanTime(*rows[d + 9]) > most;
      saw.push_back(levels::MeanTime(*rows[d + 9]) / (others / 9));
    }
    for (int l = 1; l <= levels::kLevelsPerWorld; ++l) {
      const levels::ReportRow* r = rows[l];
      if (!r) continue;
      const double lo = *std::min_element(r->time.begin(), r->time.end());
      spread.push_back(levels::WorstTime(*r) / std::max(lo, 1.0));
      if (l > 1 && rows[l - 1] && !levels::IsPeak(l) &&
          levels::MeanTime(*r) > 1.6 * levels::MeanTime(*rows[l - 1])) {
        ++jumps;
        std::printf("  level %d is %.2fx as hard as level %d\n", l, levels::MeanTime(*r) / levels::MeanTime(*rows[l - 1]),
                    l - 1);
      }
    }
    auto median = [](std::vector<double> v) {
      if (v.empty()) return 0.0;
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    std::printf("saw: the tenth level is the hardest of its ten in %d of %d runs of ten (%.1f %%); a peak is a median "
                "%.2fx its run's mean, a level's slowest seed a median %.2fx its fastest\n",
                peakHardest, decades, decades ? 100.0 * peakHardest / decades : 0, median(saw), median(spread));
    std::printf("levels more than 1.6x as hard as the one before, off the peaks: %d\n", jumps);
    // Shapes, and what the deal leaves empty.
    std::map<std::string, int> shapes;
    int mostEmpty = 0, emptyAt = 0;
    for (int l = 1; l <= levels::kLevelsPerWorld; ++l) {
      std::string error;
      const std::optional<Board> b = LoadBoard(a.assets, w, l, error);
      if (!b) continue;
      ++shapes[levels::ShapeKey(*b)];
      const int empty = levels::EmptyAtStart(*b) * 100 / levels::Count(*b).cells;
      if (empty > mostEmpty) mostEmpty = empty, emptyAt = l;
    }
    int most = 0;
    for (const auto& [k, uses] : shapes) most = std::max(most, uses);
    std::printf("shapes: %zu different, the most used %d times; at most %d %% of a board empty at the deal (level %d)\n",
                shapes.size(), most, mostEmpty, emptyAt);
    // The teaching order: each element's first level against its neighbours.
    for (int e = 1; e < levels::kElements; ++e) {
      int first = 0, after = 0;
      for (int l = 1; l <= levels::kLevelsPerWorld; ++l) {
        std::string error;
        const std::optional<Board> b = LoadBoard(a.assets, w, l, error);
        if (!b || !levels::ElementsOf(*b)[static_cast<std::size_t>(e)]) continue;
        if (!first) first = l;
        else ++after;
      }
      std::string alone = "-", easier = "-";
      if (first) {
        std::string error;
        const std::array<bool, levels::kElements> shown = levels::ElementsOf(*LoadBoard(a.assets, w, first, error));
        int others = 0;
        for (int o = 1; o < levels::kElements; ++o)
          others += o != e && shown[static_cast<std::size_t>(o)] &&
                    !(e == static_cast<int>(levels::Element::Islands) && o == static_cast<int>(levels::Element::Holes));
        alone = others == 0 ? "alone" : "with " + std::to_string(others) + " other elements";
        if (rows[first] && first > 1 && first < levels::kLevelsPerWorld && rows[first - 1] && rows[first + 1]) {
          const double m = levels::MeanTime(*rows[first]);
          easier = m < levels::MeanTime(*rows[first - 1]) && m < levels::MeanTime(*rows[first + 1])
                       ? "easier than both neighbours"
                       : "NOT easier than both neighbours";
        }
      }
      std::printf("%-13s first on level %4d (%s, %s), then on %d more levels\n",
                  std::string(levels::ElementName(static_cast<levels::Element>(e))).c_str(), first, alone.c_str(),
                  easier.c_str(), after);
    }
  }
  return 0;
}

// Hands over the rows in the report's order, by world and then by level.
int Plot(const Args& a) {
  const Report report = LoadReport(a.report);
  std::vector<levels::ReportRow> rows;
  for (const auto& [key, row] : report.rows) rows.push_back(row);
  if (!WriteFile(a.svg, levels::CurveSvg(rows))) {
    std::fprintf(stderr, "facet-levels: cannot write %s\n", a.svg.c_str());
    return 1;
  }
  std::printf("wrote %s\n", a.svg.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Args a = Parse(argc, argv);
  if (a.command == "make") return RunLevels(a, true);
  if (a.command == "verify") return RunLevels(a, false);
  if (a.command == "regen") return Regen(a);
  if (a.command == "classic") return Classic(a);
  if (a.command == "plot") return Plot(a);
  if (a.command == "stats") return Stats(a);
  if (a.command == "play") return PlayOne(a, a.jobs);
  Usage("unknown command " + a.command);
}
