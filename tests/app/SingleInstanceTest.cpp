// One window per user: a second start by the same user is refused, another user's window
// never counts, and a killed window never blocks the next start.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Util/FileLock.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

namespace {

const char* const kAlreadyRunning = "Tranzio is already running.";
const char* const kWindowUp = "Widget::precondition_check begin";
const char* const kSecondUser = "tranzio-second";

// "window" or "already running", or "neither" with the end of the output.
QString Outcome(ChildProcess& tranzio) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const QString output = tranzio.Output();
        if (output.contains(kAlreadyRunning)) {
            return "already running";
        }
        if (output.contains(kWindowUp)) {
            return "window";
        }
        if (!tranzio.Running() || timer.elapsed() > 20000) {
            return "neither: " + output.right(2000);
        }
        tranzio.WaitForOutput(kWindowUp, 50);
    }
}

// A user as the tests start Tranzio for it: a command prefix that runs a program as that
// user (empty: as this process) and a home of its own.
struct User {
    QStringList become;
    QString home;

    std::unique_ptr<ChildProcess> StartTranzio(const QString& tmp) const {
        QStringList command = become;
        command << "env" << "-u" << "XDG_RUNTIME_DIR" << "HOME=" + home
                << "XDG_DATA_HOME=" + home + "/.local/share"
                << "XDG_CONFIG_HOME=" + home + "/.config"
                << "XDG_CACHE_HOME=" + home + "/.cache" << "TMPDIR=" + tmp
                << TestEnvironment::BuiltProgram("Tranzio");
        const QString program = command.takeFirst();
        return std::make_unique<ChildProcess>(program, command);
    }
};

// Two users on one machine: this process (root) and kSecondUser, made when missing. They
// share one sticky, world-writable temporary folder, as users share /tmp.
class TwoUsers {
public:
    // Empty when ready; else why this machine cannot have the second user here.
    QString Prepare() {
        if (::geteuid() != 0) {
            return "needs root to make and become a second user";
        }
        if (::getpwnam(kSecondUser) == nullptr &&
            QProcess::execute("useradd", {"--system", "--user-group", "--no-create-home",
                                          "--shell", "/usr/sbin/nologin", kSecondUser}) != 0) {
            return QString("useradd could not make the user ") + kSecondUser;
        }
        const passwd* entry = ::getpwnam(kSecondUser);
        if (entry == nullptr) {
            return QString("no user ") + kSecondUser;
        }
        secondUid = entry->pw_uid;
        secondGid = entry->pw_gid;
        if (!root_.isValid()) {
            return "no folder under /tmp";
        }
        const QByteArray root = QFile::encodeName(root_.path());
        const QByteArray tmp = QFile::encodeName(Tmp());
        const QByteArray secondHome = QFile::encodeName(root_.path() + "/home-second");
        if (::chmod(root.constData(), 0755) != 0 || ::mkdir(tmp.constData(), 0700) != 0 ||
            ::chmod(tmp.constData(), 01777) != 0 ||
            ::mkdir(secondHome.constData(), 0700) != 0 ||
            ::chown(secondHome.constData(), secondUid, secondGid) != 0 ||
            !QDir().mkpath(root_.path() + "/home-first")) {
            return "cannot lay out the users' folders";
        }
        first.home = root_.path() + "/home-first";
        second.home = QString::fromLocal8Bit(secondHome);
        second.become = QStringList{"setpriv", "--reuid=" + QString::number(secondUid),
                                    "--regid=" + QString::number(secondGid), "--clear-groups",
                                    "--"};
        const QString program = TestEnvironment::BuiltProgram("Tranzio");
        if (QProcess::execute(second.become.first(),
                              second.become.mid(1) + QStringList{"test", "-x", program}) != 0) {
            return QString(kSecondUser) + " cannot run " + program +
                   " (no setpriv, or the build tree is closed to other users)";
        }
        return "";
    }

    QString Tmp() const { return root_.path() + "/tmp"; }

    User first;
    User second;
    uid_t secondUid = 0;
    gid_t secondGid = 0;

private:
    QTemporaryDir root_{"/tmp/tranzio-users-XXXXXX"};
};

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::Isolate(); }

    void eachUserRunsOneWindow() {
        TwoUsers machine;
        if (const QString why = machine.Prepare(); !why.isEmpty()) {
            QSKIP(qPrintable(why));
        }
        auto first = machine.first.StartTranzio(machine.Tmp());
        QCOMPARE(Outcome(*first), QString("window"));
        auto second = machine.second.StartTranzio(machine.Tmp());
        QCOMPARE(Outcome(*second), QString("window"));

        for (const User* user : {&machine.first, &machine.second}) {
            auto again = user->StartTranzio(machine.Tmp());
            QCOMPARE(Outcome(*again), QString("already running"));
        }

        // The second user's window dies; the first user's, still running, does not count.
        second->Signal(SIGKILL);
        QVERIFY(second->WaitForExit());
        auto restarted = machine.second.StartTranzio(machine.Tmp());
        QCOMPARE(Outcome(*restarted), QString("window"));
        QVERIFY(first->Running());
    }

    // The second user took the name of the first user's folder and holds a lock inside;
    // the first user's start still shows the window.
    void anotherUsersTakenNameNeverBlocks_data() {
        QTest::addColumn<bool>("asLink");
        QTest::newRow("their folder") << false;
        QTest::newRow("a link to their folder") << true;
    }

    void anotherUsersTakenNameNeverBlocks() {
        QFETCH(bool, asLink);
        TwoUsers machine;
        if (const QString why = machine.Prepare(); !why.isEmpty()) {
            QSKIP(qPrintable(why));
        }
        const QString id = QString::number(::geteuid());
        const QString ours = machine.Tmp() + "/Tranzio-" + id;
        const QString theirs = asLink ? machine.Tmp() + "/elsewhere" : ours;
        const QString file = theirs + "/TranzioObject-" + id;
        QVERIFY(QDir().mkpath(theirs));
        FileLock held(QFile::encodeName(file).toStdString());
        QVERIFY(held.TryLock());
        for (const QString& path : {theirs, file}) {
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);
            QVERIFY(::chown(QFile::encodeName(path).constData(), machine.secondUid,
                            machine.secondGid) == 0);
        }
        if (asLink) {
            QVERIFY(QFile::link(theirs, ours));
            QVERIFY(::lchown(QFile::encodeName(ours).constData(), machine.secondUid,
                             machine.secondGid) == 0);
        }

        auto tranzio = machine.first.StartTranzio(machine.Tmp());
        QCOMPARE(Outcome(*tranzio), QString("window"));
    }

    // Killed at varied moments of its life, also while it claims the mark: the next start
    // by the same user always shows the window. Many rounds, so that files made anew may
    // land on a dead one's inode.
    void killedWindowNeverBlocksTheNextStart() {
        const QString program = TestEnvironment::BuiltProgram("Tranzio");
        for (int round = 0; round < 20; ++round) {
            {
                ChildProcess early(program, {});
                QTest::qWait(round * 10);
                early.Signal(SIGKILL);
                QVERIFY(early.WaitForExit());
            }
            ChildProcess tranzio(program, {});
            QVERIFY2(Outcome(tranzio) == "window",
                     qPrintable(QString("round %1: %2").arg(round).arg(Outcome(tranzio))));
            tranzio.Signal(SIGKILL);
            QVERIFY(tranzio.WaitForExit());
        }
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
