/*
 * Starts the built tranzio-backend on a free local port, with fresh test certificates, a JSON
 * configuration, an SQLite database and a files folder, all inside one folder. The port is read
 * from the first line the server prints on standard output. Started, BaseUrl and Query only mean
 * something once the constructor has seen that line; otherwise port_ stays 0. WriteConfig can be
 * called while the server runs. Query opens the database read-only on each call, and Stop, also
 * run by the destructor, ends the process.
 */
#include "support/BackendProcess.h"

#include <signal.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <cstdio>
#include <iostream>

#include "Util/AppInfo.h"
#include "support/TestCertificates.h"
#include "support/TestEnvironment.h"

namespace {

// Generous: under the sanitizers the server starts slowly.
constexpr int kStartTimeoutMs = 30000;
// Used twice in Stop, after SIGTERM and again after a kill, so stopping can take up to twice this
// long.
constexpr int kStopTimeoutMs = 30000;
// The server may hold a write lock for a moment.
constexpr int kBusyTimeoutMs = 5000;

// False when the file cannot be opened or fewer bytes than given were written. Truncate keeps an
// older, longer file from leaving its tail behind.
bool WriteWhole(const QString& path, const std::string& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.data(), static_cast<qint64>(text.size())) ==
               static_cast<qint64>(text.size());
}

// With its length: a value may hold NUL bytes.
std::string ColumnText(sqlite3_stmt* statement, int column) {
    // SQL NULL gives a null pointer and so "". The byte count is read after sqlite3_column_text,
    // so it measures that text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text != nullptr
               ? std::string(text,
                             static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
               : std::string();
}

}  // namespace

BackendProcess::BackendProcess(const std::string& folder, const std::string& configJson,
                               int ctimeWindowSeconds)
    : folder_(QDir(QString::fromStdString(folder)).absolutePath().toStdString()) {
    const QString root = QString::fromStdString(folder_);
    QDir().mkpath(root + "/files");
    const TestCertificates certificates = MakeTestCertificates(folder_ + "/certificates");
    caFile_ = certificates.caFile;
    // Without a CA file the server is never started; port_ stays 0 and Started() is false.
    if (caFile_.empty()) {
        return;
    }
    // Written before the start so the server finds a configuration on its first read.
    WriteConfig(configJson);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The token is added to a copy of the test's own environment, so the child inherits everything
    // else.
    environment.insert("TRANZIO_BACKEND_TOKEN", QString::fromStdString(Backend::Token()));
    process_.setProcessEnvironment(environment);
    // To a file: a pipe nobody drains would stop a busy server once it is full.
    process_.setStandardErrorFile(root + "/backend.log");
    // Port 0 in --listen lets the system choose a free port, which the server then prints.
    process_.start(
        TestEnvironment::BuiltProgram("tranzio-backend"),
        {"--listen", "127.0.0.1:0", "--cert", QString::fromStdString(certificates.certFile),
         "--key", QString::fromStdString(certificates.keyFile), "--config", root + "/backend.json",
         "--db", QString::fromStdString(DbFile()), "--files", QString::fromStdString(FilesDir()),
         "--ctime-window", QString::number(ctimeWindowSeconds)});

    // The match must start at the beginning and end with the newline. Otherwise a line arriving in
    // pieces, such as ":4431" cut after ":443", would yield a wrong port.
    const QRegularExpression listening(
        "^tranzio-backend: listening on https://127\\.0\\.0\\.1:(\\d+)\\n");
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    // Output is added up across reads because the line may arrive in several pieces. The loop ends
    // early when the server exits.
    while (timer.elapsed() < kStartTimeoutMs && process_.state() != QProcess::NotRunning) {
        process_.waitForReadyRead(100);
        output += process_.readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            port_ = match.captured(1).toInt();
            return;
        }
    }
    // Reached on timeout or early exit with port_ still 0; the output and log are printed to
    // explain why.
    std::cerr << "tranzio-backend did not start; its output: " << output.toStdString()
              << "\nits log: " << Log() << std::endl;
}

BackendProcess::~BackendProcess() {
    Stop();
}

std::string BackendProcess::BaseUrl() const {
    // Gives port 0 when the server did not start.
    return "https://127.0.0.1:" + std::to_string(port_) + "/TranzioBackend/v1";
}

std::string BackendProcess::Log() const {
    QFile file(QString::fromStdString(folder_) + "/backend.log");
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

void BackendProcess::WriteConfig(const std::string& json) {
    const QString path = QString::fromStdString(folder_) + "/backend.json";
    const QString next = path + ".next";
    // rename in the same folder replaces the old file in one step. A failure to write or rename is
    // only printed, and the old configuration stays.
    if (!WriteWhole(next, json) ||
        ::rename(next.toLocal8Bit().constData(), path.toLocal8Bit().constData()) != 0) {
        std::cerr << "cannot write " << path.toStdString() << std::endl;
    }
}

std::vector<std::vector<std::string>> BackendProcess::Query(const std::string& sql) const {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    // Read-only, and the busy timeout waits for a write lock the server may hold.
    int result = sqlite3_open_v2(DbFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (result == SQLITE_OK && sqlite3_busy_timeout(db, kBusyTimeoutMs) == SQLITE_OK) {
        result = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    }
    if (result == SQLITE_OK) {
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                row.push_back(ColumnText(statement, column));
            }
            rows.push_back(std::move(row));
        }
    }
    // Catches a failed open, a failed prepare and a step error alike. The rows are cleared, so
    // callers never see a partial result.
    if (result != SQLITE_DONE) {
        std::cerr << "query " << sql << " failed: " << sqlite3_errmsg(db) << std::endl;
        rows.clear();
    }
    // Both accept a null handle, so cleanup runs the same way on every path.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

int BackendProcess::Stop() {
    // A server that already ended returns its exit code again, so Stop followed by the destructor
    // sends no second signal.
    if (process_.state() == QProcess::NotRunning) {
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    if (!process_.waitForFinished(kStopTimeoutMs)) {
        process_.kill();
        process_.waitForFinished(kStopTimeoutMs);
        return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}
