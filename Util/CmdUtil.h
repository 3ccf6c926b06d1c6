#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "Util/CommandLine.h"

class CmdUtil final {
public:
    // Runs the tool to its end (30 s to start, then 30 s to finish; a tool still running
    // is killed) and returns the non-empty lines of its standard output, split at every
    // carriage return and line feed.
    // cancel, when given and set meanwhile, ends the tool at once (the result is then empty).
    static std::vector<std::string> GetStdoutLineList(const CommandLine& command,
                                                      const std::atomic<bool>* cancel = nullptr);
};
