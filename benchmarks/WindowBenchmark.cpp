// The window's own costs: start-up with many job files until the window is shown, and one
// progress update with many rows in the running table.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <vector>
#include <QTableWidget>
#include <fstream>
#include <iostream>

#include "BenchmarkSupport.h"
#include "Util/LogUtil.h"
#include "Util/SimpleJson.h"
#include "Util/Workspace.h"
#include "app/Widget.h"
#include "job/JobManager.h"
#include "support/MediaFactory.h"
#include "support/TestEnvironment.h"

namespace {

// Job files in every state, as an earlier run leaves them.
void WriteJobFiles(int count) {
    QDir(QString::fromStdString(Workspace::JobFilesDir())).removeRecursively();
    for (int i = 0; i < count; ++i) {
        JobFile record;
        record.Create("/videos/clip " + std::to_string(i) + ".mkv",
                      "/videos/out/clip " + std::to_string(i) + "_output.mp4", "95", "h264", "mp4");
        if (i % 3 == 1) record.SetIsCompleted(true);
        if (i % 3 == 2) record.SetIsStopped(true);
        if (i % 7 == 0) record.SetIsDeleted(true);
    }
}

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
BENCHMARK(BM_StartupWithJobFiles)->Arg(0)->Arg(2000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ProgressUpdate(benchmark::State& state) {
    WriteJobFiles(0);
    JobManager manager;
    Widget window(nullptr, &manager);
    SimpleJson progress;
    for (int i = 0; i < state.range(0); ++i) {
        JobFile record;
        record.Create("/videos/c" + std::to_string(i) + ".mkv", "/videos/out/c.mp4", "95", "h264", "mp4");
        window.UIOp_AddJobToRunning(record);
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
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            for (std::size_t i = 0; i < jobs.size(); ++i) {
                const int pid = jobs[i]->GetProcessId();
                if (started[i] < 0 && pid > 0) started[i] = now;
                if (started[i] >= 0 && ended[i] < 0 && pid <= 0) ended[i] = now;
                if (completed[i] < 0 && jobs[i]->IsCompleted()) completed[i] = now;
            }
            const int done = window.DoneTable()->rowCount();
            for (int i = 0; i < done && i < static_cast<int>(jobs.size()); ++i) {
                if (shown[i] < 0) shown[i] = now;
            }
            if (done == static_cast<int>(jobs.size()) || now > 120000) loop.quit();
        });
        watch.start(1);
        loop.exec();
        std::vector<double> toStart;
        std::vector<double> toShown;
        std::vector<double> checked;  // the output check and the job file, in the job's worker
        for (std::size_t i = 0; i < jobs.size(); ++i) {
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
        state.SetIterationTime(clock.elapsed() / 1e3);
    }
}
BENCHMARK(BM_QueueGaps)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    TestEnvironment::Isolate();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    LogUtil::EchoToStderr(false);
    return BenchmarkSupport::RunBenchmarks(argc, argv);
}
