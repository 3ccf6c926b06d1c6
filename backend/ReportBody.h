#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backend/ReportKinds.h"

namespace TranzioBackend {

// A report body, read.
struct Report {
    std::vector<std::string> values;  // in the order of the kind's fields; values[0] is CTime
    std::string token;
};

// Reads a body: a JSON object (valid UTF-8) holding each field of the kind and "Token" as
// strings within their bounds; other members are ignored. nullopt with the reason otherwise.
std::optional<Report> ReadReport(const std::string& body, const ReportKind& kind,
                                 std::string& error);

}  // namespace TranzioBackend
