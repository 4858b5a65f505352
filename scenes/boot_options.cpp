/*
 * Builds the command-line options that the programs share, each tying a flag to a variable of the
 * caller. The help texts are put together when an option is defined, so a default read from a
 * target must be in place by then.
 */
#include "scenes/boot_options.h"

#include <array>
#include <climits>
#include <cstdio>
#include <utility>
#include <vector>

#ifndef FACET_VERSION
#error "FACET_VERSION: the build passes the project's version to this file"
#endif

namespace scenes {
namespace {

// Only words the help: nothing here puts the default into the target, so the caller's text has to
// match what its program really does.
std::string Defaulted(std::string help, std::string_view byDefault) {
  return help + " (default: " + std::string(byDefault) + ")";
}

}  // namespace

std::string_view GameVersion() { return FACET_VERSION; }

eng::CommandOption AssetsOption(std::string& target, std::string_view byDefault) {
  return eng::TextOption("--assets", "DIR", Defaulted("game data: art, levels, font", byDefault), target);
}

eng::CommandOption PrefsOption(std::string& target, std::string_view byDefault) {
  return eng::TextOption("--prefs", "FILE", Defaulted("settings file, read and written", byDefault), target);
}

eng::CommandOption SeedOption(std::optional<uint64_t>& target, std::string_view byDefault) {
  return eng::WholeOption<uint64_t>("--seed", "N", Defaulted("random seed", byDefault), target, 0);
}

// The help shows the seed the target holds now, so the caller sets it before defining the option.
eng::CommandOption SeedOption(uint64_t& target) {
  return eng::WholeOption<uint64_t>("--seed", "N", Defaulted("random seed", std::to_string(target)), target, 0);
}

eng::CommandOption SceneOption(std::optional<std::string>& target, std::string help) {
  return eng::TextOption("--scene", "NAME", std::move(help), target, true);
}

eng::CommandOption SceneOption(std::string& target, std::string help) {
  return eng::TextOption("--scene", "NAME", std::move(help), target, true);
}

eng::CommandOption ModeOption(BootOptions& target) {
  // The words classic, first world and second world below go by position in PlayModes(), so a new
  // order there would mislabel the modes. The same array gives the accepted values, so with 0, 1
  // and 10 the help shows "0|1|10".
  const std::array<int, 3> modes = PlayModes();
  const std::string m[3] = {std::to_string(modes[0]), std::to_string(modes[1]), std::to_string(modes[2])};
  return eng::ChoiceOption("--mode", m[0] + "|" + m[1] + "|" + m[2],
                           "open a play scene: " + m[0] + " classic, " + m[1] + " first world, " + m[2] +
                               " second world",
                           target.mode, std::vector<int>(modes.begin(), modes.end()));
}

eng::CommandOption LevelOption(BootOptions& target) {
  // The default is only shown here; PlanBoot fills it in when target.level stays empty.
  return eng::WholeOption<int>("--level", "N", Defaulted("level to open in a play scene", std::to_string(kDefaultLevel)),
                               target.level, 1, INT_MAX);
}

eng::CommandOption ScriptOption(std::string& target) {
  return eng::TextOption("--script", "FILE", "input script (see docs/headless.md)", target);
}

eng::CommandOption JewelsOption(std::string& target, BootOptions* boot) {
  eng::CommandOption option = eng::TextOption(
      "--jewels", "FILE", "jewel layout laid over the first dealt board (see docs/jewel-layout.md)", target);
  // Wraps the option's own handler: the old one moves into the lambda and still receives the file
  // name after the flag is set. `boot` is held as a plain pointer, so it must outlive the option.
  if (boot)
    option.take = [take = std::move(option.take), boot](std::string_view file) {
      boot->jewels = true;
      return take(file);
    };
  return option;
}

eng::CommandOption UntilOption(double& target, double maxSeconds) {
  char shown[32];
  // %g leaves out trailing zeros, so 30 shows as "30" where std::to_string would give "30.000000".
  std::snprintf(shown, sizeof shown, "%g", target);
  return eng::SecondsOption("--until", "SECONDS", Defaulted("run every frame that starts before this time", shown),
                            target, maxSeconds);
}

}  // namespace scenes
