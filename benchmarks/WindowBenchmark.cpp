// The window's own costs: start-up with many job files until the window is shown, and one
// progress update with many rows in the running table.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTableWidget>
#include <fstream>
#include <iostream>

#include "BenchmarkSupport.h"
#include "Util/LogUtil.h"
#include "Util/SimpleJson.h"
#include "Util/Workspace.h"
#include "app/Widget.h"
#include "job/JobManager.h"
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

}  // namespace

int main(int argc, char** argv) {
    TestEnvironment::Isolate();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    LogUtil::EchoToStderr(false);
    return BenchmarkSupport::RunBenchmarks(argc, argv);
}
