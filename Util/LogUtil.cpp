#include "Util/LogUtil.h"

#include <glog/logging.h>

#include <QDateTime>
#include <QDir>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

#include "Util/AppInfo.h"
#include "Util/OSUtil.h"
#include "Util/StringUtil.h"
#include "Util/Workspace.h"

namespace {

// Set once during initialisation, read by the failure writer while the process dies.
std::string crashMarkerPath;
std::atomic<bool> echoToStderr{true};

int StderrThreshold() { return echoToStderr ? google::GLOG_INFO : google::NUM_SEVERITIES; }

// True while this thread is inside a glog call: a crash there must not log again, since
// glog's lock is already held by the dying thread and the process would hang for good.
thread_local bool insideLogCall = false;

#ifdef _WIN32
void WriteFailureChunk(const char* data, std::size_t size) {
    if (std::FILE* marker = std::fopen(crashMarkerPath.c_str(), "ab")) {
        std::fwrite(data, 1, size, marker);
        std::fclose(marker);
    }
    if (!insideLogCall) {
        LOG(ERROR) << std::string(data, size);
    }
    std::cout << size << "\n" << std::string(data, size) << std::endl;
}
#else
void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) {
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Runs in the failure signal handler, on whichever thread the signal reached, perhaps one
// that holds the allocator's or the logger's lock: only calls that are safe there, or the
// dying process would hang instead of ending.
void WriteFailureChunk(const char* data, std::size_t size) {
    const int marker = ::open(crashMarkerPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (marker >= 0) {
        WriteAll(marker, data, size);
        ::close(marker);
    }
    char digits[24];
    std::size_t at = sizeof(digits);
    digits[--at] = '\n';
    std::size_t rest = size;
    do {
        digits[--at] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest > 0 && at > 0);
    WriteAll(STDOUT_FILENO, digits + at, sizeof(digits) - at);
    WriteAll(STDOUT_FILENO, data, size);
    WriteAll(STDOUT_FILENO, "\n", 1);
}
#endif

void ShutdownLogging() { google::ShutdownGoogleLogging(); }

void InitLogging() {
    const std::string logDir = Workspace::AppLogsDir();
    crashMarkerPath = LogUtil::CrashMarkerPath();
    FLAGS_log_dir = logDir;
    FLAGS_max_log_size = 100;
    FLAGS_stop_logging_if_full_disk = true;
    FLAGS_stderrthreshold = StderrThreshold();
    // Initialised before the extension is set: that call creates the log destinations,
    // which take their link names from the program name.
    google::InitGoogleLogging("TZ");
    google::SetLogFilenameExtension(".log");
#ifndef _WIN32
    // A termination request (log-out, power-off, kill) is not a crash: leave no marker, and
    // keep the handling the program chose for it.
    struct sigaction termination = {};
    sigaction(SIGTERM, nullptr, &termination);
#endif
    google::InstallFailureSignalHandler();
#ifndef _WIN32
    sigaction(SIGTERM, &termination, nullptr);
#endif
    google::InstallFailureWriter(&WriteFailureChunk);
    std::atexit(&ShutdownLogging);
}

void EnsureLoggingInitialised() {
    static std::once_flag once;
    std::call_once(once, &InitLogging);
}

}  // namespace

void LogUtil::Info(const std::string& text) {
    EnsureLoggingInitialised();
    insideLogCall = true;
    // One message, one line: a line break in a file name cannot forge another log line.
    LOG(INFO) << StringUtil::EscapeControls(text);
    insideLogCall = false;
}

void LogUtil::Flush() {
    EnsureLoggingInitialised();
    google::FlushLogFiles(google::GLOG_INFO);
}

void LogUtil::EchoToStderr(bool echo) {
    echoToStderr = echo;
    FLAGS_stderrthreshold = StderrThreshold();
}

int LogUtil::ExpireDays() { return AppInfo::DebugMode() ? 1 : 90; }

std::string LogUtil::CrashMarkerPath() {
    return OSUtil::JoinPath(Workspace::AppLogsDir(), "dump.log");
}

void LogUtil::DeleteExpiredLogs() {
    const int days = ExpireDays();
    Info("Check expired logs, expire_days:" + std::to_string(days));
    const QDateTime cutoff = QDateTime::currentDateTime().addDays(-days);
    const QDir folder(QString::fromStdString(Workspace::AppLogsDir()));
    for (const QFileInfo& file : folder.entryInfoList({"*.log"}, QDir::Files)) {
        if (file.lastModified() < cutoff) {
            QFile::remove(file.absoluteFilePath());
            Info("Deleted log:" + file.absoluteFilePath().toStdString());
        }
    }
}
