#include "backend/LogLine.h"

#include <cstdio>

namespace TranzioBackend {

void LogLine(const std::string& text) {
    const std::string line = "tranzio-backend: " + text + "\n";
    // One call: stdio locks the stream for it, so lines from threads never interleave.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace TranzioBackend
