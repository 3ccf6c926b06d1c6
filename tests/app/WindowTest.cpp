// The main window driven as a user drives it: tables, progress, job menus, actions, adding
// a file, the power-off countdown and closing.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

#include "Util/OSUtil.h"
#include "Util/Platform.h"
#include "Util/UserSettings.h"
#include "Util/Workspace.h"
#include "app/CountDownMsgBox.h"
#include "app/DisplayFormat.h"
#include "app/FolderLine.h"
#include "app/Widget.h"
#include "job/JobManager.h"
#include "support/JobFixtures.h"
#include "support/MediaFactory.h"
#include "support/ModalDriver.h"
#include "support/WindowDriver.h"
#include "support/TestEnvironment.h"


using namespace WindowDriver;

class WindowTest : public QObject {
    Q_OBJECT

private:
    // Recreated in init for every test, so each starts on the job folder that ClearJobFolder has
    // just emptied.
    std::unique_ptr<JobManager> manager;
    // Holds manager.get() as a raw pointer, which is why cleanup resets it before init replaces
    // the manager.
    std::unique_ptr<Widget> window;
    // Counts calls of the power-off action installed in initTestCase, so shutdown is checked
    // without powering anything off.
    int powerOffs = 0;

    // Builds a fresh window on the current manager; it loads the job records present at that
    // moment, so tests write their records with Record before calling this.
    Widget& Open() {
        window = std::make_unique<Widget>(nullptr, manager.get());
        window->show();
        return *window;
    }

private slots:
    void initTestCase() {
        TestEnvironment::Isolate();
        // The lambda captures this; the test object lives for the whole run, so every later
        // countdown reaches this counter.
        Platform::SetPowerOffAction([this] { ++powerOffs; });
    }

    void init() {
        JobFixtures::ClearJobFolder();
        manager = std::make_unique<JobManager>();
        powerOffs = 0;
    }

    void cleanup() {
        // Stops any job still running so none carries on into the next test.
        for (const auto& job : manager->AccessRunningJobs("get")) {
            manager->StopJob(job->GetJobID());
        }
        // Reset here, before init replaces the manager, so the window never outlives the manager
        // it points to.
        window.reset();
    }

    void displayTexts_data() {
        QTest::addColumn<QString>("leftTime");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<QString>("done");
        // Under 60 seconds the time left is whole seconds, cut down: 59.9 gives 59. The progress
        // fraction becomes a percentage with two decimals: 0.123456 gives 12.35%.
        QTest::newRow("under a minute") << "59.9" << "59 秒" << "0.123456" << "12.35%";
        // From 60 seconds on the form is hh:mm:ss.
        QTest::newRow("a minute") << "60" << "00:01:00" << "0.5" << "50.00%";
        // 3725 s is 1 h, 2 min and 5 s, so 01:02:05.
        QTest::newRow("hours") << "3725" << "01:02:05" << "1" << "100.00%";
        // Hours neither wrap at 24 nor stop at two digits: 360000 s is 100 hours.
        QTest::newRow("many hours") << "360000" << "100:00:00" << "0" << "0.00%";
        // Negative values mean not yet known and get their own placeholder texts for time and
        // progress.
        QTest::newRow("unknown") << "-1" << "计算中" << "-1" << "初始化";
        // Status words pass through both formatters unchanged.
        QTest::newRow("queued") << "排队中" << "排队中" << "排队中" << "排队中";
        QTest::newRow("failed") << "转码失败" << "转码失败" << "转码失败" << "转码失败";
        QTest::newRow("stopped") << "stopped" << "stopped" << "stopped" << "stopped";
        // Another program's published state, edited: beyond a year or a whole, or no number.
        QTest::newRow("beyond a year") << "1e300" << "计算中" << "1e300" << "100.00%";
        // NaN is treated as unknown by both formatters.
        QTest::newRow("not a number") << "nan" << "计算中" << "nan" << "初始化";
    }

    void displayTexts() {
        QFETCH(QString, leftTime);
        QFETCH(QString, left);
        QFETCH(QString, progress);
        QFETCH(QString, done);
        // Both formatters take and return std::string, so each QString is converted on the way in
        // and out.
        QCOMPARE(QString::fromStdString(DisplayFormat::FormatLeftTime(leftTime.toStdString())), left);
        QCOMPARE(QString::fromStdString(DisplayFormat::FormatProgress(progress.toStdString())), done);
    }

    void earlierJobsAreLoadedIntoTheirTables() {
        // The three flags after the input are completed, stopped and deleted, as the table each
        // record lands in shows.
        const std::string idle = Record("/in/idle.mkv", false, false, false);
        const std::string stopped = Record("/in/stopped.mkv", false, true, false);
        const std::string done = Record("/in/done.mkv", true, false, false);
        const std::string trashDone = Record("/in/trash-done.mkv", true, false, true);
        const std::string trashStopped = Record("/in/trash-stopped.mkv", true, true, true);
        const std::string trashIdle = Record("/in/trash-idle.mkv", false, false, true);
        // Opened after the records are written, so the window finds all six on start.
        Widget& w = Open();
        QCOMPARE(w.windowTitle(), QString("Tranzio 1.1 - 支持将任意格式转码为mp4"));
        QCOMPARE(w.Tabs()->count(), 3);
        QCOMPARE(w.Tabs()->tabText(1), QString("己完成"));
        QCOMPARE(w.RunningTable()->rowCount(), 2);
        // The three texts are input file, time left and progress; a job never run shows a
        // placeholder time and 0.00%, a stopped one Stopped in both.
        QCOMPARE(Row(w.RunningTable(), 0), (QStringList{"/in/idle.mkv", "-:-:-", "0.00%"}));
        QCOMPARE(Row(w.RunningTable(), 1), (QStringList{"/in/stopped.mkv", "Stopped", "Stopped"}));
        // A completed job shows zero seconds left and 100.00%, both in the done table and in the
        // trash.
        QCOMPARE(Row(w.DoneTable(), 0), (QStringList{"/in/done.mkv", "0 秒", "100.00%"}));
        // The trash holds every deleted job, completed or not, here in the order the records were
        // written.
        QCOMPARE(Row(w.DeletedTable(), 0), (QStringList{"/in/trash-done.mkv", "0 秒", "100.00%"}));
        QCOMPARE(Row(w.DeletedTable(), 1), (QStringList{"/in/trash-stopped.mkv", "Stopped", "Stopped"}));
        QCOMPARE(Row(w.DeletedTable(), 2), (QStringList{"/in/trash-idle.mkv", "-:-:-", "0.00%"}));
        // The ids kept with the deleted rows match those Record returned, in row order.
        QCOMPARE(Ids(w.DeletedTable()), (QStringList{QString::fromStdString(trashDone),
                                                     QString::fromStdString(trashStopped),
                                                     QString::fromStdString(trashIdle)}));
        QVERIFY(w.RunningTable()->isColumnHidden(0));
        // Loading earlier jobs only lists them; none is started.
        QCOMPARE(manager->GetRunningListCount(), 0);
        Q_UNUSED(idle);
        Q_UNUSED(stopped);
        Q_UNUSED(done);
    }

    void layoutAtTheMinimumSize() {
        Widget& w = Open();
        // 800x600 is both the minimum size and the size the window opens at.
        QCOMPARE(w.size(), QSize(800, 600));
        // These figures pin the layout at the minimum size, so a change to margins or widgets
        // shows up here.
        QCOMPARE(w.RunningTable()->size(), QSize(702, 511));
        QCOMPARE(w.OutputDirLine()->width(), 540);
        QVERIFY(w.OutputDirLine()->text().startsWith(" 输出目录:    "));
        // A resize below the minimum is refused, leaving 800x600.
        w.resize(700, 500);
        QCOMPARE(w.size(), QSize(800, 600));
        // The table grows one for one with the window: 200 wider and 100 higher gives 902x611.
        w.resize(1000, 700);
        QCOMPARE(w.RunningTable()->size(), QSize(902, 611));
    }

    void progressTextsUpdateAndMoveRows() {
        const std::string running = Record("/in/a.mkv", false, false, false);
        const std::string other = Record("/in/b.mkv", false, false, false);
        Widget& w = Open();
        const QString id = QString::fromStdString(running);
        // The message is a JSON object from job id to "time left|progress"; both halves go through
        // the formatters, so 3725 s and 0.123456 show as 01:02:05 and 12.35%.
        w.update_jobsProgress_mainWindowUI("{\"" + id + "\":\"3725.000000|0.123456\",\"" +
                                           QString::fromStdString(other) + "\":\"排队中|排队中\"}");
        QCOMPARE(Row(w.RunningTable(), 0), (QStringList{"/in/a.mkv", "01:02:05", "12.35%"}));
        QCOMPARE(Row(w.RunningTable(), 1), (QStringList{"/in/b.mkv", "排队中", "排队中"}));

        // Progress 1 means finished: the row leaves the running table and lands in the done table
        // with zero seconds left.
        w.update_jobsProgress_mainWindowUI("{\"" + id + "\":\"0.000000|1.000000\"}");
        QCOMPARE(w.RunningTable()->rowCount(), 1);
        QCOMPARE(Row(w.DoneTable(), 0), (QStringList{"/in/a.mkv", "0 秒", "100.00%"}));
        // Reported finished again: accepted, nothing moves.
        w.update_jobsProgress_mainWindowUI("{\"" + id + "\":\"0.000000|1.000000\"}");
        QCOMPARE(w.DoneTable()->rowCount(), 1);
        // Unknown ids are ignored.
        w.update_jobsProgress_mainWindowUI("{\"no-such-job\":\"1.0|0.5\"}");
        QCOMPARE(Row(w.RunningTable(), 0), (QStringList{"/in/b.mkv", "排队中", "排队中"}));
    }

    void jobMenuEnablesTheEntriesThatApply() {
        // Recorded as stopped, which is why its menu offers running it again.
        const std::string idle = Record("/in/idle.mkv", false, true, false);
        Record("/in/done.mkv", true, false, false);
        Record("/in/trash.mkv", true, false, true);
        QTemporaryDir out;
        Widget& w = Open();
        // Two long jobs added after the window opened: the first runs while the second waits in
        // the queue, and both count as busy in the menu.
        const auto busy = manager->AddJob(JobFixtures::NewRecord(
            MediaFactory::Make("long.mp4"), (out.path() + "/busy.mp4").toStdString()));
        // Each added job is also handed to the window, which appends it as a row after the one
        // loaded at start.
        w.UIOp_AddJobToRunning(*busy->GetRecord());
        const auto queued = manager->AddJob(JobFixtures::NewRecord(
            MediaFactory::Make("long.mp4"), (out.path() + "/queued.mp4").toStdString()));
        w.UIOp_AddJobToRunning(*queued->GetRecord());

        // The running table's menu ends with the whole queue's entries.
        const QStringList idleEntries = {"打开输入文件所在目录", "打开输出文件所在目录", "再次转码",
                                         "(停止转码)", "删除", "(彻底删除)", "(清空垃圾箱)", "属性",
                                         "全部开始", "全部停止"};
        const QStringList busyEntries = {"打开输入文件所在目录", "打开输出文件所在目录", "(再次转码)",
                                         "停止转码", "删除", "(彻底删除)", "(清空垃圾箱)", "属性",
                                         "全部开始", "全部停止"};
        const QStringList doneEntries = {"打开输入文件所在目录", "打开输出文件所在目录", "(再次转码)",
                                         "(停止转码)", "删除", "(彻底删除)", "(清空垃圾箱)", "属性"};
        const QStringList trashEntries = {"打开输入文件所在目录", "打开输出文件所在目录", "(再次转码)",
                                          "(停止转码)", "(删除)", "彻底删除", "清空垃圾箱", "属性"};
        QStringList seen;
        // OpenMenu takes a table number, 1 for running, 2 for done and 3 for the trash, and a row;
        // the callback sees the menu while it is open.
        OpenMenu(*window, 1, 0, [&](QMenu* menu) { seen = MenuEntries(menu); });
        QCOMPARE(seen, idleEntries);
        // The running and the queued job get the same entries: stop is enabled and running again
        // is not.
        OpenMenu(*window, 1, 1, [&](QMenu* menu) { seen = MenuEntries(menu); });
        QCOMPARE(seen, busyEntries);
        OpenMenu(*window, 1, 2, [&](QMenu* menu) { seen = MenuEntries(menu); });
        QCOMPARE(seen, busyEntries);
        OpenMenu(*window, 2, 0, [&](QMenu* menu) { seen = MenuEntries(menu); });
        QCOMPARE(seen, doneEntries);
        OpenMenu(*window, 3, 0, [&](QMenu* menu) { seen = MenuEntries(menu); });
        QCOMPARE(seen, trashEntries);

        // Stopping the queued job from its menu.
        OpenMenu(*window, 1, 2, [](QMenu*) {}, "停止转码");
        QVERIFY(queued->IsStopped());
        // A job stopped live shows lower-case stopped, unlike the Stopped of a job loaded as
        // stopped.
        QCOMPARE(Row(w.RunningTable(), 2).mid(1), (QStringList{"stopped", "stopped"}));
        // Stopping it also took it out of the queue, so it will not start later.
        QCOMPARE(manager->GetQueueJobCount(), 0);

        // A click beside the rows opens no menu.
        ModalDriver none;
        // A position below the three rows, where no row is hit.
        w.slot_tableWidgetRunning_customContextMenuRequested(QPoint(5, 480));
        // Gives a menu time to appear before the driver's count is read.
        QTest::qWait(100);
        QCOMPARE(none.Unexpected(), 0);
        Q_UNUSED(idle);
    }

    void deleteMovesToTheTrashAndTotalDeleteRemoves() {
        QTemporaryDir out;
        const std::string outputA = (out.path() + "/a_output.mp4").toStdString();
        const std::string outputB = (out.path() + "/b_output.mp4").toStdString();
        // Real, empty output files, so whether a delete removes them can be seen on disk.
        for (const std::string& output : {outputA, outputB}) {
            QFile file(QString::fromStdString(output));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Both completed and not deleted, so both start in the done table.
        const std::string a = Record("/in/a.mkv", true, false, false, outputA);
        const std::string b = Record("/in/b.mkv", true, false, false, outputB);
        Widget& w = Open();

        // Delete only marks the job: its row moves to the trash and the record read back from its
        // file carries the deleted flag.
        OpenMenu(*window, 2, 0, [](QMenu*) {}, "删除");
        QCOMPARE(w.DeletedTable()->rowCount(), 1);
        QCOMPARE(w.DoneTable()->rowCount(), 1);
        QVERIFY(JobFixtures::Reload(*manager->GetJob(a)->GetRecord())->GetIsDeleted());

        // Total delete, keeping the output: the check box is cleared before the answer.
        OpenMenu(*window, 3, 0, [](QMenu*) {}, "彻底删除", {[](QWidget* box) {
                     auto* messageBox = qobject_cast<QMessageBox*>(box);
                     QVERIFY(messageBox);
                     QCOMPARE(messageBox->text(), QString("你确定要彻底删除这个转码任务么?"));
                     // Ticked by default; left ticked, as for job b below, the output file is
                     // removed as well.
                     QVERIFY(messageBox->checkBox()->isChecked());
                     messageBox->checkBox()->setChecked(false);
                     Click(box, "确定,立即删除!");
                 }});
        QCOMPARE(w.DeletedTable()->rowCount(), 0);
        // Total delete drops the job from the manager as well as from the table.
        QVERIFY(!manager->GetJob(a));
        QVERIFY(OSUtil::FileExists(outputA));

        // The second job: kept at first, then deleted from the trash with its output.
        OpenMenu(*window, 2, 0, [](QMenu*) {}, "删除");
        QCOMPARE(w.DeletedTable()->rowCount(), 1);
        // Cancelling leaves both the row and the output file untouched.
        OpenMenu(*window, 3, 0, [](QMenu*) {}, "彻底删除", {[](QWidget* box) { Click(box, "取消,暂不删除!"); }});
        QCOMPARE(w.DeletedTable()->rowCount(), 1);
        QVERIFY(OSUtil::FileExists(outputB));
        OpenMenu(*window, 3, 0, [](QMenu*) {}, "彻底删除", {[](QWidget* box) { Click(box, "确定,立即删除!"); }});
        QCOMPARE(w.DeletedTable()->rowCount(), 0);
        QVERIFY(!OSUtil::FileExists(outputB));
        // After both total deletes no job file is left in the job folder.
        QVERIFY(JobFile::ListJobFiles().empty());
        Q_UNUSED(b);
    }

    void emptyingTheTrashKeepsOutputs() {
        QTemporaryDir out;
        const std::string output = (out.path() + "/kept.mp4").toStdString();
        QFile file(QString::fromStdString(output));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 3; ++i) {
            // Three completed, trashed records sharing one output file.
            Record("/in/" + std::to_string(i), true, false, true, output);
        }
        Widget& w = Open();
        // Opened on row 1, yet emptying acts on the whole trash.
        OpenMenu(*window, 3, 1, [](QMenu*) {}, "清空垃圾箱", {[](QWidget* box) {
                     QCOMPARE(box->windowTitle(), QString("清空垃圾箱"));
                     qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
                 }});
        // Polled, since the rows may go some time after the answer is processed.
        QTRY_COMPARE(w.DeletedTable()->rowCount(), 0);
        QVERIFY(JobFile::ListJobFiles().empty());
        // Emptying the trash removes the job files but leaves the shared output in place.
        QVERIFY(OSUtil::FileExists(output));
    }

    void addingAFileConvertsItAndTheCountdownPowersOff() {
        QTemporaryDir out;
        // The output folder is set to a temporary one, which fixes the output path expected below.
        UserSettings::Instance().SetOutputDir(out.path().toStdString());
        const QString input = QString::fromStdString(MediaFactory::Make("av.mp4"));
        Widget& w = Open();
        // Ticked before adding, so finishing the only job opens the power-off countdown.
        w.ShutdownBox()->setChecked(true);

        ModalDriver user;
        // Loading dialogs are passed over by class name; every other modal widget gets the next
        // callback in turn: file dialog, settings, countdown.
        user.Ignore("WaitingLoadingFile")
            .Then([&](QWidget* dialog) {
                auto* files = qobject_cast<QFileDialog*>(dialog);
                QVERIFY(files);
                QCOMPARE(files->windowTitle(), QString("打开文件"));
                // Typed into the name field, as a user does.
                const QFileInfo file(input);
                files->setDirectory(file.absolutePath());
                auto* name = files->findChild<QLineEdit*>("fileNameEdit");
                QVERIFY(name);
                name->setText(file.fileName());
                // accept is virtual, so the file dialog's own accept runs and takes the typed name
                // as the choice.
                static_cast<QDialog*>(files)->accept();
            })
            .Then([](QWidget* dialog) {
                QCOMPARE(dialog->windowTitle(), QString("编码参数设置"));
                auto* levels = dialog->findChild<QComboBox*>();
                // 95% is preselected; choosing 90% shows up in the saved record as quality "90".
                QCOMPARE(levels->currentText(), QString("95%(推荐)"));
                levels->setCurrentText("90%");
                Click(dialog, "开始转码");
            })
            .Then([](QWidget* box) {
                // The countdown, driven to its end without waiting a minute.
                auto* countdown = qobject_cast<CountDownMsgBox*>(box);
                QVERIFY(countdown);
                QVERIFY(countdown->text().contains("60 秒后将关机"));
                // Sixty-one ticks cover the 60 seconds shown and one more, so the count runs out
                // and the power-off action is called.
                for (int tick = 0; tick < 61; ++tick) {
                    countdown->Tick();
                }
            });
        // Deferred, so the handler and the dialogs it opens run while QTRY below spins the event
        // loop.
        QTimer::singleShot(0, &w, &Widget::on_btnAdd1File_clicked);
        // The conversion of the generated clip is allowed up to a minute.
        QTRY_COMPARE_WITH_TIMEOUT(w.DoneTable()->rowCount(), 1, 60000);
        QCOMPARE(w.RunningTable()->rowCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(powerOffs, 1, 5000);
        const auto record = manager->AccessAllJobs("get").front()->GetRecord();
        QCOMPARE(QString::fromStdString(record->GetQuality()), QString("90"));
        // The output is named after the input with _output.mp4 in place of its extension, in the
        // chosen folder: av.mp4 becomes av_output.mp4.
        QCOMPARE(QString::fromStdString(record->GetOutputFile()), out.path() + "/av_output.mp4");
        QVERIFY(record->GetIsCompleted());
    }

    void addingRefusesFilesItCannotConvert_data() {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("notice");
        QTest::newRow("text") << "text.txt" << "非视频文件不支持!";
        QTest::newRow("audio only") << "audio.m4a" << "纯音频文件不支持!";
        // Width limits: wider than 4K or narrower than 480 is refused; the file names give the
        // clips' widths.
        QTest::newRow("4500 wide") << "w4500.mkv" << "仅支持4k(包含4k)以下文件!";
        QTest::newRow("479 wide") << "w479.mkv" << "宽度小于480的文件不支持!";
    }

    void addingRefusesFilesItCannotConvert() {
        QFETCH(QString, media);
        QFETCH(QString, notice);
        const QFileInfo file(QString::fromStdString(MediaFactory::Make(media.toStdString())));
        Widget& w = Open();
        ModalDriver user;
        QString shown;
        user.Ignore("WaitingLoadingFile")
            .Then(ChooseFile(file.absolutePath(), file.fileName()))
            .Then([&](QWidget* box) {
                shown = qobject_cast<QMessageBox*>(box)->text();
                qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
            });
        w.on_btnAdd1File_clicked();
        QCOMPARE(shown, notice);
        // A refused file leaves neither a row nor a job file behind.
        QCOMPARE(w.RunningTable()->rowCount(), 0);
        QVERIFY(JobFile::ListJobFiles().empty());
    }

    // The file dialog shows "\xff" as U+FFFD and cannot find the file it shows; the window
    // finds it by its bytes, and refuses when a look-alike makes the choice ambiguous.
    void addingANameThatIsNotUtf8_data() {
        QTest::addColumn<bool>("lookAlikeBeside");
        QTest::newRow("alone") << false;
        QTest::newRow("look-alike beside") << true;
    }

    void addingANameThatIsNotUtf8() {
        QFETCH(bool, lookAlikeBeside);
        const std::string folder = TestEnvironment::Folder().toStdString() + "/bytes";
        // A lone \xff byte is not valid UTF-8, so a QString cannot hold this name exactly.
        const std::string input = folder + "/holiday\xff.mp4";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(MediaFactory::Make("av.mp4"), input);
        if (lookAlikeBeside) {
            // A second file whose name the dialog displays the same as the first.
            std::filesystem::copy_file(MediaFactory::Make("fullhd.mp4"),
                                       folder + "/holiday\xef\xbf\xbd.mp4");
        }
        QTemporaryDir out;
        UserSettings::Instance().SetOutputDir(out.path().toStdString());
        Widget& w = Open();
        ModalDriver user;
        QString shown;
        user.Ignore("WaitingLoadingFile")
            .Then(ChooseFile(QString::fromStdString(folder), "holiday\uFFFD.mp4"))
            .Then([&](QWidget* next) {
                // With a look-alike present the window refuses with a box; with the file alone it
                // goes on to the settings dialog.
                if (auto* box = qobject_cast<QMessageBox*>(next)) {
                    shown = box->text();
                    box->button(QMessageBox::Ok)->click();
                } else {
                    Click(next, "开始转码");
                }
            });
        w.on_btnAdd1File_clicked();
        if (lookAlikeBeside) {
            QCOMPARE(shown, QString("有多个文件显示为这个名称, 请改名后再添加!"));
            QVERIFY(JobFile::ListJobFiles().empty());
        } else {
            // No box at all when the displayed name matches one file only.
            QCOMPARE(shown, QString());
            QTRY_COMPARE_WITH_TIMEOUT(w.DoneTable()->rowCount(), 1, 60000);
            const auto record = manager->AccessAllJobs("get").front()->GetRecord();
            // The record keeps the file's real bytes, not the displayed name.
            QVERIFY(record->GetInputFile() == input);
            QVERIFY(record->GetIsCompleted());
        }
        std::filesystem::remove_all(folder);  // QTemporaryDir cannot remove names that are not UTF-8
    }

    void escapingTheLoadingDialogIsHarmless() {
        const QFileInfo file(QString::fromStdString(MediaFactory::CopyAs("long.mp4", "escape.mp4")));
        Widget& w = Open();
        ModalDriver user;
        // No Ignore here: the loading dialog itself is the second widget answered.
        user.Then(ChooseFile(file.absolutePath(), file.fileName()))
            .Then([](QWidget* loading) {
                // Pressed at once, most likely while the probe still runs.
                if (QString(loading->metaObject()->className()) == "WaitingLoadingFile") {
                    QTest::keyClick(loading, Qt::Key_Escape);
                } else {
                    Click(loading, "取消");  // the probe was quicker
                }
            })
            .Then([](QWidget* settings) {
                // Escape may have ended loading before any settings dialog opened, so it is
                // cancelled only if it did appear.
                if (settings->isVisible()) {
                    Click(settings, "取消");
                }
            });
        w.on_btnAdd1File_clicked();
        // Leaves time for a late dialog or job to show before checking that nothing was added.
        QTest::qWait(300);
        QCOMPARE(w.RunningTable()->rowCount(), 0);
        QVERIFY(JobFile::ListJobFiles().empty());
    }

    void cancellingTheCountdownKeepsTheMachineOn() {
        const std::string id = Record("/in/a.mkv", false, false, false);
        Widget& w = Open();
        w.ShutdownBox()->setChecked(true);
        ModalDriver cancel;
        cancel.Then([](QWidget* box) { Click(box, "取消关机!"); });
        // "0|1" is zero seconds left and progress one, finishing the only job, which with the box
        // ticked opens the countdown.
        w.update_jobsProgress_mainWindowUI("{\"" + QString::fromStdString(id) + "\":\"0|1\"}");
        QVERIFY(cancel.Done());
        QCOMPARE(powerOffs, 0);
        // Cancelling skips this one power-off without unticking the option.
        QVERIFY(w.ShutdownBox()->isChecked());
    }

    void aFailedJobKeepsItsRowCanRunAgainAndCountsAsDone() {
        const std::string id = Record("/in/broken.mkv", false, false, false);
        Widget& w = Open();
        w.ShutdownBox()->setChecked(true);
        {
            ModalDriver countdown;
            countdown.Then([](QWidget* box) { Click(box, "取消关机!"); });
            // A failure counts as an end for shutdown: with the box ticked the countdown opens,
            // and is cancelled here.
            w.update_jobsProgress_mainWindowUI("{\"" + QString::fromStdString(id) +
                                               "\":\"转码失败|转码失败\"}");
            QVERIFY(countdown.Done());
        }
        // Unlike a finished job it stays in the running table, with the failure text in both
        // columns.
        QCOMPARE(Row(w.RunningTable(), 0), (QStringList{"/in/broken.mkv", "转码失败", "转码失败"}));
        QStringList seen;
        OpenMenu(*window, 1, 0, [&](QMenu* menu) { seen = MenuEntries(menu); });
        // The third entry, run again, is enabled for a failed job.
        QCOMPARE(seen.at(2), QString("再次转码"));
    }

    // A pipe that nobody writes to blocks whoever opens it: running such a job again must
    // leave the window answering and fail the job with the reason, with no encoder.
    void runningAgainAJobWhoseInputIsNowAPipe() {
        QTemporaryDir folder;
        const std::string pipe = folder.path().toStdString() + "/was-a-clip.mp4";
        // A FIFO in place of the recorded input; mkfifo returns 0 on success.
        QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
        // Recorded as stopped so its menu offers running it again.
        Record(pipe, false, true, false, folder.path().toStdString() + "/was-a-clip_output.mp4");
        Widget& w = Open();
        QCOMPARE(Row(w.RunningTable(), 0).at(1), QString("Stopped"));

        QElapsedTimer clock;
        clock.start();
        OpenMenu(*window, 1, 0, [](QMenu*) {}, "再次转码");
        // The menu action must return within a second, so nothing blocked on opening the pipe; the
        // elapsed time is printed on failure.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed()) + " ms"));
        QTRY_COMPARE_WITH_TIMEOUT(Row(w.RunningTable(), 0).at(1), QString("转码失败"), 5000);
        // The tooltip carries the failure reason.
        QVERIFY(w.RunningTable()->item(0, 1)->toolTip().contains("is a pipe, not a file"));
        const auto job = manager->AccessAllJobs("get").front();
        // No process id means no encoder process was started.
        QVERIFY(job->GetProcessId() <= 0);
        QVERIFY(job->IsFailed());
    }

    void aFailedJobSaysWhyAfterARestart() {
        const std::string id = Record("/in/broken.mkv", false, true, false);
        {
            JobFile record;
            QVERIFY(record.Load(JobFile::ListJobFiles().front()));
            // Writes the reason into the stored record before the window opens, as an earlier run
            // would have left it.
            QVERIFY(record.SetFailReason("the output lasts 1.000 s of 4.000 s"));
        }
        Widget& w = Open();
        // A stored reason makes the row show the failure texts instead of Stopped.
        QCOMPARE(Row(w.RunningTable(), 0), (QStringList{"/in/broken.mkv", "转码失败", "转码失败"}));
        // The tooltip joins the failure text and the reason with a colon and a space.
        QCOMPARE(w.RunningTable()->item(0, 1)->toolTip(),
                 QString("转码失败: the output lasts 1.000 s of 4.000 s"));
        OpenMenu(*window, 1, 0, [](QMenu*) {}, "属性", {[](QWidget* dialog) {
                     // The properties dialog shows the reason, with its own prefix, in a line edit
                     // named failReason.
                     auto* reason = dialog->findChild<QLineEdit*>("failReason");
                     QVERIFY(reason);
                     QCOMPARE(reason->text(),
                              QString("失败原因: the output lasts 1.000 s of 4.000 s"));
                     Click(dialog, "关闭窗口");
                 }});
        Q_UNUSED(id);
    }

    void closingAsksWhileJobsRun() {
        QTemporaryDir out;
        Widget& w = Open();
        const auto job = manager->AddJob(JobFixtures::NewRecord(
            MediaFactory::Make("long.mp4"), (out.path() + "/long.mp4").toStdString()));
        w.UIOp_AddJobToRunning(*job->GetRecord());

        {
            ModalDriver stay;
            stay.Then([](QWidget* box) {
                QCOMPARE(qobject_cast<QMessageBox*>(box)->informativeText(),
                         QString("确认退出? 如退出,所有正在转码的任务将被停止!!!"));
                qobject_cast<QMessageBox*>(box)->button(QMessageBox::Cancel)->click();
            });
            // Cancel keeps the window: close returns false and the job keeps running.
            QVERIFY(!w.close());
            QVERIFY(w.isVisible());
            QVERIFY(job->IsRunning());
        }
        ModalDriver leave;
        leave.Then([](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click(); });
        // OK lets the window close and stops the running job.
        QVERIFY(w.close());
        QVERIFY(job->IsStopped());
        // The window object still exists after close, and its row shows the job stopped.
        QCOMPARE(Row(w.RunningTable(), 0).mid(1), (QStringList{"stopped", "stopped"}));
    }

    void theOutputFolderCanBeChangedAndIsKept() {
        QTemporaryDir chosen;
        Widget& w = Open();
        ModalDriver user;
        user.Then([&](QWidget* dialog) {
            auto* folders = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(folders);
            QCOMPARE(folders->windowTitle(), QString("请选择一个输出目录"));
            // The folder is chosen by typing its name inside its parent folder.
            folders->setDirectory(QFileInfo(chosen.path()).absolutePath());
            folders->findChild<QLineEdit*>("fileNameEdit")->setText(QFileInfo(chosen.path()).fileName());
            static_cast<QDialog*>(folders)->accept();
        });
        w.on_btnChangeOutput_clicked();
        QCOMPARE(FolderOnLine(*w.OutputDirLine()), chosen.path());
        // Destroying the window and opening another plays the part of a restart.
        window.reset();
        // The next start shows it again.
        QCOMPARE(FolderOnLine(*Open().OutputDirLine()), chosen.path());
        // The choice is also on disk: a settings object read afresh from the workspace's config
        // file returns it.
        QCOMPARE(QString::fromStdString(UserSettings(OSUtil::JoinPath(Workspace::Root(), "UserSettings.config"))
                                            .OutputDir()),
                 chosen.path());
    }

    void closingWithOnlyFinishedJobsDoesNotAsk() {
        Record("/in/done.mkv", true, false, false);
        Widget& w = Open();
        ModalDriver nobody;
        // With only completed jobs, close goes ahead without a question box.
        QVERIFY(w.close());
        QCOMPARE(nobody.Unexpected(), 0);
    }
};

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
