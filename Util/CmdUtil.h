#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "Util/CommandLine.h"

class CmdUtil final {
public:
    // A tool's standard output is not taken beyond this many bytes.
    static constexpr std::size_t kLongestOutput = 4 * 1024 * 1024;

    // Runs the tool to its end (30 s to start, then 30 s to finish; a tool still running
    // is killed) and returns the non-empty lines of its standard output, split at every
    // carriage return and line feed, up to its first NUL, each line cut to
    // LineSplitter::kLongestLine. An output beyond kLongestOutput ends the tool at once
    // and gives no lines (with a log line), as does cancel when given and set meanwhile.
    static std::vector<std::string> GetStdoutLineList(const CommandLine& command,
                                                      const std::atomic<bool>* cancel = nullptr);
};
