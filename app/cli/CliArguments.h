#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Cli {

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // "--quality" -> "90"
    std::set<std::string> flags;                  // "--shell"
};

// Splits the words after the command into positional arguments, the options that take a
// value ("--quality 90" or "--quality=90") and the flags ("--shell"); "--" ends the options.
// Prints a usage error and returns false for an unknown option or a missing value.
bool ParseArguments(const std::vector<std::string>& words,
                    const std::set<std::string>& valueOptions, Arguments& parsed,
                    const std::set<std::string>& flagOptions = {});

}  // namespace Cli
