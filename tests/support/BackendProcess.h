#pragma once

#include <QProcess>
#include <string>
#include <vector>

// The built tranzio-backend, started by a test in a folder of its own: test certificates,
// backend.json, reports.sqlite, a files/ folder and backend.log (its standard error). It
// listens on 127.0.0.1 and a free port, with the access token of this build
// (Backend::Token()). The destructor stops it with SIGTERM.
class BackendProcess final {
public:
    BackendProcess(const std::string& folder, const std::string& configJson,
                   int ctimeWindowSeconds = 300);
    ~BackendProcess();
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;

    // Whether the server said it listens; its log tells why not.
    bool Started() const { return port_ > 0; }
    int Port() const { return port_; }
    std::string BaseUrl() const;  // "https://127.0.0.1:PORT/TranzioBackend/v1"
    std::string CaFile() const { return caFile_; }
    std::string FilesDir() const { return folder_ + "/files"; }
    std::string DbFile() const { return folder_ + "/reports.sqlite"; }
    std::string Log() const;

    // Replaces backend.json in one step (a new file renamed over the old one), so that the
    // server never reads half of it.
    void WriteConfig(const std::string& json);

    // Rows of a query on the database, opened read-only, every value as text (NULL as ""),
    // NUL bytes kept; empty after an SQLite error, which is printed.
    std::vector<std::vector<std::string>> Query(const std::string& sql) const;

    // SIGTERM, then waits; the exit code, or -1 when the server crashed or had to be killed.
    int Stop();

private:
    std::string folder_;
    std::string caFile_;
    QProcess process_;
    int port_ = 0;
};
