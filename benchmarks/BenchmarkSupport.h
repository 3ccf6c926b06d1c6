#pragma once

#include <streambuf>

// Shared pieces of the benchmark programs.
namespace BenchmarkSupport {

// Discards what is written: the engine's console lines cost a terminal write each.
class NullBuffer final : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Resident memory of this process, KiB.
long RssKiB();

// Runs the registered Google benchmarks with their report on standard output and the
// engine's console lines discarded.
int RunBenchmarks(int argc, char** argv);

}  // namespace BenchmarkSupport
