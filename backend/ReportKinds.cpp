/*
 * Defines the two report kinds as function-local statics, built on first call and kept for the
 * program's life, so each call returns the same object. ReportStore::Add finds its cached insert
 * by comparing the kind's address, which depends on this.
 */
#include "backend/ReportKinds.h"

namespace TranzioBackend {

namespace ReportKinds {

namespace {

// A log message may hold a tool's whole error output: only the body's bound limits it.
constexpr std::size_t kMaxMessageBytes = 64 * 1024;

}  // namespace

const ReportKind& AppStart() {
    // This order fixes both the column order of the table and the order in which ReadReport fills
    // Report::values.
    static const ReportKind kind{"p_app_start",
                                 "app_start",
                                 {{"CTime", "ctime", kMaxFieldBytes},
                                  {"DeviceID", "device_id", kMaxFieldBytes},
                                  {"UserID", "user_id", kMaxFieldBytes},
                                  {"Version", "version", kMaxFieldBytes},
                                  {"Arch", "arch", kMaxFieldBytes},
                                  {"OS", "os", kMaxFieldBytes},
                                  {"CPU", "cpu", kMaxFieldBytes},
                                  {"CPUCore", "cpu_core", kMaxFieldBytes},
                                  {"CPULogicCore", "cpu_logic_core", kMaxFieldBytes}}};
    return kind;
}

const ReportKind& AppLogs() {
    // Only Message takes the wider 65536-byte bound; every other field keeps 4096.
    static const ReportKind kind{"p_app_logs",
                                 "app_logs",
                                 {{"CTime", "ctime", kMaxFieldBytes},
                                  {"DeviceID", "device_id", kMaxFieldBytes},
                                  {"UserID", "user_id", kMaxFieldBytes},
                                  {"Version", "version", kMaxFieldBytes},
                                  {"LogType", "log_type", kMaxFieldBytes},
                                  {"Message", "message", kMaxMessageBytes}}};
    return kind;
}

}  // namespace ReportKinds

}  // namespace TranzioBackend
