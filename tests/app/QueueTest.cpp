// The whole queue in the main window: its line, start all and stop all, the notices when
// jobs and the queue end, and a completed job's estimate beside its real size.
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <mutex>

#include "Util/MediaInfo.h"
#include "Util/OSUtil.h"
#include "app/Notifier.h"
#include "app/QueueSummary.h"
#include "app/Widget.h"
#include "job/JobManager.h"
#include "support/JobFixtures.h"
#include "support/MediaFactory.h"
#include "support/ModalDriver.h"
#include "support/TestEnvironment.h"
#include "support/WindowDriver.h"

using namespace WindowDriver;

namespace {

// Joins the summary and the body with " | ", so each notice is one string the tests can compare.
class RecordingNotifier final : public Notifier {
public:
    void Notify(const QString& summary, const QString& body) override {
        notices << summary + " | " + body;
    }
    QStringList notices;
};

// "r:left:progress:duration" for a running job, "w:duration" for a waiting one.
std::vector<QueueSummary::JobState> ParseJobs(const QString& text) {
    std::vector<QueueSummary::JobState> jobs;
    // SkipEmptyParts makes an empty text give no jobs, as in the "nothing" row.
    for (const QString& job : text.split(' ', Qt::SkipEmptyParts)) {
        const QStringList parts = job.split(':');
        QueueSummary::JobState state;
        state.running = parts.at(0) == "r";
        if (state.running) {
            state.leftSeconds = parts.at(1).toDouble();
            state.progress = parts.at(2).toDouble();
            state.durationSeconds = parts.at(3).toDouble();
        } else {
            state.durationSeconds = parts.at(1).toDouble();
        }
        jobs.push_back(state);
    }
    return jobs;
}

// As if the input had been probed: its length in the probe cache.
void Probed(const std::string& input, const std::string& seconds) {
    // Writes the length straight into the probe cache under its mutex, so the window treats the
    // input as probed without reading any file.
    std::lock_guard<std::mutex> lock(MediaInfo::CacheMutex());
    MediaInfo::Cache()[input]["OverallDuration"] = seconds;
}

// Builds a JSON object mapping each job id to its "left|progress" text. For example, {{"7",
// "60|0.5"}} gives {"7":"60|0.5"}. Nothing is escaped, so neither ids nor texts may contain
// quotes.
QString Progress(const std::vector<std::pair<std::string, QString>>& jobs) {
    QStringList members;
    for (const auto& [id, texts] : jobs) {
        members << "\"" + QString::fromStdString(id) + "\":\"" + texts + "\"";
    }
    return "{" + members.join(",") + "}";
}

}  // namespace

class QueueTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<JobManager> manager;
    std::unique_ptr<Widget> window;
    RecordingNotifier notifier;

    Widget& Open() {
        // The window works on the test's own manager and gets the recording notifier before it is
        // shown, so no notice escapes the record.
        window = std::make_unique<Widget>(nullptr, manager.get());
        window->SetNotifier(notifier);
        window->show();
        return *window;
    }

    std::shared_ptr<JobV3> Job(const std::string& id) { return manager->GetJob(id); }

private slots:
    void initTestCase() { TestEnvironment::Isolate(); }

    void init() {
        // Each test starts from an empty job folder, a new manager and no notices.
        JobFixtures::ClearJobFolder();
        manager = std::make_unique<JobManager>();
        notifier.notices.clear();
    }

    void cleanup() {
        // Every job is marked neither running nor queued, then any still listed as running is
        // stopped, before the window that shows them is destroyed.
        for (const auto& job : manager->AccessAllJobs("get")) {
            job->SetRunning(false);
            job->SetQueued(false);
        }
        for (const auto& job : manager->AccessRunningJobs("get")) {
            manager->StopJob(job->GetJobID());
        }
        window.reset();
    }

    void queueTotals_data() {
        QTest::addColumn<QString>("jobs");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing") << ""
                                 << "";
        // 100 s left is written as hh:mm:ss, giving 00:01:40.
        QTest::newRow("one running") << "r:100:0.5:200"
                                     << "转码中 1 个, 等待 0 个, 全部剩余约 00:01:40";
        // 42.7 s left rounds to 43 and, being under a minute, is written in seconds.
        QTest::newRow("under a minute, rounded") << "r:42.7:0.9:427"
                                                 << "转码中 1 个, 等待 0 个, 全部剩余约 43 秒";
        // Both at 1x; the waiting ones take the first free place: 30+60, 60+60, 90+60.
        QTest::newRow("two running, three waiting")
            << "r:60:0.5:120 r:30:0.75:120 w:60 w:60 w:60"
            << "转码中 2 个, 等待 3 个, 全部剩余约 00:02:30";
        // At 2x one after the other: 100 + 600/2.
        QTest::newRow("one at a time at its speed")
            << "r:100:0.5:400 w:600"
            << "转码中 1 个, 等待 1 个, 全部剩余约 00:06:40";
        // A job just started has no time of its own yet: the other's speed (2x) stands in.
        QTest::newRow("running without a time yet")
            << "r:-1:0:240 r:50:0.5:200"
            << "转码中 2 个, 等待 0 个, 全部剩余约 00:02:00";
        // A waiting job of length 0 counts as not yet probed, so no total is given. The same
        // happens when no speed is measured or nothing runs.
        QTest::newRow("waiting input not probed") << "r:60:0.5:120 w:0"
                                                  << "转码中 1 个, 等待 1 个, 全部剩余 计算中";
        QTest::newRow("no speed measured yet") << "r:-1:-1:120 w:60"
                                               << "转码中 1 个, 等待 1 个, 全部剩余 计算中";
        QTest::newRow("only waiting") << "w:60 w:60"
                                      << "转码中 0 个, 等待 2 个, 全部剩余 计算中";
    }

    void queueTotals() {
        QFETCH(QString, jobs);
        QFETCH(QString, line);
        // The data rows check the arithmetic of Summarize and Line without a window.
        const auto totals = QueueSummary::Summarize(ParseJobs(jobs));
        QCOMPARE(QString::fromStdString(QueueSummary::Line(totals)), line);
    }

    void theQueueLineFollowsTheProgress() {
        std::vector<std::string> ids;
        for (int i = 0; i < 5; ++i) {
            const std::string input = "/in/q" + std::to_string(i) + ".mkv";
            // Each input has 120 s in the probe cache, so the waiting jobs have a known length.
            Probed(input, "120");
            ids.push_back(Record(input, false, false, false));
        }
        Widget& w = Open();
        // With nothing running or queued, the line stays empty.
        QCOMPARE(w.QueueLine()->text(), QString());
        // In the top bar, clear of its buttons, with room for the longest line.
        const QRect line = w.QueueLine()->geometry();
        QVERIFY(line.top() >= 10 && line.bottom() < 50 && line.width() >= 300);
        // Only visible direct children that are not windows of their own are checked for overlap.
        for (QWidget* other : w.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other != w.QueueLine() && other->isVisible() && !other->isWindow()) {
                QVERIFY2(!line.intersects(other->geometry()), qPrintable(other->objectName()));
            }
        }

        Job(ids[0])->SetRunning(true);
        Job(ids[1])->SetRunning(true);
        for (int i = 2; i < 5; ++i) {
            Job(ids[i])->SetQueued(true);
        }
        // Running jobs report "left|progress". Queued ones carry the waiting text in both fields.
        w.update_jobsProgress_mainWindowUI(Progress({{ids[0], "60.000000|0.500000"},
                                                     {ids[1], "30.000000|0.750000"},
                                                     {ids[2], "排队中|排队中"},
                                                     {ids[3], "排队中|排队中"},
                                                     {ids[4], "排队中|排队中"}}));
        // Both at 1x; each waiting one needs 120 s at the first free place: 30, 60, 150.
        QTRY_COMPARE(w.QueueLine()->text(), QString("转码中 2 个, 等待 3 个, 全部剩余约 00:04:30"));

        // The first ends, the next waiting job starts and has no time of its own yet.
        Job(ids[0])->SetRunning(false);
        // The third job moves from queued to running. Its -1|-1 text marks a job with no time of
        // its own yet.
        Job(ids[2])->SetQueued(false);
        Job(ids[2])->SetRunning(true);
        w.update_jobsProgress_mainWindowUI(Progress({{ids[0], "0.000000|1.000000"},
                                                     {ids[1], "20.000000|0.750000"},
                                                     {ids[2], "-1.000000|-1.000000"},
                                                     {ids[3], "排队中|排队中"},
                                                     {ids[4], "排队中|排队中"}}));
        // The other runs at 1.5x now, the new one is taken to as well (80 s): places free at
        // 20 and 80, then 20+80 and 80+80.
        QTRY_COMPARE(w.QueueLine()->text(), QString("转码中 2 个, 等待 2 个, 全部剩余约 00:02:40"));
        // The first job, reported at progress 1.0, moves to the table of finished jobs.
        QCOMPARE(w.DoneTable()->rowCount(), 1);

        // Nothing left to run: the line goes.
        for (int i = 1; i < 5; ++i) {
            Job(ids[i])->SetRunning(false);
            Job(ids[i])->SetQueued(false);
        }
        // With no job running or queued, a report for a single stopped job is enough to empty the
        // line.
        w.update_jobsProgress_mainWindowUI(Progress({{ids[1], "stopped|stopped"}}));
        QTRY_COMPARE(w.QueueLine()->text(), QString());
    }

    void noticesForEachJobAndTheWholeQueue() {
        const std::string a = Record("/in/a.mkv", false, false, false);
        const std::string b = Record("/in/b.mkv", false, false, false);
        const std::string c = Record("/in/c.mkv", false, false, false);
        Widget& w = Open();
        Job(b)->SetRunning(true);
        // a, reported at progress 1.0, gives a completion notice with its file name. b, halfway
        // through, gives none.
        w.update_jobsProgress_mainWindowUI(Progress({{a, "0.000000|1.000000"}, {b, "10|0.5"}}));
        QCOMPARE(notifier.notices, QStringList{"转码完成 | a.mkv"});

        Job(b)->SetRunning(false);
        QVERIFY(Job(b)->GetRecord()->SetFailReason("the output lasts 1.000 s of 4.000 s"));
        // The failure notice carries the recorded reason. With nothing left running, a queue-end
        // notice follows, counting a and b with one failure.
        w.update_jobsProgress_mainWindowUI(Progress({{b, "转码失败|转码失败"}}));
        QCOMPARE(notifier.notices,
                 (QStringList{"转码完成 | a.mkv",
                              "转码失败 | b.mkv: the output lasts 1.000 s of 4.000 s",
                              "全部转码完成 | 共 2 个任务, 失败 1 个"}));

        // A job alone later: its own notice says all.
        notifier.notices.clear();
        // A job finishing alone gets only its own notice, with no queue summary.
        w.update_jobsProgress_mainWindowUI(Progress({{c, "0|1"}}));
        QCOMPARE(notifier.notices, QStringList{"转码完成 | c.mkv"});
        // Reported finished again: no second notice.
        w.update_jobsProgress_mainWindowUI(Progress({{c, "0|1"}}));
        // A second report of the same finished job adds no notice.
        QCOMPARE(notifier.notices.size(), 1);
    }

    void startAllAndStopAll() {
        QTemporaryDir out;
        const std::string input = MediaFactory::Make("long.mp4");
        std::vector<std::string> stopped;
        for (int i = 0; i < 3; ++i) {
            stopped.push_back(
                Record(input, false, true, false,
                       (out.path() + "/s" + QString::number(i) + ".mp4").toStdString()));
        }
        const std::string failed =
            Record(input, false, true, false, (out.path() + "/failed.mp4").toStdString());
        {
            JobFile record;
            // The last listed job file is the one just recorded for failed. It is marked failed,
            // so Start All must pass it over.
            QVERIFY(record.Load(JobFile::ListJobFiles().back()));
            QVERIFY(record.SetFailReason("the output lasts 1.000 s of 4.000 s"));
        }
        Widget& w = Open();
        QStringList seen;
        OpenMenu(w, 1, 0, [&](QMenu* menu) { seen = MenuEntries(menu); });
        // From the ninth entry on come the two queue actions. Only the one not available at that
        // moment is listed in parentheses.
        QCOMPARE(seen.mid(8), (QStringList{"全部开始", "(全部停止)"}));
        OpenMenu(
            w, 1, 0, [](QMenu*) {}, "全部开始");
        for (const std::string& id : stopped) {
            // Start All puts each stopped job in either the running or the queued state.
            QVERIFY(Job(id)->IsRunning() || Job(id)->IsQueued());
        }
        QVERIFY(!Job(failed)->IsRunning() && !Job(failed)->IsQueued());
        QTRY_VERIFY(w.QueueLine()->text().startsWith("转码中 "));

        OpenMenu(w, 1, 3, [&](QMenu* menu) { seen = MenuEntries(menu); });
        QCOMPARE(seen.mid(8), (QStringList{"(全部开始)", "全部停止"}));
        OpenMenu(
            w, 1, 3, [](QMenu*) {}, "全部停止");
        for (const std::string& id : stopped) {
            QVERIFY(Job(id)->IsStopped());
            // After Stop All, the running table shows "stopped" in both progress columns of each
            // row.
            QCOMPARE(Row(w.RunningTable(), w.UIOp_GetJobRow_Running(id)).mid(1),
                     (QStringList{"stopped", "stopped"}));
        }
        QCOMPARE(manager->GetRunningListCount(), 0);
        QTRY_COMPARE(w.QueueLine()->text(), QString());
        // Only the running table offers them.
        Record("/in/done.mkv", true, false, false);
        w.SyncWithWorkspace();
        OpenMenu(w, 2, 0, [&](QMenu* menu) { seen = MenuEntries(menu); });
        QCOMPARE(seen.size(), 8);
    }

    void propertiesShowTheEstimateBesideTheRealSize_data() {
        QTest::addColumn<qint64>("estimate");
        QTest::addColumn<QString>("shown");
        // A 3 MiB estimate is shown as 3.00MB. An estimate of 0 stands for a job file that never
        // stored one.
        QTest::newRow("kept") << qint64(3 * 1024 * 1024) << "3.00MB";
        QTest::newRow("older job file") << qint64(0) << "未知";
    }

    void propertiesShowTheEstimateBesideTheRealSize() {
        QFETCH(qint64, estimate);
        QFETCH(QString, shown);
        QTemporaryDir out;
        const QString output = out.path() + "/done.mp4";
        QFile file(output);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The real output is exactly 2 MiB, shown as 2.00MB.
        QVERIFY(file.write(QByteArray(2 * 1024 * 1024, 'x')) == 2 * 1024 * 1024);
        file.close();
        {
            auto record = JobFixtures::NewRecord("/in/done.mkv", output.toStdString());
            // The estimate is stored only when positive, so the older-style file lacks the key
            // entirely.
            if (estimate > 0) {
                QVERIFY(record->SetEstimatedSize(estimate));
            }
            QVERIFY(record->SetIsCompleted(true));
            // Kept in the job file, and read back as written (absent reads as unknown).
            QCOMPARE(JobFixtures::Reload(*record)->GetEstimatedSize(), estimate);
            QFile saved(QString::fromStdString(record->GetPath()));
            QVERIFY(saved.open(QIODevice::ReadOnly));
            // The key is written only when there is an estimate, and it reads back as 0 when
            // absent.
            QCOMPARE(saved.readAll().contains("EstimatedSize"), estimate > 0);
        }
        Widget& w = Open();
        OpenMenu(w, 2, 0, [](QMenu*) {}, "属性", {[&](QWidget* dialog) {
                     auto* estimated = dialog->findChild<QLabel*>("estimatedSize");
                     auto* real = dialog->findChild<QLabel*>("realSize");
                     QVERIFY(estimated && real);
                     QCOMPARE(estimated->text(), shown);
                     QCOMPARE(real->text(), QString("2.00MB"));
                     // With the other sizes, above the button.
                     auto* close = dialog->findChild<QPushButton*>();
                     // The real size must sit above the close button, clear of it.
                     QVERIFY(real->geometry().bottom() < close->geometry().top());
                     Click(dialog, "关闭窗口");
                 }});
    }
};

QTEST_MAIN(QueueTest)
#include "QueueTest.moc"
