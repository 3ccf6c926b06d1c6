/*
 * Exercises LogUtil against the applogs folder under the workspace root. The first messages create
 * the folder and one TZ*.log file, and control characters in messages are escaped.
 * DeleteExpiredLogs removes old .log files, and crash signals in a helper child process write
 * glog's dump to dump.log. The first test needs no log call to have happened yet, so it depends on
 * running first; later tests read the live log file it leaves behind.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>
#include <signal.h>
#include <thread>
#include <vector>

#include <glog/logging.h>

#include "Util/AppInfo.h"
#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "Util/Workspace.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

namespace {

QDir LogFolder() {
    return QDir(QString::fromStdString(OSUtil::JoinPath(Workspace::Root(), "applogs")));
}

// Runs first in this program: no log call has been made yet.
TEST(LogUtilTest, FirstMessagesFromAnyThreadCreateTheFolderAndALogFile) {
    // The folder must not exist yet, so the threads below are what create it.
    ASSERT_FALSE(LogFolder().exists());
    std::vector<std::thread> threads;
    // Four threads race to make the first log call; exactly one TZ*.log file must come out of it,
    // holding all four messages.
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([i] { LogUtil::Info("first message from thread " + std::to_string(i)); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(LogFolder().exists());
    const QStringList logs = LogFolder().entryList({"TZ*.log"}, QDir::Files);
    ASSERT_EQ(logs.size(), 1) << logs.join(",").toStdString();
    // Messages may still sit in glog's buffer, so they are flushed before the file is read.
    google::FlushLogFiles(google::GLOG_INFO);
    QFile log(LogFolder().filePath(logs.first()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(text.contains(QByteArray("first message from thread ") + QByteArray::number(i)));
    }
}

TEST(LogUtilTest, ANameWithLineBreaksCannotForgeALogLine) {
    LogUtil::Info("loading file:/videos/a\nI20261212 00:00:00.000000 1 forged.cpp:1] forged\r.mp4");
    LogUtil::Flush();
    const QStringList logs = LogFolder().entryList({"TZ*.log"}, QDir::Files);
    ASSERT_FALSE(logs.isEmpty());
    QFile log(LogFolder().filePath(logs.first()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // Line breaks are written as the two-character texts backslash-n and backslash-r, so the whole
    // message stays on one log line ended by a real newline. The next check confirms no line
    // begins with the injected text.
    EXPECT_TRUE(text.contains("loading file:/videos/a\\nI20261212 00:00:00.000000 1 forged.cpp:1] "
                              "forged\\r.mp4\n"));
    EXPECT_FALSE(text.contains("\nI20261212 00:00:00.000000 1 forged.cpp"));
}

struct AgedFile {
    const char* name;
    int daysOld;
    bool folder;
    bool kept;
};

TEST(LogUtilTest, SweepDeletesOnlyExpiredLogFiles) {
    const int days = LogUtil::ExpireDays();  // 90, or 1 in debug builds
    EXPECT_EQ(days, AppInfo::DebugMode() ? 1 : 90);
    // Only regular files ending in .log and older than the limit go. A .txt and a .log.bak past
    // the limit stay, as do the folder named dir.log and the file one day short of the limit.
    const AgedFile files[] = {
        {"old.log", days + 1, false, false},      {"recent.log", days - 1, false, true},
        {"old.txt", days + 1, false, true},       {"dir.log", days + 1, true, true},
        {"dump.log.bak", days + 30, false, true}, {"ancient.log", days + 400, false, false},
    };
    const QDir folder = LogFolder();
    for (const AgedFile& file : files) {
        const QString path = folder.filePath(file.name);
        if (file.folder) {
            QDir().mkpath(path);
        } else {
            QFile create(path);
            ASSERT_TRUE(create.open(QIODevice::WriteOnly));
            create.close();
        }
        QFile aged(path);
        // Opening a folder as a file may fail, which the || lets through. Only regular files get a
        // back-dated modification time.
        ASSERT_TRUE(aged.open(file.folder ? QIODevice::ReadOnly : QIODevice::ReadWrite) ||
                    file.folder);
        const QDateTime when = QDateTime::currentDateTime().addDays(-file.daysOld);
        if (!file.folder) {
            ASSERT_TRUE(aged.setFileTime(when, QFileDevice::FileModificationTime));
        }
    }

    LogUtil::DeleteExpiredLogs();

    for (const AgedFile& file : files) {
        EXPECT_EQ(QFileInfo::exists(folder.filePath(file.name)), file.kept) << file.name;
    }
    EXPECT_FALSE(folder.entryList({"TZ*.log"}, QDir::Files).isEmpty()) << "the live log stays";
}

TEST(LogUtilTest, ACrashLeavesGlogsDumpInTheCrashMarker) {
    const QString marker = LogFolder().filePath("dump.log");
    // An old marker is removed first so the checks below only see what this crash wrote.
    QFile::remove(marker);
    ChildProcess helper(TestEnvironment::BuiltProgram("tranzio_test_helper"), {"log-and-wait"});
    ASSERT_TRUE(helper.WaitForOutput("HELPER-WAITING"));
    // The helper has logged and is waiting, so SIGSEGV reaches it at a known point. The dump must
    // name the signal and the helper's own pid.
    helper.Signal(SIGSEGV);
    ASSERT_TRUE(helper.WaitForExit());

    QFile dump(marker);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QByteArray text = dump.readAll();
    EXPECT_TRUE(text.contains("SIGSEGV")) << text.toStdString();
    EXPECT_TRUE(text.contains(QByteArray::number(helper.Pid()))) << text.toStdString();
    // The chunks are echoed on standard output too.
    EXPECT_TRUE(helper.Output().contains("SIGSEGV"));
}

TEST(LogUtilTest, ATerminationRequestIsNotACrash) {
    const QString marker = LogFolder().filePath("dump.log");
    QFile::remove(marker);
    ChildProcess helper(TestEnvironment::BuiltProgram("tranzio_test_helper"), {"log-and-wait"});
    ASSERT_TRUE(helper.WaitForOutput("HELPER-WAITING"));
    helper.Signal(SIGTERM);
    ASSERT_TRUE(helper.WaitForExit());
    // SIGTERM ends the helper without taking the crash path, so no marker appears.
    EXPECT_FALSE(QFile::exists(marker));
}

// A crash while the thread is inside a log call must still end the process.
TEST(LogUtilTest, ACrashDuringALogCallEndsTheProcess) {
    // Five rounds, each signalled 50 ms into a stream of log calls, so the crash is likely to land
    // inside one. A child that hung instead of exiting would miss the 10000 wait.
    for (int round = 0; round < 5; ++round) {
        ChildProcess helper(TestEnvironment::BuiltProgram("tranzio_test_helper"),
                            {"log-forever"});
        ASSERT_TRUE(helper.WaitForOutput("HELPER-LOGGING"));
        QThread::msleep(50);
        helper.Signal(SIGSEGV);
        ASSERT_TRUE(helper.WaitForExit(10000)) << "round " << round;
    }
}

}  // namespace
