#pragma once

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/ReportKinds.h"

namespace TranzioBackend {

// The reports database: SQLite in WAL mode, one table per kind of report. One connection,
// used by one thread at a time, serves every worker thread.
class ReportStore final {
public:
    // Opens the database, creating the file and the tables when missing; nullptr with the
    // reason on failure.
    static std::unique_ptr<ReportStore> Open(const std::string& path, std::string& error);
    ~ReportStore();
    ReportStore(const ReportStore&) = delete;
    ReportStore& operator=(const ReportStore&) = delete;

    // Stores one report and commits it. values are in the order of the kind's fields. false
    // when SQLite failed (the reason is logged).
    bool Add(const ReportKind& kind, const std::string& peer,
             const std::vector<std::string>& values);

private:
    struct Insert {
        const ReportKind* kind;
        sqlite3_stmt* statement;
    };

    explicit ReportStore(sqlite3* db);
    bool Prepare(const ReportKind& kind, std::string& error);

    std::mutex mutex_;
    sqlite3* db_;
    std::vector<Insert> inserts_;
};

}  // namespace TranzioBackend
