// A whole file read into memory at once; `ok` tells whether it could be opened.
#pragma once

#include <string>

std::string ReadFileBytes(const std::string& path, bool& ok);
