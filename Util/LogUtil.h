#pragma once

#include <string>

// The program's one logging front, on glog. The first call from any thread sets glog up:
// files "*.log" with program name "TZ" in the workspace's "applogs", and a crash hook that
// appends glog's failure dump to "dump.log" there.
class LogUtil final {
public:
    static void Info(const std::string& text);
    // Writes buffered lines to the log files now (before an abrupt end).
    static void Flush();
    // Deletes "*.log" files in "applogs" last modified more than the expiry ago
    // (90 days, 1 day in debug mode).
    static void DeleteExpiredLogs();
    static int ExpireDays();
    // "dump.log" in "applogs": present after a crash, until the next start has reported it.
    static std::string CrashMarkerPath();
    // Whether messages are copied to standard error (on by default); command-line tools
    // turn it off, before other threads log, to keep their terminal output readable.
    static void EchoToStderr(bool echo);
};
