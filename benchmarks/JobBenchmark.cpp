// The job engine's own costs: progress-line parsing, one publisher cycle with many jobs,
// loading many job files, and the publisher's processor use while nothing runs.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sys/resource.h>

#include "BenchmarkSupport.h"
#include "Util/LogUtil.h"
#include "Util/Workspace.h"
#include "job/FFmpegOutputParser.h"
#include "job/JobManager.h"
#include "job/UpdateGUIThread.h"
#include "support/TestEnvironment.h"

namespace {

// One fixed line, so every iteration of the parsing benchmarks does identical work.
const std::string kProgressLine =
    "frame= 1250 fps= 50 q=28.0 size=   10240kB time=00:00:50.00 bitrate= 838.9kbits/s "
    "speed=2.00x";

// CPU time of the whole process, summed over all its threads, so the idle figure counts every
// thread's work and not only the publisher's.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Each index gives its own input and output paths, so indices 0 to n-1 give n records that differ
// only in their number.
std::unique_ptr<JobFile> Record(int i) {
    auto record = std::make_unique<JobFile>();
    record->Create("/videos/input " + std::to_string(i) + ".mkv",
                   "/videos/out/input " + std::to_string(i) + "_output.mp4", "95", "h264", "mp4");
    return record;
}

void BM_ParseProgressLine(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(FFmpegOutputParser::ParseTime(kProgressLine));
        benchmark::DoNotOptimize(FFmpegOutputParser::ParseSpeed(kProgressLine));
    }
    // One item per iteration, so the report gives the rate of parsed lines.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseProgressLine);

void BM_HandleOutputLine(benchmark::State& state) {
    auto job = std::make_shared<JobV3>(std::make_unique<JobFile>());
    for (auto _ : state) {
        job->HandleOutputLine(kProgressLine);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleOutputLine);

// All setup is outside the timed loop: range(0) jobs, each given a duration line of 600 s and the
// progress line's 50 s, marked running and added; only the three reads the publisher makes are
// timed.
void BM_PublisherCycle(benchmark::State& state) {
    JobManager manager;
    for (int i = 0; i < state.range(0); ++i) {
        auto job = std::make_shared<JobV3>(std::make_unique<JobFile>());
        job->HandleOutputLine("  Duration: 00:10:00.00, start: 0.000000, bitrate: 1205 kb/s");
        job->HandleOutputLine(kProgressLine);
        job->SetRunning(true);
        manager.AccessRunningJobs("add", job);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.GetRunningListCount());
        benchmark::DoNotOptimize(manager.GetJobsProgress());
        benchmark::DoNotOptimize(manager.GetQueueJobCount());
    }
}
BENCHMARK(BM_PublisherCycle)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LoadJobFiles(benchmark::State& state) {
    // The job folder is emptied first, so the loaded count is only the files this run makes.
    QDir(QString::fromStdString(Workspace::JobFilesDir())).removeRecursively();
    for (int i = 0; i < state.range(0); ++i) {
        Record(i);
    }
    for (auto _ : state) {
        JobManager manager;
        // The memory counter is the change in resident size across LoadJobFiles alone; with one
        // iteration it is a single load.
        const long before = BenchmarkSupport::RssKiB();
        const auto jobs = manager.LoadJobFiles();
        state.counters["jobs"] = static_cast<double>(jobs.size());
        state.counters["rss_delta_MiB"] = (BenchmarkSupport::RssKiB() - before) / 1024.0;
    }
}
BENCHMARK(BM_LoadJobFiles)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// What the window does each time another program changes the job folder: here one job file
// changed among all the others.
void BM_SyncWithJobFolder(benchmark::State& state) {
    QDir(QString::fromStdString(Workspace::JobFilesDir())).removeRecursively();
    for (int i = 0; i < state.range(0); ++i) {
        Record(i);
    }
    JobManager manager;
    const auto jobs = manager.LoadJobFiles();
    // The first sync after loading sets the starting point, so each timed sync sees just the one
    // changed file.
    manager.SyncWithJobFolder();
    JobFile other;
    // A second record on the same job file stands in for the other program; flipping its stopped
    // flag with timing paused gives every timed sync exactly one change to find.
    other.Load(jobs.front()->GetRecord()->GetPath());
    bool stopped = false;
    for (auto _ : state) {
        state.PauseTiming();
        other.SetIsStopped(stopped = !stopped);
        state.ResumeTiming();
        benchmark::DoNotOptimize(manager.SyncWithJobFolder());
    }
}
BENCHMARK(BM_SyncWithJobFolder)->Arg(2000)->Unit(benchmark::kMillisecond);

// Processor time the publisher takes in 10 s with nothing to report, in percent of one core.
void BM_PublisherIdle(benchmark::State& state) {
    JobManager manager;
    for (auto _ : state) {
        // A fresh publisher per iteration; CPU percent is CPU seconds over the 10 s times 100,
        // e.g. 0.05 s gives 0.5 %.
        UpdateGUIThread publisher(manager);
        const double before = ProcessCpuSeconds();
        publisher.start();
        QThread::sleep(10);
        // The thread stops only when it checks for the interruption request; wait blocks until it
        // has returned, so its last cycle is counted.
        publisher.requestInterruption();
        publisher.wait();
        state.counters["cpu_percent"] = (ProcessCpuSeconds() - before) / 10.0 * 100.0;
    }
}
BENCHMARK(BM_PublisherIdle)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    TestEnvironment::Isolate();
    QCoreApplication application(argc, argv);
    LogUtil::EchoToStderr(false);
    return BenchmarkSupport::RunBenchmarks(argc, argv);
}
