// Probe cost: the engine's uncached probe against running the probe tool directly with the
// same options, alternating in one run; and the cost of a cached look-up.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <string>
#include <vector>

#include "BenchmarkSupport.h"
#include "Util/FFprobeUtil.h"
#include "Util/LogUtil.h"
#include "Util/MediaInfo.h"
#include "support/MediaFactory.h"
#include "support/TestEnvironment.h"

namespace {

std::string Clip() {
    static const std::string path = MediaFactory::Make("av.mp4");
    return path;
}

void RunToolDirectly(const std::string& path) {
    QProcess tool;
    tool.start(QString::fromStdString(FFprobeUtil::GetProbePath()),
               {"-loglevel", "quiet", "-print_format", "ini", "-show_streams", "-show_format",
                "-i", QString::fromStdString(path)});
    tool.waitForFinished(30000);
    benchmark::DoNotOptimize(tool.readAllStandardOutput());
}

void BM_ProbeEngineVersusTool(benchmark::State& state) {
    const std::string clip = Clip();
    double engineNs = 0;
    double toolNs = 0;
    long round = 0;
    for (auto _ : state) {
        // A new spelling of the same path each round, so the cache always misses.
        std::string path = clip;
        path.insert(path.rfind('/'), std::string("/.") + std::string(round % 2, '/'));
        path.insert(0, std::string(round / 2 % 64, '/'));
        QElapsedTimer timer;
        for (int order = 0; order < 2; ++order) {
            timer.start();
            if ((order + round) % 2 == 0) {
                benchmark::DoNotOptimize(MediaInfo::GetMediaInfo(path));
                engineNs += timer.nsecsElapsed();
            } else {
                RunToolDirectly(path);
                toolNs += timer.nsecsElapsed();
            }
        }
        ++round;
    }
    state.counters["engine_ms"] = engineNs / round / 1e6;
    state.counters["tool_ms"] = toolNs / round / 1e6;
    state.counters["ratio"] = engineNs / toolNs;
}
BENCHMARK(BM_ProbeEngineVersusTool)->Iterations(60)->Unit(benchmark::kMillisecond);

void BM_CachedLookup(benchmark::State& state) {
    const std::string clip = Clip();
    MediaInfo::GetMediaInfo(clip);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MediaInfo::GetMediaInfo(clip));
    }
}
BENCHMARK(BM_CachedLookup)->Unit(benchmark::kMicrosecond);

// Hostile reports: time must grow linearly with their size. A video stream section whose
// one line repeats a key that the parser erases (once quadratic), and a report of many
// short lines.
void BM_ParseRepeatedKeys(benchmark::State& state) {
    std::string line = "max_bit_rate=";
    for (long i = 0; i < state.range(0); ++i) {
        line += "max_bit_rate";
    }
    const std::vector<std::string> report = {"[streams.stream.0]", "codec_type=video", line,
                                             "[streams.stream.0.disposition]"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(FFprobeUtil::ParseReport("/x.mp4", report));
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<long>(line.size()));
}
BENCHMARK(BM_ParseRepeatedKeys)->Arg(100000)->Arg(200000)->Arg(400000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_ParseManyLines(benchmark::State& state) {
    std::vector<std::string> report = {"[format]", "filename=x"};
    report.resize(static_cast<std::size_t>(state.range(0)), "x=1");
    for (auto _ : state) {
        benchmark::DoNotOptimize(FFprobeUtil::ParseReport("/x.mp4", report));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseManyLines)->Arg(250000)->Arg(500000)->Arg(1000000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    TestEnvironment::Isolate();
    QCoreApplication application(argc, argv);
    LogUtil::EchoToStderr(false);
    return BenchmarkSupport::RunBenchmarks(argc, argv);
}
