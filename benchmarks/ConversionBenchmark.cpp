// A whole conversion through the job engine against the same encoder command run directly,
// same input, alternating in one run. Target: wall-time ratio at most 1.02.
//   ConversionBenchmark [rounds]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "BenchmarkSupport.h"
#include "Util/LogUtil.h"
#include "job/JobV3.h"
#include "support/MediaFactory.h"
#include "support/TestEnvironment.h"
#include "transcode/FFmpegCmdGenerator.h"

namespace {

// Takes the times by value, so sorting leaves the caller's vectors in round order for the
// printout; for an even count the element at size/2 is the upper middle one, e.g. sorted {1, 2, 3,
// 4} gives 3.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The timer covers Run, which builds the command and starts the worker, until IsRunning turns
// false; building the record and the job lies outside it.
double ThroughEngine(const std::string& input, const std::string& output) {
    auto record = std::make_unique<JobFile>();
    record->Create(input, output, "95", "h264", "mp4");
    auto job = std::make_shared<JobV3>(std::move(record));
    QElapsedTimer timer;
    timer.start();
    job->Run();  // generates the command, starts the worker
    while (job->IsRunning()) {
        // Polling every 2 ms can add up to about 2 ms to each measured run.
        QThread::msleep(2);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    // An unfinished run still returns its time, so the medians can include it; only the stderr
    // message marks it.
    if (!job->IsCompleted()) {
        std::fprintf(stderr, "the engine's conversion did not complete\n");
    }
    return seconds;
}

double Directly(const std::string& input, const std::string& output) {
    // The command is built before the timer starts, so the direct time covers only the encoder
    // process from start to exit.
    const CommandLine command = FFmpegCmdGenerator::GenerateCommand(input, output, "95");
    QElapsedTimer timer;
    timer.start();
    QProcess encoder;
    encoder.setProcessChannelMode(QProcess::MergedChannels);
    encoder.start(command.Program(), command.Arguments());
    // Output is read off every 100 ms while waiting, so the merged channel's buffer does not keep
    // growing during a long encode.
    while (!encoder.waitForFinished(100)) {
        encoder.readAll();
    }
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    TestEnvironment::Isolate();
    QCoreApplication application(argc, argv);
    LogUtil::EchoToStderr(false);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string input = MediaFactory::Make("long.mp4");
    QTemporaryDir out;
    const std::string engineOutput = (out.path() + "/engine.mp4").toStdString();
    const std::string directOutput = (out.path() + "/direct.mp4").toStdString();

    BenchmarkSupport::NullBuffer discard;
    // Anything written to std::cout during the rounds is discarded; the old buffer is put back
    // before the results are printed.
    std::streambuf* console = std::cout.rdbuf(&discard);
    std::vector<double> engine;
    std::vector<double> direct;
    for (int round = 0; round < rounds; ++round) {
        // Even rounds run the engine first and odd rounds run the encoder first, so neither path
        // always gets the warmer caches.
        if (round % 2 == 0) {
            engine.push_back(ThroughEngine(input, engineOutput));
            direct.push_back(Directly(input, directOutput));
        } else {
            direct.push_back(Directly(input, directOutput));
            engine.push_back(ThroughEngine(input, engineOutput));
        }
    }
    std::cout.rdbuf(console);
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d  engine %.3f s  direct %.3f s\n", round, engine[round], direct[round]);
    }
    // The ratio is of the two medians, not a median of per-round ratios: medians of 10.2 s and
    // 10.0 s print 1.0200.
    std::printf("rounds %d  engine median %.3f s  direct median %.3f s  ratio %.4f\n", rounds,
                Median(engine), Median(direct), Median(engine) / Median(direct));
    return 0;
}
