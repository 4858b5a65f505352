/*
 * Turns script text into timed events, one line at a time. ParseScript cuts the text into lines
 * and words, and ParseLine reads the time, looks the command up in kCommands and fills in the
 * event, leaving name paths and drags to ParseClick and ParseDrag. Each parser returns false with
 * a problem text on bad input, to which ParseScript adds the line number. The first bad line ends
 * the parse, and the caller's list is then left as it was.
 */
#include "backends/headless/script.h"

#include <cmath>
#include <utility>

#include "engine/name_path.h"
#include "engine/text_parse.h"

namespace {

// Refuses infinities and NaN, and leaves `out` untouched on failure.
bool ParseReal(std::string_view s, double& out) {
  double v = 0;
  if (!eng::ParseWhole(s, v) || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Positions are floats: a number finite as a double can still be infinite
// once narrowed (1e39).
bool ParseCoordinate(std::string_view s, float& out) {
  double v = 0;
  if (!ParseReal(s, v)) return false;
  const float f = static_cast<float>(v);
  if (!std::isfinite(f)) return false;
  out = f;
  return true;
}

// One row of the command table: the word in the script and the kind and space its event gets.
struct Command {
  std::string_view word;
  ScriptEvent::Kind kind;
  ScriptEvent::Space space;
};

// The words must differ, and so must the pairs of kind and space, because CommandName searches the
// table backwards by pair: press and pressw share a kind and are told apart by space. A row in
// Board space also makes ParseLine read whole cells in place of coordinates.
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
    {"click", ScriptEvent::Kind::Click, ScriptEvent::Space::Screen},
    {"drag", ScriptEvent::Kind::Drag, ScriptEvent::Space::Screen},
    {"wheel", ScriptEvent::Kind::Wheel, ScriptEvent::Space::Screen},
    {"focus-lost", ScriptEvent::Kind::FocusLost, ScriptEvent::Space::Screen},
    {"minimize", ScriptEvent::Kind::Minimize, ScriptEvent::Space::Screen},
    {"restore", ScriptEvent::Kind::Restore, ScriptEvent::Space::Screen},
    {"message", ScriptEvent::Kind::Message, ScriptEvent::Space::Screen},
};

// Numbers a command takes; Drag's fifth, the duration, may be left out, and
// Click takes a name path instead.
size_t ArgumentCount(ScriptEvent::Kind kind) {
  switch (kind) {
    case ScriptEvent::Kind::Back:
    case ScriptEvent::Kind::Click:
    case ScriptEvent::Kind::Message:
    case ScriptEvent::Kind::FocusLost:
    case ScriptEvent::Kind::Minimize:
    case ScriptEvent::Kind::Restore:
      return 0;
    case ScriptEvent::Kind::Wheel:
      return 1;
    case ScriptEvent::Kind::Swap:
    case ScriptEvent::Kind::Drag:
      return 4;
    case ScriptEvent::Kind::Press:
    case ScriptEvent::Kind::Move:
    case ScriptEvent::Kind::Release:
    case ScriptEvent::Kind::Tap:
      return 2;
  }
  return 0;
}

std::string Quoted(std::string_view s) { return eng::Quoted(s); }

// The rest of the line after the command word, inner spacing kept: entity
// names may hold spaces ("Main Camera").
bool ParseClick(const std::vector<std::string_view>& tok, ScriptEvent& ev, std::string& problem, size_t first = 2) {
  if (tok.size() < first + 1) {
    problem = first == 2 ? "\"click\" takes a name path such as Canvas/Home/ClassicButton"
                         : "\"message\" takes a message name and a name path such as UnlockToGetScreenshot DataLoader";
    return false;
  }
  // The words are views into one line of text, so the stretch from the first one's start to the
  // last one's end holds the spaces between them: "1 click Canvas/Main Camera" gives the path
  // "Canvas/Main Camera". This would break if the words were copies.
  const char* begin = tok[first].data();
  const char* end = tok.back().data() + tok.back().size();
  ev.path.assign(begin, static_cast<size_t>(end - begin));
  if (!eng::ValidNamePath(ev.path)) {
    problem = "the name path " + Quoted(ev.path) + " has an empty name; names are joined by single \"/\"";
    return false;
  }
  return true;
}

bool ParseDrag(const std::vector<std::string_view>& tok, ScriptEvent& ev, std::string& problem) {
  // Six words are the time, the command and four numbers; a seventh is the duration. ParseLine has
  // already made sure of two words, so the subtraction in the message cannot wrap.
  if (tok.size() != 6 && tok.size() != 7) {
    problem = "\"drag\" takes 4 numbers and an optional duration, not " + std::to_string(tok.size() - 2) + " numbers";
    return false;
  }
  // The default stays in the fifth slot unless a seventh word overwrites it.
  double v[5] = {0, 0, 0, 0, kDefaultDragSeconds};
  for (size_t i = 2; i < tok.size(); ++i)
    if (!ParseReal(tok[i], v[i - 2]) || !std::isfinite(static_cast<float>(v[i - 2]))) {
      problem = "drag points and durations are numbers within float range, not " + Quoted(tok[i]);
      return false;
    }
  if (!(v[4] > 0)) {
    problem = "a drag lasts more than 0 seconds, not " + Quoted(tok.back());
    return false;
  }
  ev.at = {static_cast<float>(v[0]), static_cast<float>(v[1])};
  ev.to = {static_cast<float>(v[2]), static_cast<float>(v[3])};
  ev.duration = v[4];
  return true;
}

// One non-blank, comment-free line; the problem (without the line number) on failure.
bool ParseLine(const std::vector<std::string_view>& tok, ScriptEvent& ev, std::string& problem, bool boardCells) {
  // There is a first word to read because ParseScript skips lines without words.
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
    problem = "unknown command " + Quoted(tok[1]) +
              " (press, move, release, pressw, movew, releasew, back, tap, swap, click, drag, wheel, focus-lost, "
              "minimize, restore, message)";
    return false;
  }
  ev.kind = cmd->kind;
  ev.space = cmd->space;
  if (cmd->kind == ScriptEvent::Kind::Click) return ParseClick(tok, ev, problem);
  if (cmd->kind == ScriptEvent::Kind::Message) {
    // With no third word the message stays unset, and ParseClick then reports the line as too
    // short. In "1 message Unlock Data Loader" the message is Unlock and the path, read from the
    // fourth word on, is "Data Loader".
    if (tok.size() >= 3) ev.message = std::string(tok[2]);
    return ParseClick(tok, ev, problem, 3);
  }
  if (cmd->kind == ScriptEvent::Kind::Drag) return ParseDrag(tok, ev, problem);
  // Click, Message and Drag have returned by now, so the count is exact for the commands that
  // remain.
  const size_t want = ArgumentCount(cmd->kind);
  if (tok.size() - 2 != want) {
    problem = Quoted(cmd->word) + " takes " + std::to_string(want) + " number" + (want == 1 ? "" : "s") + ", not " +
              std::to_string(tok.size() - 2);
    return false;
  }
  if (cmd->space == ScriptEvent::Space::Board) {
    // Refused while parsing, so the script fails before any of its events is handed out.
    if (!boardCells) {
      problem = Quoted(cmd->word) + " needs the game's board coordinates, which this build does not provide";
      return false;
    }
    int v[4] = {};
    for (size_t i = 0; i < want; ++i)
      if (!eng::ParseWhole(tok[2 + i], v[i]) || v[i] < -kMaxBoardCell || v[i] > kMaxBoardCell) {
        problem = "board cells are whole numbers from " + std::to_string(-kMaxBoardCell) + " to " +
                  std::to_string(kMaxBoardCell) + ", not " + Quoted(tok[2 + i]);
        return false;
      }
    ev.at = {static_cast<float>(v[0]), static_cast<float>(v[1])};
    // "2 swap 3 4 3 5" goes from cell (3, 4) to cell (3, 5); a tap leaves `to` as it was.
    if (cmd->kind == ScriptEvent::Kind::Swap) ev.to = {static_cast<float>(v[2]), static_cast<float>(v[3])};
    return true;
  }
  if (cmd->kind == ScriptEvent::Kind::Wheel) {
    double steps = 0;
    if (!ParseReal(tok[2], steps)) {
      problem = "wheel steps are a number, not " + Quoted(tok[2]);
      return false;
    }
    ev.wheelSteps = static_cast<float>(steps);
    return true;
  }
  // Press, move and release in both screen and world space come here; commands without arguments,
  // such as back, fall through with nothing more to read.
  if (want == 2) {
    float x = 0, y = 0;
    if (!ParseCoordinate(tok[2], x) || !ParseCoordinate(tok[3], y)) {
      problem = "coordinates must be numbers within float range, not " + Quoted(tok[2]) + " " + Quoted(tok[3]);
      return false;
    }
    ev.at = {x, y};
  }
  return true;
}

}  // namespace

// Gives back the word a script would use for an event; a pair outside the table, such as Back in
// World space, gives "?".
std::string_view CommandName(ScriptEvent::Kind kind, ScriptEvent::Space space) {
  for (const Command& c : kCommands)
    if (c.kind == kind && c.space == space) return c.word;
  return "?";
}

bool ParseScript(std::string_view text, std::vector<ScriptEvent>& out, std::string& error, bool boardCells) {
  std::vector<ScriptEvent> events;
  int lineNo = 0;
  size_t pos = 0;
  // The test includes pos == size so that a last line without a newline is still read. Text ending
  // in a newline yields one more empty line, which is skipped, and pos then lies past the end.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    // A # starts a comment wherever it stands, so a name path cannot contain one.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> tok = eng::SplitWords(line);
    if (tok.empty()) continue;
    ScriptEvent ev;
    // Blank and comment lines are counted too, so the number matches the line in the text.
    ev.line = lineNo;
    std::string problem;
    if (!ParseLine(tok, ev, problem, boardCells)) {
      error = "script line " + std::to_string(lineNo) + ": " + problem;
      return false;
    }
    events.push_back(ev);
  }
  // Events are added after those already in `out`, in the order of the script and not sorted by
  // time.
  out.insert(out.end(), events.begin(), events.end());
  return true;
}
