// Any request the backend server takes: a report body of either kind, and the CTime and
// Token of a request through the three checks. What is accepted must hold what was read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "backend/ReportBody.h"
#include "backend/ReportKinds.h"
#include "backend/RequestCheck.h"

namespace {

void Require(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

void ReadAs(const std::string& body, const TranzioBackend::ReportKind& kind) {
    std::string error;
    const auto report = TranzioBackend::ReadReport(body, kind, error);
    Require(report.has_value() == error.empty());
    if (report) {
        Require(report->values.size() == kind.fields.size());
        for (std::size_t i = 0; i < kind.fields.size(); ++i) {
            Require(report->values[i].size() <= kind.fields[i].maxBytes);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace TranzioBackend;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ReadAs(text, ReportKinds::AppStart());
    ReadAs(text, ReportKinds::AppLogs());
    // The first line as CTime, the rest as Token, as a query string carries them.
    const std::size_t lineEnd = text.find('\n');
    const std::string ctime = text.substr(0, lineEnd);
    const std::string token = lineEnd == std::string::npos ? "" : text.substr(lineEnd + 1);
    const auto parsed = RequestCheck::ParseCTime(ctime);
    Require(!parsed || ctime.size() == 15);
    if (parsed) {
        RequestCheck::CTimeFresh(*parsed, *parsed, 300);
    }
    RequestCheck::Check("access-token", ctime, token, 1765584000, 300);
    return 0;
}
