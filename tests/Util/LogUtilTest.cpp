#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <signal.h>
#include <thread>
#include <vector>

#include <glog/logging.h>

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
    ASSERT_FALSE(LogFolder().exists());
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([i] { LogUtil::Info("first message from thread " + std::to_string(i)); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(LogFolder().exists());
    const QStringList logs = LogFolder().entryList({"TZ*.log"}, QDir::Files);
    ASSERT_EQ(logs.size(), 1) << logs.join(",").toStdString();
    google::FlushLogFiles(google::GLOG_INFO);
    QFile log(LogFolder().filePath(logs.first()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(text.contains(QByteArray("first message from thread ") + QByteArray::number(i)));
    }
}

struct AgedFile {
    const char* name;
    int daysOld;
    bool folder;
    bool kept;
};

TEST(LogUtilTest, SweepDeletesOnlyExpiredLogFiles) {
    ASSERT_EQ(LogUtil::ExpireDays(), 90);
    const AgedFile files[] = {
        {"old.log", 91, false, false},     {"recent.log", 89, false, true},
        {"old.txt", 91, false, true},      {"dir.log", 91, true, true},
        {"dump.log.bak", 120, false, true}, {"ancient.log", 400, false, false},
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
    QFile::remove(marker);
    ChildProcess helper(TestEnvironment::BuiltProgram("tranzio_test_helper"), {"log-and-wait"});
    ASSERT_TRUE(helper.WaitForOutput("ready"));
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

}  // namespace
