#pragma once

#include <QFuture>
#include <map>
#include <string>

// The client of Tranzio's backend: the server configuration, the start-up report and log
// events, and the download of a newer installer. Every failure is only logged; nothing the
// user does waits for the backend. A program built or started without a backend address
// sends nothing (each exchange logs one line saying so).
class ServerLog final {
public:
    using Config = std::map<std::string, std::string>;

    // Once per start, on a pool thread: configuration, start-up report, the crash of the
    // previous run, the update download and the sweep of old logs. The window keeps the
    // future to wait for the operation before it goes away.
    static QFuture<void> background_operation_new_thread();
    // The same on the calling thread (the crash marker is taken there first).
    static void background_operation();

    // The backend's configuration; empty after any failure.
    static Config GetSSC();
    // Takes the sign-in and support settings of an accepted configuration.
    static void ApplySSC(Config config);
    static void AppStart();
    // Sends one log event and waits for the answer.
    static void AppLogs(const std::string& logType, const std::string& message);
    static QFuture<void> AppLogs_new_thread(const std::string& logType, const std::string& message);

    // Downloads the installer a configuration announces when it is newer than this
    // program, verifies its digest and records it for the next start.
    static void Try_Download_Latest(Config config);
};
