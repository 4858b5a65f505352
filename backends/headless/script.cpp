#include "backends/headless/script.h"

#include <cmath>
#include <utility>

#include "engine/text_parse.h"

namespace {

bool ParseReal(std::string_view s, double& out) {
  double v = 0;
  if (!eng::ParseWhole(s, v) || !std::isfinite(v)) return false;
  out = v;
  return true;
}

struct Command {
  std::string_view word;
  ScriptEvent::Kind kind;
  ScriptEvent::Space space;
};

constexpr Command kCommands[] = {
    {"press", ScriptEvent::Kind::Press, ScriptEvent::Space::Screen},
    {"move", ScriptEvent::Kind::Move, ScriptEvent::Space::Screen},
    {"release", ScriptEvent::Kind::Release, ScriptEvent::Space::Screen},
    {"pressw", ScriptEvent::Kind::Press, ScriptEvent::Space::World},
    {"movew", ScriptEvent::Kind::Move, ScriptEvent::Space::World},
    {"releasew", ScriptEvent::Kind::Release, ScriptEvent::Space::World},
    {"back", ScriptEvent::Kind::Back, ScriptEvent::Space::Screen},
    {"tap", ScriptEvent::Kind::Tap, ScriptEvent::Space::Board},
    {"swap", ScriptEvent::Kind::Swap, ScriptEvent::Space::Board},
};

size_t ArgumentCount(ScriptEvent::Kind kind) {
  switch (kind) {
    case ScriptEvent::Kind::Back:
      return 0;
    case ScriptEvent::Kind::Swap:
      return 4;
    case ScriptEvent::Kind::Press:
    case ScriptEvent::Kind::Move:
    case ScriptEvent::Kind::Release:
    case ScriptEvent::Kind::Tap:
      return 2;
  }
  return 0;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// One non-blank, comment-free line; the problem (without the line number) on failure.
bool ParseLine(const std::vector<std::string_view>& tok, ScriptEvent& ev, std::string& problem, bool boardCells) {
  if (!ParseReal(tok[0], ev.time)) {
    problem = "the line must start with a time in seconds, not " + Quoted(tok[0]);
    return false;
  }
  if (ev.time < 0) {
    problem = "the time " + Quoted(tok[0]) + " is negative";
    return false;
  }
  if (tok.size() < 2) {
    problem = "a command must follow the time";
    return false;
  }
  const Command* cmd = nullptr;
  for (const Command& c : kCommands)
    if (c.word == tok[1]) cmd = &c;
  if (!cmd) {
    problem = "unknown command " + Quoted(tok[1]) + " (press, move, release, pressw, movew, releasew, back, tap, swap)";
    return false;
  }
  ev.kind = cmd->kind;
  ev.space = cmd->space;
  const size_t want = ArgumentCount(cmd->kind);
  if (tok.size() - 2 != want) {
    problem = Quoted(cmd->word) + " takes " + std::to_string(want) + " number" + (want == 1 ? "" : "s") + ", not " +
              std::to_string(tok.size() - 2);
    return false;
  }
  if (cmd->space == ScriptEvent::Space::Board) {
    if (!boardCells) {
      problem = Quoted(cmd->word) + " needs the game's board coordinates, which this build does not provide";
      return false;
    }
    int v[4] = {};
    for (size_t i = 0; i < want; ++i)
      if (!eng::ParseWhole(tok[2 + i], v[i])) {
        problem = "board cells are whole numbers, not " + Quoted(tok[2 + i]);
        return false;
      }
    ev.at = {static_cast<float>(v[0]), static_cast<float>(v[1])};
    if (cmd->kind == ScriptEvent::Kind::Swap) ev.to = {static_cast<float>(v[2]), static_cast<float>(v[3])};
    return true;
  }
  if (want == 2) {
    double x = 0, y = 0;
    if (!ParseReal(tok[2], x) || !ParseReal(tok[3], y)) {
      problem = "coordinates must be numbers, not " + Quoted(std::string(tok[2]) + " " + std::string(tok[3]));
      return false;
    }
    ev.at = {static_cast<float>(x), static_cast<float>(y)};
  }
  return true;
}

}  // namespace

std::string_view CommandName(ScriptEvent::Kind kind, ScriptEvent::Space space) {
  for (const Command& c : kCommands)
    if (c.kind == kind && c.space == space) return c.word;
  return "?";
}

bool ParseScript(std::string_view text, std::vector<ScriptEvent>& out, std::string& error, bool boardCells) {
  std::vector<ScriptEvent> events;
  int lineNo = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> tok = eng::SplitWords(line);
    if (tok.empty()) continue;
    ScriptEvent ev;
    ev.line = lineNo;
    std::string problem;
    if (!ParseLine(tok, ev, problem, boardCells)) {
      error = "script line " + std::to_string(lineNo) + ": " + problem;
      return false;
    }
    events.push_back(ev);
  }
  out.insert(out.end(), events.begin(), events.end());
  return true;
}
