#include "FuzzEnvironment.h"

#include <fcntl.h>
#include <glog/logging.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Util/LogUtil.h"

namespace FuzzEnvironment {
namespace {

std::string folder;

void MakePrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/tranzio-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("FuzzEnvironment: mkdtemp");
        std::abort();
    }
    folder = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const std::string path = folder + "/" + name;
        std::filesystem::create_directories(path);
        ::setenv(name, path.c_str(), 1);
    }
}

// The log's own failure handler would take over from the sanitizers' and libFuzzer's, and a
// crash would then end the process without the fuzzer keeping its input: the handlers in
// place before the log starts are put back afterwards.
void StartLogQuietly() {
    const int signals[] = {SIGSEGV, SIGILL, SIGFPE, SIGABRT, SIGBUS, SIGTERM};
    struct sigaction saved[std::size(signals)] = {};
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        sigaction(signals[i], nullptr, &saved[i]);
    }
    LogUtil::EchoToStderr(false);
    FLAGS_minloglevel = google::GLOG_FATAL;  // no log files: nothing below fatal is written
    LogUtil::Info("fuzzing");
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        sigaction(signals[i], &saved[i], nullptr);
    }
}

void SilenceStdout() {
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
}

}  // namespace

void Isolate() {
    MakePrivateFolder();
    StartLogQuietly();
    SilenceStdout();
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace FuzzEnvironment
