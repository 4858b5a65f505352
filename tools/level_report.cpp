/*
 * Turns level report rows into tab-separated text and back, and draws the rows as an SVG
 * difficulty chart. ReportHeader, FormatRow and ParseReport share one column order, so a change to
 * one must be made in all three. ParseReport splits each line with Fields and converts the pieces
 * with Number, accepting a row only if every piece fits. CurveSvg lays out four panels and has
 * DrawPanel fill each one, picking rows by world text and level range. The functions keep no state
 * between calls.
 */
#include "tools/level_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/compat/charconv.h"

namespace levels {
namespace {

// Keeps empty fields, so "a\t\tb" gives three and an empty line gives one. The views point into
// the caller's text, which must outlive them.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t at = line.find('\t');
    out.push_back(line.substr(0, at));
    if (at == std::string_view::npos) return out;
    line.remove_prefix(at + 1);
  }
}

// Succeeds only if the number takes up the whole field, so "12x" is refused.
template <class T>
bool Number(std::string_view s, T& out) {
  const auto [end, ec] = eng::FromChars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

std::string Fixed(double v, int places) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", places, v);
  return buf;
}

constexpr std::size_t kN = kSeedsPerLevel;
constexpr std::size_t kCountFields = 9;  // world .. empty
// With five seeds this is 9 + 5 * 5 = 34 columns.
constexpr std::size_t kFields = kCountFields + 5 * kN;

}  // namespace

double MeanTime(const ReportRow& r) {
  double sum = 0;
  for (double t : r.time) sum += t;
  return sum / kN;
}

double WorstTime(const ReportRow& r) { return *std::max_element(r.time.begin(), r.time.end()); }

std::string_view WorldName(World world) { return world == World::Primary ? "primary" : "secondary"; }

// Matches the exact lower-case names; anything else, "classic" included, gives nullopt.
std::optional<World> WorldNamed(std::string_view name) {
  if (name == "primary") return World::Primary;
  if (name == "secondary") return World::Secondary;
  return std::nullopt;
}

// The seed columns are grouped by measure, not by seed: time1..time5 come first, then
// stars1..stars5, and so on.
std::string ReportHeader() {
  std::string s = "world\tlevel\tseed\tcells\tlayered\tlayers\tice\tlocks\tempty";
  for (const char* name : {"time", "stars", "score", "fast_time", "fast_stars"})
    for (std::size_t i = 1; i <= kN; ++i) {
      s += '\t';  // appended piece by piece: GCC bug 105329's false -Wrestrict
      s += name;
      s += std::to_string(i);
    }
  return s + "\n";
}

std::string FormatRow(const ReportRow& r) {
  // A negative seed is written as "-", which ParseReport reads back as the field's default of -1.
  std::string s = r.world + '\t' + std::to_string(r.level) + '\t' + (r.seed < 0 ? "-" : std::to_string(r.seed));
  for (int v : {r.counts.cells, r.counts.layered, r.counts.layers, r.counts.ice, r.counts.locks, r.empty})
    s += '\t' + std::to_string(v);
  // Times are rounded to two decimals, so 123.456 comes back from the file as 123.46.
  for (double t : r.time) s += '\t' + Fixed(t, 2);
  for (int v : r.stars) s += '\t' + std::to_string(v);
  for (int v : r.score) s += '\t' + std::to_string(v);
  for (double t : r.fastTime) s += '\t' + Fixed(t, 2);
  for (int v : r.fastStars) s += '\t' + std::to_string(v);
  return s + '\n';
}

// Empty text succeeds with no rows. On failure, rows keeps the lines read before the bad one. A
// blank line between rows counts as malformed.
bool ParseReport(std::string_view text, std::vector<ReportRow>& rows, std::string& error) {
  rows.clear();
  int lineNo = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The last line may lack its newline; then the whole remainder is consumed, which ends the
    // loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNo;
    if (lineNo == 1) {
      // The split dropped the newline that ReportHeader includes, so it is put back before
      // comparing.
      if (std::string(line) + '\n' != ReportHeader()) {
        error = "line 1 is not the report header";
        return false;
      }
      continue;
    }
    const std::vector<std::string_view> f = Fields(line);
    ReportRow r;
    // The count is checked first because the indexing below relies on all kFields entries being
    // there.
    bool ok = f.size() == kFields;
    if (ok) {
      r.world = std::string(f[0]);
      ok = Number(f[1], r.level) && (f[2] == "-" || Number(f[2], r.seed)) && Number(f[3], r.counts.cells) &&
           Number(f[4], r.counts.layered) && Number(f[5], r.counts.layers) && Number(f[6], r.counts.ice) &&
           Number(f[7], r.counts.locks) && Number(f[8], r.empty);
      for (std::size_t i = 0; ok && i < kN; ++i) {
        // Column of this seed's time; its other measures follow at intervals of kN. For i = 2 the
        // columns are 11, 16, 21, 26 and 31.
        const std::size_t at = kCountFields + i;
        ok = Number(f[at], r.time[i]) && Number(f[at + kN], r.stars[i]) && Number(f[at + 2 * kN], r.score[i]) &&
             Number(f[at + 3 * kN], r.fastTime[i]) && Number(f[at + 4 * kN], r.fastStars[i]);
      }
    }
    if (!ok) {
      error = "line " + std::to_string(lineNo) + " is malformed";
      return false;
    }
    rows.push_back(r);
  }
  return true;
}

namespace {

// The world text must equal ReportRow::world, since DrawPanel selects rows by it. The clock is in
// seconds.
struct Series {
  const char* world;
  const char* title;
  const char* colour;
  double clock;
};
constexpr Series kSeries[] = {{"primary", "primary world, clock 250 s", "#2f6fd0", 250},
                              {"secondary", "secondary world, clock 300 s", "#d0452f", 300}};

struct Panel {
  double left, right, top, bottom;  // pixels
  int from, to;                     // levels
};

// One world's levels from..to: the seed spread as bars, the means as dots
// (joined when the panel is zoomed in), and a moving mean over long ranges.
std::string DrawPanel(const std::vector<ReportRow>& rows, const Series& w, const Panel& p, bool title) {
  constexpr double kMaxTime = 300;
  // A span of 1 to 100 counts as zoomed, 1 to 2000 does not.
  const bool zoomed = p.to - p.from < 200;
  // Maps from to the left edge and to to the right edge, so the two must differ.
  auto px = [&](double level) { return p.left + (level - p.from) / (p.to - p.from) * (p.right - p.left); };
  // SVG y grows downwards, so 0 s sits at the bottom and 300 s at the top. Longer times are
  // clamped to the top edge.
  auto py = [&](double t) { return p.bottom - std::min(t, kMaxTime) / kMaxTime * (p.bottom - p.top); };
  std::string s;
  for (int t = 0; t <= 300; t += 50) {
    s += "<line x1=\"" + Fixed(p.left, 1) + "\" x2=\"" + Fixed(p.right, 1) + "\" y1=\"" + Fixed(py(t), 1) + "\" y2=\"" +
         Fixed(py(t), 1) + "\" stroke=\"#e4e4e4\"/>\n";
    s += "<text x=\"" + Fixed(p.left - 8, 1) + "\" y=\"" + Fixed(py(t) + 4, 1) + "\" text-anchor=\"end\">" +
         std::to_string(t) + " s</text>\n";
  }
  const int step = zoomed ? 10 : 250;
  // A panel starting at 1 jumps from there to the step itself, giving 1, 10, 20 rather than 1, 11,
  // 21.
  for (int n = p.from; n <= p.to; n = n == p.from && p.from == 1 ? step : n + step)
    s += "<text x=\"" + Fixed(px(n), 1) + "\" y=\"" + Fixed(p.bottom + 18, 1) + "\" text-anchor=\"middle\">" +
         std::to_string(n) + "</text>\n";
  const std::string heading = std::string(w.title) + (zoomed ? ", levels " + std::to_string(p.from) + "-" +
                                                                  std::to_string(p.to) + ": the saw"
                                                            : " (dashed: the clock; dotted: 10 % left)");
  if (title)
    s += "<text x=\"" + Fixed(p.left + 10, 0) + "\" y=\"" + Fixed(p.top + 16, 0) + "\" fill=\"" + w.colour + "\">" +
         heading + "</text>\n";
  // For a 250 s clock the lines lie at 250 and 225 s.
  for (double at : {w.clock, w.clock * (1 - kMinClockLeft)})
    s += "<line x1=\"" + Fixed(p.left, 1) + "\" x2=\"" + Fixed(p.right, 1) + "\" y1=\"" + Fixed(py(at), 1) + "\" y2=\"" +
         Fixed(py(at), 1) + "\" stroke=\"" + w.colour + "\" stroke-dasharray=\"" + (at == w.clock ? "6 4" : "2 3") +
         "\" stroke-opacity=\"0.8\"/>\n";
  std::vector<const ReportRow*> pts;
  for (const ReportRow& r : rows)
    if (r.world == w.world && r.level >= p.from && r.level <= p.to) pts.push_back(&r);
  // The joined line and the moving mean need level order, which the rows' file order need not
  // give.
  std::sort(pts.begin(), pts.end(), [](const ReportRow* a, const ReportRow* b) { return a->level < b->level; });
  s += "<g stroke=\"" + std::string(w.colour) + "\" stroke-opacity=\"" + (zoomed ? "0.45" : "0.18") +
       "\" stroke-width=\"" + (zoomed ? "2" : "0.6") + "\">\n";
  for (const ReportRow* r : pts) {
    const double lo = *std::min_element(r->time.begin(), r->time.end());
    s += "<line x1=\"" + Fixed(px(r->level), 1) + "\" x2=\"" + Fixed(px(r->level), 1) + "\" y1=\"" + Fixed(py(lo), 1) +
         "\" y2=\"" + Fixed(py(WorstTime(*r)), 1) + "\"/>\n";
  }
  s += "</g>\n<g fill=\"" + std::string(w.colour) + "\" fill-opacity=\"" + (zoomed ? "0.9" : "0.45") + "\">\n";
  for (const ReportRow* r : pts)
    s += "<circle cx=\"" + Fixed(px(r->level), 1) + "\" cy=\"" + Fixed(py(MeanTime(*r)), 1) + "\" r=\"" +
         (zoomed ? "2.4" : "1.3") + "\"/>\n";
  s += "</g>\n";
  std::string line;
  if (zoomed) {
    for (const ReportRow* r : pts)
      line += (line.empty() ? "M" : " L") + Fixed(px(r->level), 1) + " " + Fixed(py(MeanTime(*r)), 1);
  } else {
    // Averages up to 12 rows on either side, 25 in all, at every fifth row. The window shrinks at
    // the ends: the first point averages 13 rows. It counts rows present, so gaps in the levels
    // widen its span.
    constexpr std::size_t kHalf = 12;
    for (std::size_t i = 0; i < pts.size(); i += 5) {
      double sum = 0;
      int n = 0;
      // The test keeps the unsigned subtraction from wrapping below zero.
      for (std::size_t j = i >= kHalf ? i - kHalf : 0; j < std::min(pts.size(), i + kHalf + 1); ++j)
        sum += MeanTime(*pts[j]), ++n;
      line += (line.empty() ? "M" : " L") + Fixed(px(pts[i]->level), 1) + " " + Fixed(py(sum / n), 1);
    }
  }
  // With no matching rows the path is left out, while the grid and labels are still drawn.
  if (!line.empty())
    s += "<path d=\"" + line + "\" fill=\"none\" stroke=\"#202020\" stroke-width=\"" + (zoomed ? "1" : "1.6") + "\"/>\n";
  return s;
}

}  // namespace

std::string CurveSvg(const std::vector<ReportRow>& rows) {
  // A panel per world over all levels, one above the other, then both
  // worlds' first hundred levels side by side, where the saw shows.
  constexpr double W = 960, PanelH = 280, ZoomH = 220, L = 64, R = 24, Top = 44, Gap = 56, B = 40;
  constexpr double H = Top + 2 * PanelH + ZoomH + 2 * Gap + B + 10;
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fixed(W, 0) + "\" height=\"" + Fixed(H, 0) +
                  "\" viewBox=\"0 0 " + Fixed(W, 0) + " " + Fixed(H, 0) + "\" font-family=\"sans-serif\" font-size=\"13\">\n";
  s += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  // The seed count and the 25-level window are plain text here, so they must be kept in step with
  // kSeedsPerLevel and kHalf.
  s += "<text x=\"" + Fixed(W / 2, 0) + "\" y=\"24\" text-anchor=\"middle\" font-size=\"16\">Human-paced bot: play time per "
       "level (dot: mean of 5 seeds; bar: fastest to slowest seed; line: mean over 25 levels)</text>\n";
  for (int i = 0; i < 2; ++i) {
    const double top = Top + i * (PanelH + Gap);
    s += DrawPanel(rows, kSeries[i], {L, W - R, top, top + PanelH, 1, kLevelsPerWorld}, true);
  }
  // Each zoomed panel is (960 - 64 - 24 - 56) / 2 = 408 wide, so they start at x = 64 and 528, and
  // the second ends at the right margin.
  const double zoomTop = Top + 2 * (PanelH + Gap), half = (W - L - R - Gap) / 2;
  for (int i = 0; i < 2; ++i) {
    const double left = L + i * (half + Gap);
    s += DrawPanel(rows, kSeries[i], {left, left + half, zoomTop, zoomTop + ZoomH, 1, 100}, true);
  }
  s += "<text x=\"" + Fixed((L + W - R) / 2, 0) + "\" y=\"" + Fixed(H - 8, 0) + "\" text-anchor=\"middle\">level</text>\n";
  s += "</svg>\n";
  return s;
}

}  // namespace levels
