// Adding many files at once: several chosen in the add dialog, a folder, a drop of files and
// folders; one progress dialog, one quality dialog, one box for the refused files.
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "Util/UserSettings.h"
#include "app/Widget.h"
#include "job/JobManager.h"
#include "support/JobFixtures.h"
#include "support/MediaFactory.h"
#include "support/ModalDriver.h"
#include "support/TestEnvironment.h"
#include "support/WindowDriver.h"

using namespace WindowDriver;

namespace {

// Copies of made media into folder under the given names (sub/name makes the subfolder).
void Put(const QString& folder, const QString& media, const QStringList& names) {
    // MediaFactory::Make gives the path of a made media file, and each name gets its own copy of
    // it.
    const QString source = QString::fromStdString(MediaFactory::Make(media.toStdString()));
    for (const QString& name : names) {
        QVERIFY(QDir().mkpath(QFileInfo(folder + "/" + name).absolutePath()));
        // Any earlier file is removed because QFile::copy does not overwrite an existing file.
        QFile::remove(folder + "/" + name);
        QVERIFY(QFile::copy(source, folder + "/" + name));
    }
}

// Collects the input file names of all jobs and sorts them, so the order in which jobs were made
// does not matter.
QStringList InputNames(JobManager& manager) {
    QStringList names;
    for (const auto& job : manager.AccessAllJobs("get")) {
        names << QFileInfo(QString::fromStdString(job->GetRecord()->GetInputFile())).fileName();
    }
    names.sort();
    return names;
}

// Gives the distinct quality values over all jobs, so a single entry means the whole batch got one
// level.
QStringList Qualities(JobManager& manager) {
    QStringList qualities;
    for (const auto& job : manager.AccessAllJobs("get")) {
        qualities << QString::fromStdString(job->GetRecord()->GetQuality());
    }
    qualities.removeDuplicates();
    return qualities;
}

// What the quality dialog of a batch showed.
struct BatchDialogSeen {
    QString className;
    QString title;
    QString inputLine;
    QStringList offered;
    QStringList estimates;  // at the recommended level, then at the chosen one
};

// Answers the quality dialog of a batch: notes what it shows, picks a level and starts.
ModalDriver::Handler StartBatch(const QString& level, BatchDialogSeen* seen) {
    // The handler writes through seen, so the struct it points to must outlive the dialog's run.
    return [level, seen](QWidget* dialog) {
        seen->className = dialog->metaObject()->className();
        seen->title = dialog->windowTitle();
        const auto lines = dialog->findChildren<QLineEdit*>();
        // The first line edit is taken as the input summary, and it is left empty when the dialog
        // has none.
        seen->inputLine = lines.isEmpty() ? QString() : lines.first()->text();
        auto* levels = dialog->findChild<QComboBox*>();
        auto* estimate = dialog->findChild<QLabel*>("totalEstimate");
        // The estimate is read before and after the level change, giving the two entries that
        // CheckBatchDialog expects. Without the combo box or the label nothing is recorded, and
        // that check fails.
        if (levels != nullptr && estimate != nullptr) {
            for (int i = 0; i < levels->count(); ++i) {
                seen->offered << levels->itemText(i);
            }
            seen->estimates << estimate->text();
            levels->setCurrentText(level);
            seen->estimates << estimate->text();
        }
        // The batch is started even when the controls were not found.
        Click(dialog, "开始转码");
    };
}

void CheckBatchDialog(const BatchDialogSeen& seen, int files) {
    QCOMPARE(seen.className, QString("BatchQualityDialog"));
    QCOMPARE(seen.title, QString("编码参数设置"));
    QCOMPARE(seen.inputLine, QString("输入文件: 共 %1 个文件").arg(files));
    QCOMPARE(seen.estimates.size(), 2);
    // Only the first estimate must be non-empty, and tests that need it compare the two.
    QVERIFY(!seen.estimates.first().isEmpty());
}

}  // namespace

class BatchAddTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<JobManager> manager;
    std::unique_ptr<Widget> window;
    std::unique_ptr<QTemporaryDir> out;

    // Each call builds a new window on the current manager, replacing any earlier one.
    Widget& Open() {
        window = std::make_unique<Widget>(nullptr, manager.get());
        window->show();
        return *window;
    }

private slots:
    void initTestCase() { TestEnvironment::Isolate(); }

    // Each test starts with an empty job folder, a new manager and a fresh temporary output folder
    // set as the user's choice.
    void init() {
        JobFixtures::ClearJobFolder();
        manager = std::make_unique<JobManager>();
        out = std::make_unique<QTemporaryDir>();
        UserSettings::Instance().SetOutputDir(out->path().toStdString());
    }

    void cleanup() {
        // Running jobs are stopped before the window is destroyed, so no job keeps working into
        // the next test.
        for (const auto& job : manager->AccessRunningJobs("get")) {
            manager->StopJob(job->GetJobID());
        }
        window.reset();
    }

    void severalFilesWithRefusedOnesAmongThem() {
        QTemporaryDir in;
        Put(in.path(), "av.mp4", {"one.mp4", "two.mp4"});
        Put(in.path(), "fullhd.mp4", {"three.mp4"});
        Put(in.path(), "text.txt", {"notes.txt"});
        Put(in.path(), "w479.mkv", {"narrow.mkv"});
        Widget& w = Open();
        ModalDriver user;
        QString summary;
        BatchDialogSeen seen;
        // The scripted user ignores progress dialogs and picks five files in one dialog. It then
        // starts the batch at 80% and confirms the summary of refused files.
        user.Ignore("QProgressDialog")
            .Then(ChooseFile(in.path(),
                             "\"one.mp4\" \"notes.txt\" \"two.mp4\" \"narrow.mkv\" \"three.mp4\""))
            .Then(StartBatch("80%", &seen))
            .Then([&](QWidget* box) {
                summary = qobject_cast<QMessageBox*>(box)->text();
                qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
            });
        // The handlers are queued before the click, because the dialogs open from inside this
        // call.
        w.on_btnAdd1File_clicked();
        QTRY_VERIFY(user.Done());
        QCOMPARE(user.Unexpected(), 0);
        // In the order they were chosen.
        QCOMPARE(summary, QString("以下文件未添加:\nnotes.txt: 非视频文件不支持!\n"
                                  "narrow.mkv: 宽度小于480的文件不支持!"));
        // Only the three videos reach the quality dialog, since notes.txt and narrow.mkv were
        // refused.
        CheckBatchDialog(seen, 3);
        // 640 wide and 1920 wide have the 480p levels in common: 80 is not among them.
        QCOMPARE(seen.offered.first(), QString("99%"));
        QCOMPARE(seen.offered.last(), QString("90%"));
        QCOMPARE(seen.offered.size(), 10);
        // The levels run from 99% down to 90% in steps of one, so the recommended 95% sits at
        // index 4.
        QCOMPARE(seen.offered.at(4), QString("95%(推荐)"));
        QCOMPARE(w.RunningTable()->rowCount() + w.DoneTable()->rowCount(), 3);
        QCOMPARE(InputNames(*manager), (QStringList{"one.mp4", "three.mp4", "two.mp4"}));
        // 80% was not offered, so setCurrentText changed nothing and all three jobs got the
        // recommended 95.
        QCOMPARE(Qualities(*manager), QStringList{"95"});
        // Each added job has its own job file.
        QCOMPARE(JobFile::ListJobFiles().size(), std::size_t{3});
    }

    void aFolderWithOrWithoutItsSubfolders_data() {
        QTest::addColumn<bool>("withSubfolders");
        QTest::addColumn<QStringList>("added");
        // InputNames sorts case-sensitively, so B.MP4 comes before a.webm, and readme.txt is never
        // added.
        QTest::newRow("this folder") << false << QStringList{"B.MP4", "a.webm"};
        QTest::newRow("with subfolders") << true << QStringList{"B.MP4", "a.webm", "c.mkv"};
    }

    void aFolderWithOrWithoutItsSubfolders() {
        QFETCH(bool, withSubfolders);
        QFETCH(QStringList, added);
        QTemporaryDir in;
        Put(in.path(), "fullhd.mp4", {"videos/a.webm", "videos/B.MP4", "videos/sub/c.mkv"});
        Put(in.path(), "text.txt", {"videos/readme.txt"});
        Widget& w = Open();
        ModalDriver user;
        BatchDialogSeen seen;
        user.Ignore("QProgressDialog")
            .Then([&](QWidget* dialog) {
                auto* folders = qobject_cast<QFileDialog*>(dialog);
                QVERIFY(folders);
                QCOMPARE(folders->windowTitle(), QString("选择文件夹"));
                // The folder is chosen by typing its name into the dialog's file name edit and
                // accepting the dialog.
                folders->setDirectory(in.path());
                folders->findChild<QLineEdit*>("fileNameEdit")->setText("videos");
                static_cast<QDialog*>(folders)->accept();
            })
            .Then([&](QWidget* question) {
                // The question offers this folder only or the folder with its subfolders, and the
                // data row picks the button.
                Click(question, withSubfolders ? "包含子文件夹" : "仅此文件夹");
            })
            .Then(StartBatch("90%", &seen));
        w.findChild<QPushButton*>("btnAddFolder")->click();
        QTRY_VERIFY(user.Done());
        QCOMPARE(user.Unexpected(), 0);
        CheckBatchDialog(seen, added.size());
        // The same clip at a lower level: a smaller total.
        QVERIFY(seen.estimates.first() != seen.estimates.last());
        QCOMPARE(InputNames(*manager), added);
        QCOMPARE(Qualities(*manager), QStringList{"90"});
    }

    void droppingFilesAndAFolder() {
        QTemporaryDir in;
        Put(in.path(), "av.mp4", {"loose.mp4", "folder/x.mov", "folder/y.MTS"});
        Widget& w = Open();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(in.path() + "/loose.mp4"),
                      QUrl::fromLocalFile(in.path() + "/folder")});
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // An enter event carrying file URLs is expected to be accepted.
        QApplication::sendEvent(&w, &enter);
        QVERIFY(enter.isAccepted());
        ModalDriver user;
        BatchDialogSeen seen;
        // Only the quality dialog is expected, so a dropped folder brings its files without a
        // question about subfolders.
        user.Ignore("QProgressDialog").Then(StartBatch("95%(推荐)", &seen));
        QDropEvent drop(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &drop);
        QVERIFY(drop.isAccepted());
        QTRY_VERIFY(user.Done());
        // QTRY_COMPARE waits, because the rows may appear after the dialog has closed.
        QTRY_COMPARE(w.RunningTable()->rowCount() + w.DoneTable()->rowCount(), 3);
        QCOMPARE(user.Unexpected(), 0);
        CheckBatchDialog(seen, 3);
        // The folder's two files join the loose one, giving the three that the dialog showed.
        QCOMPARE(InputNames(*manager), (QStringList{"loose.mp4", "x.mov", "y.MTS"}));

        // Text from another program is no file: not taken.
        QMimeData text;
        text.setText("hello");
        QDragEnterEvent other(QPoint(200, 200), Qt::CopyAction, &text, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&w, &other);
        QVERIFY(!other.isAccepted());
    }

    void aSingleDroppedFileIsAddedAsOne() {
        QTemporaryDir in;
        Put(in.path(), "av.mp4", {"only.mp4"});
        Widget& w = Open();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(in.path() + "/only.mp4")});
        ModalDriver user;
        // A single file takes the one-file path: a loading wait, then SettingWindow1File instead
        // of the batch dialog.
        user.Ignore("WaitingLoadingFile").Then([](QWidget* dialog) {
            QCOMPARE(QString(dialog->metaObject()->className()), QString("SettingWindow1File"));
            Click(dialog, "开始转码");
        });
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&w, &enter);
        QDropEvent drop(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &drop);
        QTRY_VERIFY(user.Done());
        QTRY_COMPARE(manager->AccessAllJobs("get").size(), std::size_t{1});
        QCOMPARE(user.Unexpected(), 0);
    }

    // Shows that the folders last used by the add dialog and the output dialog are stored and used
    // as the starting folders after a reload.
    void theDialogsOpenWhereTheUserWasAfterARestart() {
        QTemporaryDir in;
        Put(in.path(), "av.mp4", {"clip.mp4"});
        QTemporaryDir picked;
        QVERIFY(QDir().mkpath(picked.path() + "/target"));
        {
            Widget& w = Open();
            ModalDriver user;
            user.Ignore("WaitingLoadingFile")
                .Then(ChooseFile(in.path(), "clip.mp4"))
                .Then([](QWidget* settings) { Click(settings, "取消"); })
                .Then([&](QWidget* dialog) {
                    auto* folders = qobject_cast<QFileDialog*>(dialog);
                    folders->setDirectory(picked.path());
                    folders->findChild<QLineEdit*>("fileNameEdit")->setText("target");
                    static_cast<QDialog*>(folders)->accept();
                });
            w.on_btnAdd1File_clicked();
            w.on_btnChangeOutput_clicked();
            QTRY_VERIFY(user.Done());
            QCOMPARE(user.Unexpected(), 0);
            // Closing the window ends the first session before the settings are read again.
            window.reset();
        }

        // Read again from the file, as the next start does.
        UserSettings::Instance().Load();
        Widget& again = Open();
        QString addOpenedIn;
        QString outputOpenedIn;
        ModalDriver next;
        next.Then([&](QWidget* dialog) {
                addOpenedIn = qobject_cast<QFileDialog*>(dialog)->directory().absolutePath();
                static_cast<QDialog*>(dialog)->reject();
            })
            .Then([&](QWidget* dialog) {
                outputOpenedIn = qobject_cast<QFileDialog*>(dialog)->directory().absolutePath();
                static_cast<QDialog*>(dialog)->reject();
            });
        // Both dialogs are rejected straight away, since only their starting folders matter.
        again.on_btnAdd1File_clicked();
        again.on_btnChangeOutput_clicked();
        // Both sides are made absolute, so the check compares the same form of path.
        QCOMPARE(addOpenedIn, QDir(in.path()).absolutePath());
        QCOMPARE(outputOpenedIn, QDir(picked.path()).absolutePath());
        QCOMPARE(next.Unexpected(), 0);
    }

    void theAddDialogTakesSeveralFilesOfEveryVideoEnding() {
        Widget& w = Open();
        ModalDriver user;
        QStringList filters;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        user.Then([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            filters = files->nameFilters();
            mode = files->fileMode();
            files->reject();
        });
        w.on_btnAdd1File_clicked();
        // ExistingFiles lets the user choose several existing files at once.
        QCOMPARE(mode, QFileDialog::ExistingFiles);
        QCOMPARE(filters.size(), 2);
        // Splitting on parentheses and spaces turns the first filter's text into separate
        // patterns.
        const QStringList patterns =
            filters.first().split(QRegularExpression("[( )]"), Qt::SkipEmptyParts);
        // Each ending must be offered in both lower and upper case.
        for (const char* ending : {"webm", "mts", "m2t", "mxf", "vob", "ogv", "mp4", "mkv"}) {
            QVERIFY2(patterns.contains(QString("*.") + ending), ending);
            QVERIFY2(patterns.contains("*." + QString(ending).toUpper()), ending);
        }
    }

    void cancellingWhileProbingAddsNothing() {
        QTemporaryDir in;
        QStringList names;
        // Forty files give the progress dialog a run long enough to be cancelled.
        for (int i = 0; i < 40; ++i) {
            names << QString("cancel%1.mp4").arg(i);
        }
        Put(in.path(), "av.mp4", names);
        Widget& w = Open();
        ModalDriver user;
        bool cancelled = false;
        user.Then([&](QWidget* progress) {
            QVERIFY(qobject_cast<QProgressDialog*>(progress));
            QVERIFY(qobject_cast<QProgressDialog*>(progress)->labelText().startsWith(
                "正在读取视频信息..."));
            Click(progress, "取消");
            cancelled = true;
        });
        QStringList paths;
        for (const QString& name : names) {
            paths << in.path() + "/" + name;
        }
        w.AddPaths(paths);
        // AddPaths returns only after the handler has run, so the flag is already set.
        QVERIFY(cancelled);
        // The wait lets any late work add rows or job files before the test checks that there are
        // none.
        QTest::qWait(300);
        QCOMPARE(user.Unexpected(), 0);
        QCOMPARE(w.RunningTable()->rowCount(), 0);
        QVERIFY(JobFile::ListJobFiles().empty());
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test, calling init
// before and cleanup after each one.
QTEST_MAIN(BatchAddTest)
#include "BatchAddTest.moc"
