#include "tools/level_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/compat/charconv.h"

namespace levels {
namespace {

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t at = line.find('\t');
    out.push_back(line.substr(0, at));
    if (at == std::string_view::npos) return out;
    line.remove_prefix(at + 1);
  }
}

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

double Mean(const ReportRow& r) { return (r.time[0] + r.time[1] + r.time[2]) / 3; }

constexpr int kFields = 17;

}  // namespace

std::string_view WorldName(World world) { return world == World::Primary ? "primary" : "secondary"; }

std::optional<World> WorldNamed(std::string_view name) {
  if (name == "primary") return World::Primary;
  if (name == "secondary") return World::Secondary;
  return std::nullopt;
}

std::string ReportHeader() {
  return "world\tlevel\tseed\tcells\tlayered\tlayers\tice\tlocks\ttime1\ttime2\ttime3\tstars1\tstars2\tstars3\t"
         "score1\tscore2\tscore3\n";
}

std::string FormatRow(const ReportRow& r) {
  std::string s = r.world + '\t' + std::to_string(r.level) + '\t' + (r.seed < 0 ? "-" : std::to_string(r.seed));
  for (int v : {r.counts.cells, r.counts.layered, r.counts.layers, r.counts.ice, r.counts.locks})
    s += '\t' + std::to_string(v);
  for (double t : r.time) s += '\t' + Fixed(t, 2);
  for (int v : r.stars) s += '\t' + std::to_string(v);
  for (int v : r.score) s += '\t' + std::to_string(v);
  return s + '\n';
}

bool ParseReport(std::string_view text, std::vector<ReportRow>& rows, std::string& error) {
  rows.clear();
  int lineNo = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNo;
    if (lineNo == 1) {
      if (std::string(line) + '\n' != ReportHeader()) {
        error = "line 1 is not the report header";
        return false;
      }
      continue;
    }
    const std::vector<std::string_view> f = Fields(line);
    ReportRow r;
    bool ok = f.size() == kFields;
    if (ok) {
      r.world = std::string(f[0]);
      ok = Number(f[1], r.level) && (f[2] == "-" || Number(f[2], r.seed)) && Number(f[3], r.counts.cells) &&
           Number(f[4], r.counts.layered) && Number(f[5], r.counts.layers) && Number(f[6], r.counts.ice) &&
           Number(f[7], r.counts.locks);
      for (int i = 0; ok && i < 3; ++i)
        ok = Number(f[8 + i], r.time[i]) && Number(f[11 + i], r.stars[i]) && Number(f[14 + i], r.score[i]);
    }
    if (!ok) {
      error = "line " + std::to_string(lineNo) + " is malformed";
      return false;
    }
    rows.push_back(r);
  }
  return true;
}

std::string CurveSvg(const std::vector<ReportRow>& rows) {
  constexpr double W = 960, H = 520, L = 64, R = 24, T = 48, B = 56;
  constexpr double kMaxTime = 300;
  auto px = [&](double level) { return L + (level - 1) / (kLevelsPerWorld - 1) * (W - L - R); };
  auto py = [&](double t) { return H - B - std::min(t, kMaxTime) / kMaxTime * (H - T - B); };
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fixed(W, 0) + "\" height=\"" + Fixed(H, 0) +
                  "\" viewBox=\"0 0 " + Fixed(W, 0) + " " + Fixed(H, 0) + "\" font-family=\"sans-serif\" font-size=\"13\">\n";
  s += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  s += "<text x=\"" + Fixed(W / 2, 0) + "\" y=\"26\" text-anchor=\"middle\" font-size=\"16\">Bot play time per level (mean of 3 seeds)</text>\n";
  for (int t = 0; t <= 300; t += 50) {
    s += "<line x1=\"" + Fixed(L, 1) + "\" x2=\"" + Fixed(W - R, 1) + "\" y1=\"" + Fixed(py(t), 1) + "\" y2=\"" +
         Fixed(py(t), 1) + "\" stroke=\"#e4e4e4\"/>\n";
    s += "<text x=\"" + Fixed(L - 8, 1) + "\" y=\"" + Fixed(py(t) + 4, 1) + "\" text-anchor=\"end\">" +
         std::to_string(t) + " s</text>\n";
  }
  for (int n = 1; n <= kLevelsPerWorld; n += n == 1 ? 249 : 250) {
    s += "<text x=\"" + Fixed(px(n), 1) + "\" y=\"" + Fixed(H - B + 20, 1) + "\" text-anchor=\"middle\">" +
         std::to_string(n) + "</text>\n";
  }
  s += "<text x=\"" + Fixed((L + W - R) / 2, 0) + "\" y=\"" + Fixed(H - 12, 0) + "\" text-anchor=\"middle\">level</text>\n";
  struct Series {
    const char* world;
    const char* colour;
    double clock;
  };
  const Series series[] = {{"primary", "#2f6fd0", 250}, {"secondary", "#d0452f", 300}};
  for (const Series& w : series) {
    s += "<line x1=\"" + Fixed(L, 1) + "\" x2=\"" + Fixed(W - R, 1) + "\" y1=\"" + Fixed(py(w.clock), 1) + "\" y2=\"" +
         Fixed(py(w.clock), 1) + "\" stroke=\"" + w.colour + "\" stroke-dasharray=\"6 4\" stroke-opacity=\"0.7\"/>\n";
    std::vector<std::pair<int, double>> pts;
    for (const ReportRow& r : rows)
      if (r.world == w.world) pts.emplace_back(r.level, Mean(r));
    std::sort(pts.begin(), pts.end());
    s += "<g fill=\"" + std::string(w.colour) + "\" fill-opacity=\"0.35\">\n";
    for (auto [n, t] : pts) s += "<circle cx=\"" + Fixed(px(n), 1) + "\" cy=\"" + Fixed(py(t), 1) + "\" r=\"1.6\"/>\n";
    s += "</g>\n";
    // A moving mean over 25 levels shows the trend through the sawtooth.
    std::string line;
    constexpr int kHalf = 12;
    for (std::size_t i = 0; i < pts.size(); i += 5) {
      double sum = 0;
      int n = 0;
      for (std::size_t j = i >= kHalf ? i - kHalf : 0; j < std::min(pts.size(), i + kHalf + 1); ++j) sum += pts[j].second, ++n;
      line += (line.empty() ? "M" : " L") + Fixed(px(pts[i].first), 1) + " " + Fixed(py(sum / n), 1);
    }
    if (!line.empty())
      s += "<path d=\"" + line + "\" fill=\"none\" stroke=\"" + w.colour + "\" stroke-width=\"2\"/>\n";
  }
  s += "<g font-size=\"13\">\n";
  s += "<rect x=\"" + Fixed(L + 14, 0) + "\" y=\"" + Fixed(T + 4, 0) + "\" width=\"12\" height=\"12\" fill=\"#2f6fd0\"/>\n";
  s += "<text x=\"" + Fixed(L + 32, 0) + "\" y=\"" + Fixed(T + 15, 0) + "\">primary world (clock 250 s, dashed)</text>\n";
  s += "<rect x=\"" + Fixed(L + 14, 0) + "\" y=\"" + Fixed(T + 24, 0) + "\" width=\"12\" height=\"12\" fill=\"#d0452f\"/>\n";
  s += "<text x=\"" + Fixed(L + 32, 0) + "\" y=\"" + Fixed(T + 35, 0) + "\">secondary world (clock 300 s, dashed)</text>\n";
  s += "</g>\n</svg>\n";
  return s;
}

}  // namespace levels
