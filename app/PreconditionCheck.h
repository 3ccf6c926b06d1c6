#pragma once

#include <string>
#include <vector>

// The notices the window shows at start-up about missing pieces next to the program, in
// the order they are shown: the bin folder or each missing tool in it, then (on Windows)
// each missing library. Empty when everything is in place.
std::vector<std::string> MissingPreconditions(const std::string& appDir);
