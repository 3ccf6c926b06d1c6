/*
 * Turns stop signals into bytes on a pipe, which a detached thread reads to run the caller's
 * callbacks outside signal context. Watch makes the pipe, starts the thread, and only then
 * installs the handler, so the handler never writes before the pipe exists. The first byte runs
 * onFirst, the second runs onSecond and then ends the process.
 */
#include "Util/StopSignals.h"

#include <cstdlib>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace StopSignals {

#ifndef _WIN32

namespace {

int requestPipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe.
void OnRequest(int) {
    // errno is restored so that the interrupted code, which may be between a failing call and
    // reading errno, still sees its own value.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(requestPipe[1], &byte, 1);
    errno = saved;
}

void WaitForRequest() {
    char byte = 0;
    while (::read(requestPipe[0], &byte, 1) != 1) {
    }
}

}  // namespace

void Watch(std::function<void()> onFirst, std::function<void()> onSecond, int exitCode) {
    // Without the pipe, no thread is started and no handler is installed, so the signals keep
    // their default action.
    if (::pipe2(requestPipe, O_CLOEXEC) != 0) {
        return;
    }
    std::thread([onFirst = std::move(onFirst), onSecond = std::move(onSecond), exitCode] {
        WaitForRequest();
        onFirst();
        WaitForRequest();
        onSecond();
        std::_Exit(exitCode);
    }).detach();
    struct sigaction action = {};
    action.sa_handler = &OnRequest;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets calls interrupted by the handler resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int request : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(request, &action, nullptr);
    }
}

#else

// Windows ends console and window programs through other paths.
void Watch(std::function<void()>, std::function<void()>, int) {}

#endif

}  // namespace StopSignals
