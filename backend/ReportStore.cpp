/*
 * Keeps reports in SQLite. Open creates the connection, sets a busy timeout and WAL mode, creates
 * one table per kind from its fields, and prepares one insert per kind, cached in inserts_. Add
 * finds the statement by the kind's address, binds the receive time, the peer and the values,
 * steps it, and resets it for reuse. All of this happens under mutex_, so the one connection and
 * its cached statements serve one thread at a time. The destructor finalizes the statements before
 * it closes the connection.
 */
#include "backend/ReportStore.h"

#include <ctime>

#include "backend/LogLine.h"

namespace TranzioBackend {

namespace {

// Waits this long for a lock held by another program, say the sqlite3 shell, before failing.
constexpr int kBusyTimeoutMs = 5000;

// Table and column names come from ReportKind as they stand, and every value column is TEXT NOT
// NULL. For app_logs this gives CREATE TABLE IF NOT EXISTS app_logs(id INTEGER PRIMARY KEY,
// received_utc TEXT NOT NULL, peer TEXT NOT NULL, ctime TEXT NOT NULL, ...).
std::string CreateTableSql(const ReportKind& kind) {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + kind.table +
                      "(id INTEGER PRIMARY KEY, received_utc TEXT NOT NULL, peer TEXT NOT NULL";
    for (const ReportField& field : kind.fields) {
        sql += ", " + field.column + " TEXT NOT NULL";
    }
    return sql + ")";
}

// Placeholders are numbered by position: received_utc is 1, peer is 2 and field i is i + 3, which
// is how Add binds them. For app_logs that makes eight placeholders.
std::string InsertSql(const ReportKind& kind) {
    std::string columns = "received_utc, peer";
    std::string places = "?, ?";
    for (const ReportField& field : kind.fields) {
        columns += ", " + field.column;
        places += ", ?";
    }
    return "INSERT INTO " + kind.table + "(" + columns + ") VALUES(" + places + ")";
}

// "2024-03-15T01:30:05Z"
std::string UtcNowText() {
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    char text[32] = {};
    if (gmtime_r(&now, &fields) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields) == 0) {
        // An empty text is still bound and stored, since the column only forbids NULL.
        return {};
    }
    return text;
}

bool Exec(sqlite3* db, const std::string& sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // sqlite3_exec's own message is preferred; when it gives none, the connection's last error
        // is used. Freeing a null message does nothing.
        error = sql + ": " + (message != nullptr ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        return false;
    }
    return true;
}

// Sets WAL mode; the pragma answers the mode in force, which stays "delete" on failure.
bool UseWriteAheadLog(sqlite3* db, std::string& error) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &statement, nullptr) != SQLITE_OK) {
        error = std::string("PRAGMA journal_mode: ") + sqlite3_errmsg(db);
        return false;
    }
    std::string mode;
    // When the step yields no row, mode stays empty and the check below fails with an empty mode
    // in the reason.
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        mode = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(statement);
    if (mode != "wal") {
        error = "the database cannot use WAL mode (journal mode: " + mode + ")";
        return false;
    }
    return true;
}

bool BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    // With its length: a value may hold NUL bytes, kept as they are.
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8) == SQLITE_OK;
}

}  // namespace

std::unique_ptr<ReportStore> ReportStore::Open(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    const int opened =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The store owns the handle from here on, even a failed one, which must be closed too.
    std::unique_ptr<ReportStore> store(new ReportStore(db));
    if (opened != SQLITE_OK) {
        error = path + ": " + (db != nullptr ? sqlite3_errmsg(db) : "cannot open");
        return nullptr;
    }
    if (sqlite3_busy_timeout(db, kBusyTimeoutMs) != SQLITE_OK) {
        error = path + ": " + sqlite3_errmsg(db);
        return nullptr;
    }
    // The tables must exist before Prepare, since an INSERT into a missing table does not prepare.
    // Each helper has already set error, so only the path is added in front.
    if (!UseWriteAheadLog(db, error) || !Exec(db, CreateTableSql(ReportKinds::AppStart()), error) ||
        !Exec(db, CreateTableSql(ReportKinds::AppLogs()), error) ||
        !store->Prepare(ReportKinds::AppStart(), error) ||
        !store->Prepare(ReportKinds::AppLogs(), error)) {
        error = path + ": " + error;
        return nullptr;
    }
    return store;
}

ReportStore::ReportStore(sqlite3* db) : db_(db) {}

ReportStore::~ReportStore() {
    for (const Insert& insert : inserts_) {
        sqlite3_finalize(insert.statement);
    }
    sqlite3_close(db_);
}

bool ReportStore::Prepare(const ReportKind& kind, std::string& error) {
    sqlite3_stmt* statement = nullptr;
    const std::string sql = InsertSql(kind);
    // SQLITE_PREPARE_PERSISTENT suits a statement that every Add reuses until the store is
    // destroyed.
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK) {
        error = sql + ": " + sqlite3_errmsg(db_);
        return false;
    }
    inserts_.push_back({&kind, statement});
    return true;
}

bool ReportStore::Add(const ReportKind& kind, const std::string& peer,
                      const std::vector<std::string>& values) {
    const std::lock_guard<std::mutex> lock(mutex_);
    sqlite3_stmt* statement = nullptr;
    // The search runs over the cached inserts and matches by address, so a ReportKind copied from
    // AppStart() or AppLogs() finds nothing.
    for (const Insert& insert : inserts_) {
        if (insert.kind == &kind) {
            statement = insert.statement;
        }
    }
    // A values vector whose length differs from the kind's field count is refused here, before any
    // binding.
    if (statement == nullptr || values.size() != kind.fields.size()) {
        LogLine("no such report kind for table " + kind.table);
        return false;
    }
    bool bound = BindText(statement, 1, UtcNowText()) && BindText(statement, 2, peer);
    // Binding stops at the first failure; the step is then skipped and counted as SQLITE_ERROR.
    for (std::size_t i = 0; bound && i < values.size(); ++i) {
        bound = BindText(statement, static_cast<int>(i) + 3, values[i]);
    }
    // Outside any transaction the insert commits when the step ends.
    const int stepped = bound ? sqlite3_step(statement) : SQLITE_ERROR;
    const bool stored = stepped == SQLITE_DONE;
    if (!stored) {
        LogLine("storing into " + kind.table + " failed: " + sqlite3_errmsg(db_));
    }
    // The statement is reset and its bindings cleared after every attempt, stored or not, so the
    // next Add starts from a fresh state.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return stored;
}

}  // namespace TranzioBackend
