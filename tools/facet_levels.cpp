// facet-levels: makes, verifies and reports the shipped levels.
//
//   facet-levels make    [-j N] [--world W] [--from A] [--to B]
//       generates levels, has the bot play each on 3 seeds, ships a board only
//       when all 3 are won within the clock (else tries the next seed), writes
//       assets/Maps*/<n>.txt and the report rows; levels 1..10 are the
//       hand-made files, verified and reported
//   facet-levels verify  [-j N] [--world W] [--from A] [--to B] [--record]
//       plays the shipped files as they are: the full verification; with
//       --record, a run in which every level is won writes the measured
//       times, stars and scores into the report (after a change of the game)
//   facet-levels regen   [--world W] [--from A] [--to B]
//       regenerates from the report's seeds and compares with the files
//   facet-levels classic   plays classic play for 250 s into the report
//   facet-levels plot      draws docs/levels-curve.svg from the report
//
// Common: --assets DIR (default: the source tree's assets), --report FILE
// (default: <assets>/levels-report.tsv), --svg FILE.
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
using levels::World;

// Seconds between progress lines; make also saves the report at this interval.
constexpr double kProgressEvery = 5;

// The level range includes both ends. Paths left empty on the command line are filled in by Parse.
struct Args {
  std::string command;
  int jobs = 1;
  std::vector<World> worlds{World::Primary, World::Secondary};
  int from = 1, to = levels::kLevelsPerWorld;
  std::string assets, report, svg;
  bool record = false;  // verify: keep the measured rows when every level is won
};

// Exits with 2, so a wrong command line can be told from work that failed, which gives 1.
[[noreturn]] void Usage(const std::string& why) {
  std::fprintf(stderr, "facet-levels: %s\nusage: facet-levels make|verify|regen|classic|plot [-j N] [--world primary|secondary] "
               "[--from A] [--to B] [--assets DIR] [--report FILE] [--svg FILE] [--record]\n", why.c_str());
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

Args Parse(int argc, char** argv) {
  Args a;
  if (argc < 2) Usage("no command");
  a.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string f = argv[i];
    // The next argument, or null at the end of the line. An option that uses it also steps `i`
    // past it.
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (f == "-j") a.jobs = IntArg(f, v, 1, 64), ++i;
    else if (f == "--from") a.from = IntArg(f, v, 1, levels::kLevelsPerWorld), ++i;
    else if (f == "--to") a.to = IntArg(f, v, 1, levels::kLevelsPerWorld), ++i;
    else if (f == "--world") {
      const std::optional<World> w = v ? levels::WorldNamed(v) : std::nullopt;
      if (!w) Usage("--world takes primary or secondary");
      a.worlds = {*w};
      ++i;
    } else if (f == "--assets" && v) a.assets = v, ++i;
    else if (f == "--report" && v) a.report = v, ++i;
    else if (f == "--svg" && v) a.svg = v, ++i;
    else if (f == "--record") a.record = true;
    else Usage("unknown option " + f);
  }
  if (a.from > a.to) Usage("--from " + std::to_string(a.from) + " is above --to " + std::to_string(a.to));
  if (a.assets.empty()) a.assets = DefaultAssetsDir();
  if (a.report.empty()) a.report = a.assets + "/levels-report.tsv";
  // Assets in work/assets put the drawing at work/docs/levels-curve.svg.
  if (a.svg.empty()) a.svg = fs::path(a.assets).parent_path().string() + "/docs/levels-curve.svg";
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
  // Comes back in the worker's reply and finds the task again, since replies arrive in any order.
  int id = 0;
  World world = World::Primary;
  int level = 0;
  int seed = -1;  // generator seed; -1 hand-made or shipped
  Board board{};
};

// Runs after the first loss are not played and keep their zeros, so the times are complete only
// when `won` is true.
struct Outcome {
  bool won = false;
  std::array<bot::RunResult, 3> runs;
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

// The board is written under its level number in the worker's own folder, where the game will load
// it, and then played with each bot seed until one loses.
Outcome Play(const std::string& shadow, const Job& job) {
  Outcome o;
  WriteFile(LevelPath(shadow, job.world, job.level), levels::FormatLevel(job.board));
  o.won = true;
  for (std::size_t i = 0; i < levels::kBotSeeds.size(); ++i) {
    bot::RunOptions ro;
    ro.assetsDir = shadow;
    ro.mode = levels::ModeOf(job.world);
    ro.level = job.level;
    ro.seed = levels::kBotSeeds[i];
    ro.clock = levels::ClockOf(job.world);
    ro.logEcho = false;  // a worker's games are many; their lines would drown the report
    o.runs[i] = bot::PlayLevel(ro);
    if (!o.runs[i].won) {
      o.won = false;
      o.reason = "seed " + std::to_string(ro.seed) + ": " + o.runs[i].reason;
      break;  // one loss refuses the board; the other seeds need not play
    }
  }
  return o;
}

// One line of text: id, world, level, then the cells column by column. The generator seed is left
// out, since the parent keeps it in the Task.
std::string EncodeJob(const Job& j) {
  std::string s = std::to_string(j.id) + " " + std::to_string(static_cast<int>(j.world)) + " " + std::to_string(j.level);
  for (const auto& column : j.board)
    for (int c : column) s += " " + std::to_string(c);
  return s + "\n";
}

// Must read the fields in the order EncodeJob writes them. A line with too few numbers gives
// nullopt.
std::optional<Job> DecodeJob(const std::string& line) {
  std::istringstream in(line);
  Job j;
  int world = 0;
  if (!(in >> j.id >> world >> j.level)) return std::nullopt;
  j.world = world == 0 ? World::Primary : World::Secondary;
  for (auto& column : j.board)
    for (int& c : column)
      if (!(in >> c)) return std::nullopt;
  return j;
}

// The reason goes last because it may hold spaces, and its line breaks are replaced because a line
// break ends a reply. Times are rounded to four decimals here, so the report holds the rounded
// values.
std::string EncodeOutcome(int id, const Outcome& o) {
  std::string s = std::to_string(id) + " " + (o.won ? "1" : "0");
  for (const bot::RunResult& r : o.runs) {
    char buf[96];
    std::snprintf(buf, sizeof buf, " %.4f %d %d %d", r.timeUsed, r.stars, r.score, r.moves);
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
  for (bot::RunResult& r : o.runs)
    if (!(in >> r.timeUsed >> r.stars >> r.score >> r.moves)) return false;
  // Skips the separating space and takes the rest of the line. A won job has no reason, and
  // finding none is not an error.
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

// Needs an outcome with all three runs played; after an early loss the remaining columns would be
// zeros.
levels::ReportRow RowOf(World w, int level, int seed, const Board& b, const Outcome& o) {
  levels::ReportRow r;
  r.world = std::string(levels::WorldName(w));
  r.level = level;
  r.seed = seed;
  r.counts = levels::Count(b);
  for (int i = 0; i < 3; ++i) {
    r.time[i] = o.runs[i].timeUsed;
    r.stars[i] = o.runs[i].stars;
    r.score[i] = o.runs[i].score;
  }
  return r;
}

// ---- make and verify

struct Task {
  Task(World w, int n, bool gen) : world(w), level(n), generated(gen) {}
  World world;
  int level;
  bool generated;
  bool inFlight = false, done = false;
  Board board{};
  int seed = -1;
  // The canonical key of the board being tried, which Judge needs to release it from `used`.
  std::string key;
  // The search along the curve: the difficulty step tried next, how many
  // variants each step has used, and the best won board so far.
  int shift = static_cast<int>(levels::kShifts / 2);
  // Kept per step, so a search that returns to a step goes on with its next seed instead of
  // repeating boards.
  std::array<uint32_t, levels::kShifts> variants{};
  int attempts = 0;
  bool haveBest = false;
  // Has a meaning only while `haveBest` is true.
  double bestDistance = 0;
  Board bestBoard{};
  int bestSeed = -1;
  Outcome best;
};

constexpr int kAttemptsForBand = 4;  // after this many, the closest won board ships
// Checked before a board is generated; reaching it ends the whole run, not just the one level.
constexpr int kMaxAttempts = 40;
constexpr uint32_t kMaxVariants = 60;
// A board fits its place on the curve when its mean play time lies within
// these factors of the target.
constexpr double kBandLow = 0.65, kBandHigh = 1.5;

// Runs not played after a loss count as 0, so this is a true mean only when all three were played.
double MeanTime(const Outcome& o) { return (o.runs[0].timeUsed + o.runs[1].timeUsed + o.runs[2].timeUsed) / 3; }

// Decides on a generated board: ships it when all seeds are won and its play
// time fits the curve; otherwise keeps it if it is the closest won board yet,
// ships that one after kAttemptsForBand tries, and turns the search towards
// the curve. Keeps `used` holding exactly the keys of the boards still held.
void Judge(Task& t, Outcome& o, std::set<std::string>& used) {
  ++t.attempts;
  const double target = levels::TargetTime(t.world, t.level), mean = MeanTime(o);
  // For a target of 100 s the band is 65 to 150 s.
  const bool inBand = mean >= kBandLow * target && mean <= kBandHigh * target;
  // Taken now because `bestBoard` may be overwritten below, and the old board's key must still be
  // released then.
  const std::string bestKey = t.haveBest ? levels::CanonicalKey(t.bestBoard) : std::string();
  if (o.won && inBand) {
    if (t.haveBest && bestKey != t.key) used.erase(bestKey);
    return;
  }
  bool keep = false;
  if (o.won) {
    // The logarithm makes half and double the target equally far, about 0.69 each. The floor of 1
    // s keeps it finite for a mean of 0.
    const double distance = std::fabs(std::log(std::max(mean, 1.0) / target));
    if (!t.haveBest || distance < t.bestDistance) {
      if (t.haveBest) used.erase(bestKey);
      t.haveBest = true, t.bestDistance = distance, t.bestBoard = t.board, t.bestSeed = t.seed, t.best = o;
      keep = true;
    }
  }
  // Frees a rejected board's key, so the same board may still be used for another level of its
  // world.
  if (!keep) used.erase(t.key);
  // Play stops at the first loss, so a win in the third run means all three were won and the mean
  // is real. Every other case, a loss or a win that took too long, moves one step the other way.
  // At a target of 100 s, three wins with a mean of 50 s raise the step by one.
  const bool tooEasy = o.runs[2].won && mean < kBandLow * target;
  t.shift = std::clamp(t.shift + (tooEasy ? 1 : -1), 0, static_cast<int>(levels::kShifts) - 1);
  if (t.haveBest && t.attempts >= kAttemptsForBand) {
    // The outcome is replaced as well, so the caller sees a win and records the times that belong
    // to this board.
    t.board = t.bestBoard, t.seed = t.bestSeed, o = t.best;
    return;
  }
  // A win outside the band does not ship yet. Marking it lost makes the caller leave the task open
  // and count the board as refused.
  o.won = false;
}

// The time left is the clock less the slowest of a level's three runs: with a clock of 250 s, runs
// of 120, 180 and 150 s leave 70 s. Rows of neither world are passed over.
void Margins(const Report& report) {
  for (World w : {World::Primary, World::Secondary}) {
    double least = 1e9, most = 0, sum = 0;
    int n = 0, at = 0;
    for (const auto& [key, row] : report.rows) {
      if (row.world != levels::WorldName(w)) continue;
      const double worst = *std::max_element(row.time.begin(), row.time.end());
      const double margin = levels::ClockOf(w) - worst;
      if (margin < least) least = margin, at = row.level;
      most = std::max(most, worst);
      sum += (row.time[0] + row.time[1] + row.time[2]) / 3;
      ++n;
    }
    if (n == 0) continue;
    std::printf("%s: %d levels, mean play time %.1f s, longest %.1f s, least time left %.1f s (level %d)\n",
                std::string(levels::WorldName(w)).c_str(), n, sum / n, most, least, at);
  }
}

// Serves both make and verify: gathers the tasks, keeps the workers fed, and settles each reply.
// Only this process writes the shipped boards and the report; the workers write to their own
// folders.
int RunLevels(const Args& a, bool make) {
  std::vector<Task> tasks;
  // The canonical keys of the boards held in each world, which keep two levels of a world from
  // getting the same board.
  std::map<World, std::set<std::string>> used;
  for (World w : a.worlds) {
    // Boards outside the range stay as shipped and keep their keys.
    for (int n = 1; n <= levels::kLevelsPerWorld; ++n) {
      const bool inRange = n >= a.from && n <= a.to;
      const bool generated = make && n > levels::kHandMadeLevels;
      if (inRange && generated) {
        tasks.emplace_back(w, n, true);
        // A level to be generated does not load its present file, so that board's key is not
        // reserved against the new ones.
        continue;
      }
      std::string error;
      const std::optional<Board> b = LoadBoard(a.assets, w, n, error);
      if (!b) {
        // A gap outside the range is passed over, unless it is among the hand-made levels, which
        // must all be there.
        if (inRange || n <= levels::kHandMadeLevels) {
          std::fprintf(stderr, "facet-levels: %s\n", error.c_str());
          return 1;
        }
        continue;
      }
      used[w].insert(levels::CanonicalKey(*b));
      if (inRange) {
        Task t(w, n, false);
        t.board = *b;
        tasks.push_back(t);
      }
    }
  }
  // Loaded in full, so saving keeps the rows of levels this run does not touch.
  Report report = LoadReport(a.report);
  // Only the levels won in this run, for the closing summary.
  Report played;
  Pool pool(a.jobs, a.assets);
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  double lastProgress = 0;
  int doneCount = 0, tried = 0, refusedTotal = 0, failures = 0, nextId = 0;
  // Maps a job id to an index in `tasks`, whose order and size no longer change from here on.
  std::map<int, std::size_t> inFlight;
  std::size_t cursor = 0;

  // Picks the next open task, going round from the cursor so that all levels advance together.
  // Returns false when each task is done or being played.
  auto nextJob = [&](Job& job) -> bool {
    for (std::size_t k = 0; k < tasks.size(); ++k) {
      Task& t = tasks[(cursor + k) % tasks.size()];
      if (t.done || t.inFlight) continue;
      if (t.generated) {
        // The next seed at the chosen step that makes a board unlike any
        // other of its world.
        for (;;) {
          // Looked up again on each round, because a failed generation below may have changed the
          // step.
          uint32_t& variant = t.variants[static_cast<std::size_t>(t.shift)];
          if (variant >= kMaxVariants || t.attempts >= kMaxAttempts) {
            std::fprintf(stderr, "facet-levels: %s level %d: no distinct board the bot wins in %d attempts "
                         "(difficulty step %d has used %u seeds)\n",
                         std::string(levels::WorldName(t.world)).c_str(), t.level, t.attempts, t.shift, variant);
            std::exit(1);
          }
          std::string error;
          const uint32_t seed = levels::SeedOf(static_cast<uint32_t>(t.shift), variant++);
          const std::optional<Board> b = levels::Generate(t.world, t.level, seed, error);
          if (!b) {
            // At step 0 there is nothing less to ask for, so the loop goes on to that step's next
            // seed.
            if (t.shift > 0) --t.shift;  // no room at this step: ask for less
            continue;
          }
          const std::string key = levels::CanonicalKey(*b);
          // A duplicate uses up a seed but not an attempt, as attempts are counted in Judge, after
          // a board has been played.
          if (used[t.world].count(key)) continue;
          // Reserved before the board is played, so another level in flight cannot pick the same
          // one. Judge takes the key out again if the board is dropped.
          used[t.world].insert(key);
          t.board = *b, t.seed = static_cast<int>(seed), t.key = key;
          break;
        }
      }
      t.inFlight = true;
      job = {nextId, t.world, t.level, t.seed, t.board};
      inFlight[nextId++] = static_cast<std::size_t>(&t - tasks.data());
      cursor = (static_cast<std::size_t>(&t - tasks.data()) + 1) % tasks.size();
      return true;
    }
    return false;
  };

  for (;;) {
    int idle = 0;
    Job job;
    while (pool.Idle(idle) && nextJob(job)) pool.Send(idle, job), ++tried;
    // With no worker busy after the filling above, no task is open or in flight, and the work is
    // over.
    if (!pool.AnyBusy()) break;
    // The one-second limit lets the progress report below run while long games are still being
    // played.
    for (const std::string& line : pool.Collect(1000)) {
      int id = -1;
      Outcome o;
      if (!DecodeOutcome(line, id, o) || !inFlight.count(id)) {
        std::fprintf(stderr, "facet-levels: bad worker reply: %s\n", line.c_str());
        return 1;
      }
      Task& t = tasks[inFlight[id]];
      inFlight.erase(id);
      t.inFlight = false;
      // Must come before the tests below, since it may turn a win into a refusal or put an earlier
      // board, seed and outcome in place of this one.
      if (t.generated) Judge(t, o, used[t.world]);
      // A shipped or hand-made board is settled by a single job, won or lost; a generated one
      // stays open until Judge lets it pass.
      if (o.won || !t.generated) {
        t.done = true;
        ++doneCount;
        if (!o.won) {
          ++failures;
          std::printf("FAIL %s level %d: %s\n", std::string(levels::WorldName(t.world)).c_str(), t.level, o.reason.c_str());
        } else {
          played.Put(RowOf(t.world, t.level, t.seed, t.board, o));
          if (make) {
            report.Put(RowOf(t.world, t.level, t.seed, t.board, o));
          } else if (a.record) {
            // The board is the shipped one: its generator seed stays as stored.
            const levels::ReportRow* stored = report.Find(t.world, t.level);
            report.Put(RowOf(t.world, t.level, stored ? stored->seed : t.seed, t.board, o));
          }
        }
        // Written as soon as the level is settled. Hand-made levels are played and reported, but
        // their files are left alone.
        if (make && o.won && t.generated && !WriteFile(LevelPath(a.assets, t.world, t.level), levels::FormatLevel(t.board))) {
          std::fprintf(stderr, "facet-levels: cannot write %s\n", LevelPath(a.assets, t.world, t.level).c_str());
          return 1;
        }
      } else {
        ++refusedTotal;
      }
    }
    if (elapsed() - lastProgress >= kProgressEvery) {
      lastProgress = elapsed();
      std::fprintf(stderr, "facet-levels: %d/%zu levels, %d boards played, %d refused, %.1f min, %.3f levels/s per worker\n",
                   doneCount, tasks.size(), tried, refusedTotal, elapsed() / 60, doneCount / elapsed() / a.jobs);
      if (make) SaveReport(a.report, report);  // so an interrupted run keeps what it shipped
    }
  }
  const double secs = elapsed();
  std::printf("%s: %d levels (%d boards played, %d refused by the bot) in %.1f s on %d workers: %.3f levels/s per worker, "
              "%.3f boards/s per worker\n",
              make ? "make" : "verify", doneCount, tried, refusedTotal, secs, a.jobs, doneCount / secs / a.jobs,
              tried / secs / a.jobs);
  // A recording verify saves nothing unless every level was won, so the report does not end up
  // mixing old and new measurements.
  if (make || (a.record && failures == 0)) {
    if (!SaveReport(a.report, report)) {
      std::fprintf(stderr, "facet-levels: cannot write %s\n", a.report.c_str());
      return 1;
    }
  }
  Margins(played);
  if (failures) std::printf("%d levels lost by the bot\n", failures);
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
  for (int i = 0; i < 3; ++i) {
    ro.seed = levels::kBotSeeds[i];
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
  // One fixed level gives classic play a single key, so a new run replaces the row of the last.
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
  // The bot seed is the number given with -j, see main. The shipped assets are played directly, in
  // this process and without a worker.
  ro.seed = static_cast<uint64_t>(seed);
  ro.clock = levels::ClockOf(a.worlds.front());
  const bot::RunResult r = bot::PlayLevel(ro);
  std::printf("%s level %d seed %d: %s in %.2f s, %d moves, score %d, %d stars, %llu frames%s%s\n",
              std::string(levels::WorldName(a.worlds.front())).c_str(), ro.level, seed, r.won ? "won" : "lost",
              r.timeUsed, r.moves, r.score, r.stars, static_cast<unsigned long long>(r.frames),
              r.reason.empty() ? "" : ": ", r.reason.c_str());
  return r.won ? 0 : 1;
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
  // Borrows options meant for other commands: `play --from 12 -j 3` plays level 12 of the first
  // chosen world with bot seed 3.
  if (a.command == "play") return PlayOne(a, a.jobs);
  Usage("unknown command " + a.command);
}
