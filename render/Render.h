#pragma once

#include <string>
#include <vector>

namespace ortalvin {

// Runs the companion tool on its command line, the program's name first;
// returns the exit status (0 written, 1 nothing could be drawn or written,
// 2 bad usage).
int runRender(const std::vector<std::string>& arguments);

} // namespace ortalvin
