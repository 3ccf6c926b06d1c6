// The window's own costs: start-up with many job files until the window is shown, and one
// progress update with many rows in the running table.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <vector>
#include <QTableWidget>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <iostream>

#include "BenchmarkSupport.h"
#include "Util/LogUtil.h"
#include "Util/SimpleJson.h"
#include "Util/UserSettings.h"
#include "Util/Workspace.h"
#include "app/Widget.h"
#include "server/HttpClient.h"
#include "support/BackendProcess.h"
#include "support/StandInServer.h"
#include "job/JobManager.h"
#include "support/MediaFactory.h"
#include "support/TestEnvironment.h"

namespace {

// Job files in every state, as an earlier run leaves them.
void WriteJobFiles(int count) {
    // Removing the folder first makes the file count exactly count; with 0 it only empties the
    // folder.
    QDir(QString::fromStdString(Workspace::JobFilesDir())).removeRecursively();
    for (int i = 0; i < count; ++i) {
        JobFile record;
        record.Create("/videos/clip " + std::to_string(i) + ".mkv",
                      "/videos/out/clip " + std::to_string(i) + "_output.mp4", "95", "h264", "mp4");
        // The states follow the index: of 21 consecutive indices 7 are completed, 7 stopped and 3
        // also deleted, so deleted overlaps the others, e.g. index 7 is completed and deleted.
        if (i % 3 == 1) record.SetIsCompleted(true);
        if (i % 3 == 2) record.SetIsStopped(true);
        if (i % 7 == 0) record.SetIsDeleted(true);
    }
}

// Manual time counts only building, showing and one event pass of the window; the rows counter
// sums the three tables to compare with the files written.
void BM_StartupWithJobFiles(benchmark::State& state) {
    WriteJobFiles(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        JobManager manager;
        QElapsedTimer timer;
        timer.start();
        Widget window(nullptr, &manager);
        window.show();
        QApplication::processEvents();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        state.counters["rss_MiB"] = BenchmarkSupport::RssKiB() / 1024.0;
        state.counters["rows"] = window.RunningTable()->rowCount() + window.DoneTable()->rowCount() +
                                 window.DeletedTable()->rowCount();
    }
}
// Argument 0 gives the empty-folder baseline for the 2000-file case.
BENCHMARK(BM_StartupWithJobFiles)->Arg(0)->Arg(2000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Start-up while the backend answers (0), refuses connections (1) or accepts them and never
// answers (2): nothing the window shows may wait for it.
void BM_StartupWithBackend(benchmark::State& state) {
    WriteJobFiles(0);
    QTemporaryDir folder(TestEnvironment::Folder() + "/backend-XXXXXX");
    BackendProcess backend(folder.path().toStdString(), R"({"support_wechat": "wx"})");
    BlackHoleServer blackHole;
    // Indexed by range(0): the local backend, port 1 on loopback where the connection is refused,
    // and the server that accepts and never answers.
    const std::string urls[] = {backend.BaseUrl(), "https://127.0.0.1:1/TranzioBackend/v1",
                                blackHole.Url() + "TranzioBackend/v1"};
    setenv("TRANZIO_BACKEND_URL", urls[state.range(0)].c_str(), 1);
    // The client is pointed at the local backend's CA file for its certificate.
    setenv("TRANZIO_CA_FILE", backend.CaFile().c_str(), 1);
    long long starts = 0;
    for (auto _ : state) {
        ++starts;
        // Undoes the previous iteration's abort so this start may send requests again.
        HttpClient::AbortTransfers(false);
        JobManager manager;
        QElapsedTimer timer;
        timer.start();
        auto window = std::make_unique<Widget>(nullptr, &manager);
        window->show();
        QApplication::processEvents();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        // Waiting for reports and tearing down are kept out of the measured time.
        state.PauseTiming();
        if (state.range(0) == 0) {
            // The answering backend gets the start-up report of every start.
            const auto reports = [&backend] {
                const auto rows = backend.Query("SELECT count(*) FROM app_start");
                return rows.empty() ? 0 : std::stoll(rows[0][0]);
            };
            QElapsedTimer waited;
            waited.start();
            // Events are pumped until the backend has as many start-up rows as there have been
            // starts, or 10 s have passed, so the abort below cannot cut off a report still on its
            // way.
            while (reports() < starts && waited.elapsed() < 10000) {
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            }
        }
        // As the program does at its end, so that the window need not wait for the backend.
        HttpClient::AbortTransfers(true);
        // The window goes only after transfers are aborted, so its destruction need not wait for a
        // backend that never answers.
        window.reset();
        state.ResumeTiming();
    }
    HttpClient::AbortTransfers(false);
    const auto rows = backend.Query("SELECT count(*) FROM app_start");
    // kAvgIterations divides the total rows by the iterations, so 1.0 means one report per start;
    // only case 0 waits for its reports before aborting.
    state.counters["reports_per_start"] = benchmark::Counter(
        rows.empty() ? 0.0 : std::stod(rows[0][0]), benchmark::Counter::kAvgIterations);
    // The variable is set empty rather than removed.
    setenv("TRANZIO_BACKEND_URL", "", 1);
}
// DenseRange runs the three backend cases, each with 60 starts and repeated 5 times.
BENCHMARK(BM_StartupWithBackend)->DenseRange(0, 2)->Iterations(60)->Repetitions(5)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ProgressUpdate(benchmark::State& state) {
    WriteJobFiles(0);
    JobManager manager;
    Widget window(nullptr, &manager);
    SimpleJson progress;
    for (int i = 0; i < state.range(0); ++i) {
        JobFile record;
        record.Create("/videos/c" + std::to_string(i) + ".mkv", "/videos/out/c.mp4", "95", "h264", "mp4");
        window.UIOp_AddJobToRunning(record);
        // Each job's progress value ends in a digit that cycles with the index, e.g. index 13
        // gives 123.500000|0.43; one timed call applies all rows.
        progress.Set(record.GetJobID(), "123.500000|0.4" + std::to_string(i % 10));
    }
    const QString json = QString::fromStdString(progress.ToString());
    for (auto _ : state) {
        window.update_jobsProgress_mainWindowUI(json);
    }
}
BENCHMARK(BM_ProgressUpdate)->Arg(200)->Unit(benchmark::kMicrosecond);

// Ten short clips queued in the window: from each job's encoder ending to the next job's
// encoder starting, and to its row moving to the completed table. Watched every
// millisecond from the window's own thread, as a user would see it.
void BM_QueueGaps(benchmark::State& state) {
    WriteJobFiles(0);
    const std::string clip = MediaFactory::Make("av.mp4");
    QTemporaryDir out;
    for (auto _ : state) {
        JobManager manager;
        Widget window(nullptr, &manager);
        window.show();
        std::vector<JobManager::JobPtr> jobs;
        for (int i = 0; i < 10; ++i) {
            auto record = std::make_unique<JobFile>();
            record->Create(clip, (out.path() + "/q" + QString::number(i) + ".mp4").toStdString(), "95",
                           "h264", "mp4");
            window.UIOp_AddJobToRunning(*record);
            jobs.push_back(manager.AddJob(std::move(record)));
        }
        std::vector<qint64> started(jobs.size(), -1), ended(jobs.size(), -1), shown(jobs.size(), -1),
            completed(jobs.size(), -1);
        QElapsedTimer clock;
        clock.start();
        QTimer watch;
        QEventLoop loop;
        // Runs every millisecond on the window's thread: a job counts as started when a process id
        // first shows, as ended when the id drops back to 0 or below, and as completed when its
        // record says so.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            for (std::size_t i = 0; i < jobs.size(); ++i) {
                const int pid = jobs[i]->GetProcessId();
                if (started[i] < 0 && pid > 0) started[i] = now;
                if (started[i] >= 0 && ended[i] < 0 && pid <= 0) ended[i] = now;
                if (completed[i] < 0 && jobs[i]->IsCompleted()) completed[i] = now;
            }
            // Rows in the done table are taken as jobs in queue order, so job i counts as shown
            // once more than i rows are there.
            const int done = window.DoneTable()->rowCount();
            for (int i = 0; i < done && i < static_cast<int>(jobs.size()); ++i) {
                if (shown[i] < 0) shown[i] = now;
            }
            // Stops when all ten rows are done or after 120 s.
            if (done == static_cast<int>(jobs.size()) || now > 120000) loop.quit();
        });
        watch.start(1);
        loop.exec();
        std::vector<double> toStart;
        std::vector<double> toShown;
        std::vector<double> checked;  // the output check and the job file, in the job's worker
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            // Nine gaps to the next start and ten to the done row; the median at size/2 is index 4
            // of 9 and the upper middle, index 5, of 10.
            if (i + 1 < jobs.size()) toStart.push_back(started[i + 1] - ended[i]);
            toShown.push_back(shown[i] - ended[i]);
            checked.push_back(completed[i] - ended[i]);
        }
        std::sort(toStart.begin(), toStart.end());
        std::sort(toShown.begin(), toShown.end());
        std::sort(checked.begin(), checked.end());
        state.counters["checked_median_ms"] = checked[checked.size() / 2];
        state.counters["to_next_start_median_ms"] = toStart[toStart.size() / 2];
        state.counters["to_next_start_max_ms"] = toStart.back();
        state.counters["to_done_row_median_ms"] = toShown[toShown.size() / 2];
        state.counters["to_done_row_max_ms"] = toShown.back();
        // The iteration time is the whole queue, from the timer's start to the loop's end.
        state.SetIterationTime(clock.elapsed() / 1e3);
    }
}
BENCHMARK(BM_QueueGaps)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Adding a folder of 200 short clips at once: from the add until every job is listed, with
// the longest gap between the ticks of a 10 ms timer meanwhile (the window's slowest frame).
// The quality dialog is answered as soon as it shows.
void BM_BatchAdd200(benchmark::State& state) {
    WriteJobFiles(0);
    QTemporaryDir in;
    QTemporaryDir out;
    const QString clip = QString::fromStdString(MediaFactory::Make("av.mp4"));
    const int files = static_cast<int>(state.range(0));
    for (int i = 0; i < files; ++i) {
        // Copies get three-digit zero-padded names, e.g. clip007.mp4, so they sort in copy order.
        QFile::copy(clip, in.path() + QString("/clip%1.mp4").arg(i, 3, 10, QChar('0')));
    }
    UserSettings::Instance().SetOutputDir(out.path().toStdString());
    for (auto _ : state) {
        JobManager manager;
        Widget window(nullptr, &manager);
        window.show();
        QApplication::processEvents();
        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 longestFrame = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            // The longest frame is the largest gap between ticks, e.g. ticks at 10, 20 and 95 ms
            // give 75 ms.
            longestFrame = std::max(longestFrame, now - lastTick);
            lastTick = now;
            if (auto* dialog = QApplication::activeModalWidget();
                dialog != nullptr && QString(dialog->metaObject()->className()) == "BatchQualityDialog") {
                for (auto* button : dialog->findChildren<QPushButton*>()) {
                    if (button->text() == "开始转码") {
                        // The click is posted, so it runs after this tick handler has returned
                        // rather than inside it.
                        QTimer::singleShot(0, button, &QPushButton::click);
                    }
                }
            }
        });
        qint64 listed = -1;
        clock.start();
        ticks.start(10);
        // Posted so the add runs inside the event loop while the ticks run; listed is set when
        // AddPaths returns.
        QTimer::singleShot(0, &window, [&] {
            window.AddPaths({in.path()});
            listed = clock.elapsed();
        });
        // Events are pumped until the add has returned or 300 s have passed.
        while (listed < 0 && clock.elapsed() < 300000) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ticks.stop();
        state.SetIterationTime(listed / 1e3);
        state.counters["jobs_listed"] = window.RunningTable()->rowCount() + window.DoneTable()->rowCount();
        state.counters["longest_frame_ms"] = longestFrame;
        // Running jobs are stopped so their encoders do not run on after the iteration.
        for (const auto& job : manager.AccessRunningJobs("get")) {
            manager.StopJob(job->GetJobID());
        }
    }
}
BENCHMARK(BM_BatchAdd200)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    TestEnvironment::Isolate();
    // Set before QApplication is created, so the window needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    LogUtil::EchoToStderr(false);
    return BenchmarkSupport::RunBenchmarks(argc, argv);
}
