#include "Util/StopSignals.h"

#include <cstdlib>
#include <thread>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

namespace StopSignals {

#ifndef _WIN32

namespace {
sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}
}  // namespace

void Block() {
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void Watch(std::function<void()> onFirst, std::function<void()> onSecond, int exitCode) {
    Block();
    std::thread([onFirst = std::move(onFirst), onSecond = std::move(onSecond), exitCode] {
        const sigset_t set = StopSet();
        int received = 0;
        sigwait(&set, &received);
        onFirst();
        sigwait(&set, &received);
        onSecond();
        std::_Exit(exitCode);
    }).detach();
}

#else

// Windows ends console and window programs through other paths.
void Block() {}

void Watch(std::function<void()>, std::function<void()>, int) {}

#endif

}  // namespace StopSignals
