#include <QApplication>
#include <QMessageBox>
#include <QAbstractButton>
#include <QSharedMemory>
#include <QSystemSemaphore>
#include <QtTest>
#include <memory>
#include <signal.h>

#include "Util/OSUtil.h"
#include "Util/Workspace.h"
#include "app/Startup.h"
#include "app/Widget.h"
#include "support/ChildProcess.h"
#include "support/ModalDriver.h"
#include "support/TestEnvironment.h"

namespace {

const char* const kAlreadyRunning = "Tranzio is already running.";

std::unique_ptr<ChildProcess> StartTranzio() {
    return std::make_unique<ChildProcess>(TestEnvironment::BuiltProgram("Tranzio"), QStringList{});
}

// True once some process holds the single-instance mark. Looks under the start-up lock, as
// a starting instance does, so that the look cannot race with another start. Looking also
// removes the mark of an instance that was killed, while its key file still exists: a
// later test's key file may reuse the inode, and with it the key, of this one.
bool MarkIsHeld() {
    QSystemSemaphore startupLock("Tranzio", 1, QSystemSemaphore::Open);
    startupLock.acquire();
    QSharedMemory probe("TranzioObject");
    const struct Release {
        QSystemSemaphore& lock;
        ~Release() { lock.release(); }
    } release{startupLock};
    if (!probe.attach(QSharedMemory::ReadOnly)) {
        return false;
    }
    probe.detach();
    return true;
}

Widget* ShownMainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Widget*>(widget); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::Isolate(); }

    void secondStartShowsTheNoticeAndEndsWithZero() {
        auto first = StartTranzio();
        QTRY_VERIFY_WITH_TIMEOUT(MarkIsHeld(), 10000);

        QStringList notice;
        ModalDriver user;
        user.Then([&notice](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            notice << box->windowTitle() << box->text();
            box->button(QMessageBox::Ok)->click();
        });
        bool windowShown = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] { windowShown |= ShownMainWindow() != nullptr; });
        watch.start(10);
        QCOMPARE(RunTranzio(), 0);

        QCOMPARE(notice, (QStringList{"提示", "程序己运行!"}));
        QCOMPARE(user.Unexpected(), 0);
        QVERIFY(!windowShown);
        QVERIFY(first->Running());
        QVERIFY(!first->Output().contains(kAlreadyRunning));
    }

    void startAfterTheFirstWasKilledShowsTheWindow() {
        auto first = StartTranzio();
        QTRY_VERIFY_WITH_TIMEOUT(MarkIsHeld(), 10000);
        first->Signal(SIGKILL);
        QVERIFY(first->WaitForExit());

        ModalDriver noBoxes;
        QString title;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (Widget* window = ShownMainWindow()) {
                title = window->windowTitle();
                window->close();  // the last window: the event loop ends
            }
        });
        closer.start(10);
        QCOMPARE(RunTranzio(), 0);
        QCOMPARE(title, QString("Tranzio 1.1 - 支持将任意格式转码为mp4"));
        QCOMPARE(noBoxes.Unexpected(), 0);
        QVERIFY(!MarkIsHeld());  // released with its owner
    }

    void twoStartsAtOnceLeaveExactlyOneWindow() {
        for (int round = 0; round < 5; ++round) {
            auto a = StartTranzio();
            auto b = StartTranzio();
            QTRY_VERIFY_WITH_TIMEOUT(
                a->Output().contains(kAlreadyRunning) || b->Output().contains(kAlreadyRunning),
                10000);
            QTest::qWait(500);
            const bool aRefused = a->Output().contains(kAlreadyRunning);
            const bool bRefused = b->Output().contains(kAlreadyRunning);
            QVERIFY2(aRefused != bRefused, qPrintable(QString("round %1").arg(round)));
            QVERIFY(a->Running() && b->Running());  // one shows the window, one its notice
            a->Signal(SIGKILL);
            b->Signal(SIGKILL);
            QVERIFY(a->WaitForExit() && b->WaitForExit());
            MarkIsHeld();  // the first look removes the killed instance's mark
            QVERIFY(!MarkIsHeld());
        }
    }

    void crashOfTheProgramLeavesTheCrashMarker() {
        const QString marker =
            QString::fromStdString(OSUtil::JoinPath(Workspace::AppLogsDir(), "dump.log"));
        QFile::remove(marker);
        auto tranzio = StartTranzio();
        // Logging (and with it the crash hook) starts with the window's first log line.
        QVERIFY2(tranzio->WaitForOutput("Widget::precondition_check begin"),
                 qPrintable(tranzio->Output().right(2000)));
        tranzio->Signal(SIGSEGV);
        QVERIFY(tranzio->WaitForExit());
        MarkIsHeld();  // the first look removes the crashed instance's mark
        QVERIFY(!MarkIsHeld());
        QFile dump(marker);
        QVERIFY(dump.open(QIODevice::ReadOnly));
        QVERIFY(dump.readAll().contains("SIGSEGV"));
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
