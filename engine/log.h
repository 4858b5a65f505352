// The diagnostic log: one line per event worth telling a person about.
// Lines go to stderr and are kept in memory so the headless runner can dump
// them and tests can assert on them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eng {

void LogLine(std::string_view line);
const std::vector<std::string>& LogLines();
void ClearLog();
// Tests silence stderr echo while still collecting lines.
void SetLogEcho(bool echo);

}  // namespace eng
