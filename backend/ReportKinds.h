#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace TranzioBackend {

// One member of a report body and the database column that keeps it.
struct ReportField {
    std::string member;    // name in the JSON body, e.g. "DeviceID"
    std::string column;    // column of the table, e.g. "device_id"
    std::size_t maxBytes;  // longer values are refused
};

// A kind of report the desktop program posts: its endpoint, its table and its fields. The
// first field is always CTime; the body also carries the Token, which is checked, not kept.
struct ReportKind {
    std::string endpoint;
    std::string table;
    std::vector<ReportField> fields;
};

namespace ReportKinds {

// Every text field but a log message: ids, versions, machine facts.
constexpr std::size_t kMaxFieldBytes = 4096;

const ReportKind& AppStart();  // p_app_start -> app_start
const ReportKind& AppLogs();   // p_app_logs -> app_logs

}  // namespace ReportKinds

}  // namespace TranzioBackend
