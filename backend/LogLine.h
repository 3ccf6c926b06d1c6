#pragma once

#include <string>

namespace TranzioBackend {

// Writes "tranzio-backend: <text>" as one whole line on standard error, from any thread.
void LogLine(const std::string& text);

}  // namespace TranzioBackend
