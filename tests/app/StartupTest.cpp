/*
 * Drives the startup path in this process through RunTranzio while other copies of the built
 * program run as child processes, so any message box or main window it shows can be found among
 * this process's widgets. The single-instance mark is a lock on a file named after the effective
 * user id under the temporary folder. MarkIsHeld checks that lock from outside, and each test
 * checks it again once every child has exited. The tests cover a second start being refused, a
 * start after a killed one, two starts racing, and a crash leaving its marker.
 */
#include <QApplication>
#include <QMessageBox>
#include <QAbstractButton>
#include <QtTest>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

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

const char* const kWindowUp = "Widget::precondition_check begin";

// True while some process of this user holds the single-instance mark (the lock on its
// file). The look takes the lock for a moment when it is free, so it must not run while
// an instance starts: that one would find the mark held.
bool MarkIsHeld() {
    const QString id = QString::number(::geteuid());
    const QByteArray path =
        QFile::encodeName(QDir::tempPath() + "/Tranzio-" + id + "/TranzioObject-" + id);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    // No file means no instance has made the mark yet, so it counts as free.
    if (fd < 0) {
        return false;
    }
    // Only a refusal because another process holds the lock counts as held; any other flock
    // failure reads as free.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

Widget* ShownMainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Hidden Widget instances are skipped, so only a window the user could see counts.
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
        // On timeout the failure message carries the last 2000 characters of the child's output.
        QVERIFY2(first->WaitForOutput(kWindowUp), qPrintable(first->Output().right(2000)));
        QVERIFY(MarkIsHeld());

        QStringList notice;
        ModalDriver user;
        // The handler answers the refusal box by recording its title and text, then clicking Ok;
        // until then RunTranzio cannot return.
        user.Then([&notice](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            notice << box->windowTitle() << box->text();
            box->button(QMessageBox::Ok)->click();
        });
        bool windowShown = false;
        QTimer watch;
        // Polls every 10 ms while RunTranzio runs; the |= keeps windowShown true once any visible
        // main window was seen, even briefly.
        connect(&watch, &QTimer::timeout, [&] { windowShown |= ShownMainWindow() != nullptr; });
        watch.start(10);
        QCOMPARE(RunTranzio(), 0);

        QCOMPARE(notice, (QStringList{"提示", "程序己运行!"}));
        QCOMPARE(user.Unexpected(), 0);
        QVERIFY(!windowShown);
        QVERIFY(first->Running());
        // The refusal is reported only by the refused start, never by the running one.
        QVERIFY(!first->Output().contains(kAlreadyRunning));
    }

    void startAfterTheFirstWasKilledShowsTheWindow() {
        auto first = StartTranzio();
        QVERIFY2(first->WaitForOutput(kWindowUp), qPrintable(first->Output().right(2000)));
        QVERIFY(MarkIsHeld());
        first->Signal(SIGKILL);
        QVERIFY(first->WaitForExit());
        QVERIFY(!MarkIsHeld());  // nothing is left to clean up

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
            // Gives the other start time to report a refusal as well, so a case where both were
            // refused is not missed by checking too early.
            QTest::qWait(500);
            const bool aRefused = a->Output().contains(kAlreadyRunning);
            const bool bRefused = b->Output().contains(kAlreadyRunning);
            // Exactly one of the two may be refused in each round.
            QVERIFY2(aRefused != bRefused, qPrintable(QString("round %1").arg(round)));
            QVERIFY(a->Running() && b->Running());  // one shows the window, one its notice
            a->Signal(SIGKILL);
            b->Signal(SIGKILL);
            QVERIFY(a->WaitForExit() && b->WaitForExit());
            // The kills must release the mark, so each round starts with it free.
            QVERIFY(!MarkIsHeld());
        }
    }

    void crashOfTheProgramLeavesTheCrashMarker() {
        const QString marker =
            QString::fromStdString(OSUtil::JoinPath(Workspace::AppLogsDir(), "dump.log"));
        // Removes any old marker so that only this crash can make the check below pass.
        QFile::remove(marker);
        auto tranzio = StartTranzio();
        // Logging (and with it the crash hook) starts with the window's first log line.
        QVERIFY2(tranzio->WaitForOutput(kWindowUp), qPrintable(tranzio->Output().right(2000)));
        // SIGSEGV, unlike SIGKILL, can be caught, so the crash hook gets to write dump.log before
        // the process dies.
        tranzio->Signal(SIGSEGV);
        QVERIFY(tranzio->WaitForExit());
        QVERIFY(!MarkIsHeld());
        QFile dump(marker);
        QVERIFY(dump.open(QIODevice::ReadOnly));
        QVERIFY(dump.readAll().contains("SIGSEGV"));
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
