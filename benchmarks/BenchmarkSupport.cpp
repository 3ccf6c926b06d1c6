/*
 * RssKiB scans /proc/self/status for the VmRSS line. RunBenchmarks writes the benchmark report to
 * standard output through its own stream, while std::cout points at a NullBuffer, and it restores
 * std::cout after the run.
 */
#include "BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <string>

namespace BenchmarkSupport {

long RssKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        // This skips the rest of the line, up to 1024 characters, so the next read gets the
        // following line's key.
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

int RunBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The report stream takes cout's buffer before cout is redirected, so the report still reaches
    // standard output.
    std::ostream report(std::cout.rdbuf());
    NullBuffer discard;
    std::streambuf* console = std::cout.rdbuf(&discard);
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&report);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::cout.rdbuf(console);
    return 0;
}

}  // namespace BenchmarkSupport
