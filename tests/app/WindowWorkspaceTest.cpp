// The window beside other programs on the same workspace: jobs that tranzio-cli adds, runs
// and ends appear and move without a restart, a job another program runs is busy here, and
// the job menu acts on the job it was opened on while rows move.
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <signal.h>

#include "Util/Platform.h"
#include "app/Widget.h"
#include "job/JobFile.h"
#include "job/JobManager.h"
#include "support/JobFixtures.h"
#include "support/MediaFactory.h"
#include "support/ModalDriver.h"
#include "support/TestEnvironment.h"
#include "support/WindowDriver.h"

using namespace WindowDriver;

namespace {

// Nothing of the queue to start or stop here either: the other program runs it.
const QStringList kForeignJobEntries = {"打开输入文件所在目录", "打开输出文件所在目录", "(再次转码)",
                                        "(停止转码)", "删除", "(彻底删除)", "(清空垃圾箱)", "属性",
                                        "(全部开始)", "(全部停止)"};

// A percentage the other program published, not the idle row's "0.00%".
bool ShowsProgress(QTableWidget* table, int row) {
    // Column 2 holds the progress; the pattern needs digits, a point and exactly two decimals, so
    // placeholders and status words never match.
    const QString done = Row(table, row).at(2);
    return QRegularExpression("^\\d+\\.\\d\\d%$").match(done).hasMatch() && done != "0.00%";
}

// Null unless the job folder holds exactly one job file and it loads, so callers can poll on it
// while the other program creates it.
std::unique_ptr<JobFile> OnlyJobFile() {
    const auto paths = JobFile::ListJobFiles();
    if (paths.size() != 1) {
        return nullptr;
    }
    auto record = std::make_unique<JobFile>();
    return record->Load(paths.front()) ? std::move(record) : nullptr;
}

}  // namespace

class WindowWorkspaceTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<JobManager> manager;
    std::unique_ptr<Widget> window;
    // The command-line converter, started per test; cleanup kills it if it is still running.
    QProcess cli;
    int powerOffs = 0;

    Widget& Open() {
        window = std::make_unique<Widget>(nullptr, manager.get());
        window->show();
        return *window;
    }
    // Runs the converter as a separate process on the long clip; it returns once the process has
    // started, not when it ends.
    void StartCli(const QString& outputDir) {
        cli.start(TestEnvironment::BuiltProgram("tranzio-cli"),
                  {"convert", QString::fromStdString(MediaFactory::Make("long.mp4")),
                   "--output-dir", outputDir});
        QVERIFY(cli.waitForStarted());
    }

private slots:
    void initTestCase() {
        TestEnvironment::Isolate();
        Platform::SetPowerOffAction([this] { ++powerOffs; });
        MediaFactory::Make("long.mp4");
    }

    void init() {
        JobFixtures::ClearJobFolder();
        manager = std::make_unique<JobManager>();
        powerOffs = 0;
    }

    void cleanup() {
        for (const auto& job : manager->AccessRunningJobs("get")) {
            manager->StopJob(job->GetJobID());
        }
        window.reset();
        // Killed after the window and jobs here are gone, then reaped, so no process is left for
        // the next test.
        if (cli.state() != QProcess::NotRunning) {
            cli.kill();
            cli.waitForFinished();
        }
    }

    void aJobOfTranzioCliAppearsRunsThereAndMovesWhenDone() {
        QTemporaryDir out;
        Widget& w = Open();
        StartCli(out.path());
        // The window picks up the other program's job without a restart.
        QTRY_COMPARE_WITH_TIMEOUT(w.RunningTable()->rowCount(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(ShowsProgress(w.RunningTable(), 0), 20000);

        // Busy: it can be neither run again here nor deleted.
        QStringList seen;
        // Delete stays enabled but is refused with a box while the other program converts; the row
        // stays.
        OpenMenu(w, 1, 0, [&](QMenu* menu) { seen = MenuEntries(menu); }, "删除",
                 {[](QWidget* box) {
                     QCOMPARE(qobject_cast<QMessageBox*>(box)->text(),
                              QString("正在转码, 停止转码后才能删除!"));
                     Click(box, "OK");
                 }});
        QCOMPARE(seen, kForeignJobEntries);
        QCOMPARE(w.RunningTable()->rowCount(), 1);

        // Up to two minutes for the long clip to finish.
        QVERIFY(cli.waitForFinished(120000));
        QCOMPARE(cli.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(w.DoneTable()->rowCount(), 1, 5000);
        QCOMPARE(w.RunningTable()->rowCount(), 0);
        const auto record = OnlyJobFile();
        QVERIFY(record);
        QVERIFY(record->GetIsCompleted());
        QVERIFY(!record->GetIsDeleted());
    }

    void aJobWhoseProgramDiedIsStoppedAndCanRunHere() {
        QTemporaryDir out;
        StartCli(out.path());
        // Waits until the other program has published a state for its job, so the window opens on
        // a job already running.
        QTRY_VERIFY_WITH_TIMEOUT(
            OnlyJobFile() && !JobFile::ReadPublishedState(OnlyJobFile()->GetPath()).empty(), 20000);
        Widget& w = Open();
        QCOMPARE(w.RunningTable()->rowCount(), 1);
        // The row shows the published state, not the idle placeholder.
        QVERIFY(Row(w.RunningTable(), 0).at(1) != "-:-:-");
        auto* queueLine = w.findChild<QLabel*>("lbQueue");
        QTRY_VERIFY(queueLine->text().startsWith("转码中 1 个"));

        ::kill(static_cast<pid_t>(cli.processId()), SIGKILL);
        QVERIFY(cli.waitForFinished());
        QTRY_COMPARE_WITH_TIMEOUT(Row(w.RunningTable(), 0).at(1), QString("Stopped"), 5000);
        QVERIFY(OnlyJobFile()->GetIsStopped());
        // Nothing runs any more, here or elsewhere.
        QTRY_COMPARE(queueLine->text(), QString());

        QStringList seen;
        // Running it again here makes this process its owner.
        OpenMenu(w, 1, 0, [&](QMenu* menu) { seen = MenuEntries(menu); }, "再次转码");
        QCOMPARE(seen.at(2), QString("再次转码"));
        QCOMPARE(manager->GetRunningListCount(), 1);
        QVERIFY(manager->AccessRunningJobs("get").front()->GetRecord()->IsOwnedHere());
    }

    void jobFilesChangedElsewhereMoveTheirRows() {
        const std::string gone = Record("/in/gone.mkv", false, false, false);
        const std::string trashed = Record("/in/trashed.mkv", false, false, false);
        Widget& w = Open();
        QCOMPARE(w.RunningTable()->rowCount(), 2);

        // Another program removes one job and moves the other to the trash.
        for (const std::string& path : JobFile::ListJobFiles()) {
            JobFile record;
            QVERIFY(record.Load(path));
            if (record.GetJobID() == gone) {
                QVERIFY(record.RemoveFiles());
            } else {
                QVERIFY(record.SetIsDeleted(true));
            }
        }
        // A completed job written after the window opened must appear in the done table.
        const std::string added = Record("/in/added.mkv", true, false, false);
        // Polled: the window notices these changes by itself, without any call from the test.
        QTRY_COMPARE_WITH_TIMEOUT(w.RunningTable()->rowCount(), 0, 5000);
        QTRY_COMPARE(Ids(w.DeletedTable()), QStringList{QString::fromStdString(trashed)});
        QTRY_COMPARE(Ids(w.DoneTable()), QStringList{QString::fromStdString(added)});
        // The removed job is gone from the manager too.
        QVERIFY(!manager->GetJob(gone));
    }

    void theJobMenuActsOnItsJobWhileRowsMove() {
        const std::string first = Record("/in/first.mkv", false, false, false);
        const std::string second = Record("/in/second.mkv", false, false, false);
        const std::string third = Record("/in/third.mkv", false, false, false);
        Widget& w = Open();
        // The menu is open on the second row when the first job finishes.
        OpenMenu(w, 1, 1, [&](QMenu*) { w.UIOp_JobDone(first); }, "删除");
        QCOMPARE(Ids(w.DeletedTable()), QStringList{QString::fromStdString(second)});
        QCOMPARE(Ids(w.RunningTable()), QStringList{QString::fromStdString(third)});
        QCOMPARE(Ids(w.DoneTable()), QStringList{QString::fromStdString(first)});
        QVERIFY(manager->GetJob(second)->GetRecord()->GetIsDeleted());
        QVERIFY(!manager->GetJob(third)->GetRecord()->GetIsDeleted());
    }

    void theCountdownRunsWhenTheFinishedRowHadAlreadyMoved() {
        const std::string id = Record("/in/a.mkv", false, false, false);
        Widget& w = Open();
        // The row is already in the done table when the finishing progress arrives.
        w.UIOp_JobDone(id);
        w.ShutdownBox()->setChecked(true);
        ModalDriver countdown;
        countdown.Then([](QWidget* box) { Click(box, "立即关机!"); });
        w.update_jobsProgress_mainWindowUI("{\"" + QString::fromStdString(id) +
                                           "\":\"0.000000|1.000000\"}");
        // The countdown still opens although no running row matched the finished job.
        QVERIFY(countdown.Done());
        QCOMPARE(powerOffs, 1);
    }
};

QTEST_MAIN(WindowWorkspaceTest)
#include "WindowWorkspaceTest.moc"
