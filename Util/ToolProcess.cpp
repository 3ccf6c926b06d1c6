#include "Util/ToolProcess.h"

#ifdef Q_OS_LINUX
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif

ToolProcess::ToolProcess(QObject* parent)
    : QProcess(parent),
#ifdef Q_OS_LINUX
      parentPid_(static_cast<long>(::getpid()))
#else
      parentPid_(0)
#endif
{
}

// Runs in the child between fork and exec: async-signal-safe calls only.
void ToolProcess::setupChildProcess() {
#ifdef Q_OS_LINUX
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int stopSignal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        ::signal(stopSignal, SIG_DFL);
    }
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the request above took effect.
    if (static_cast<long>(::getppid()) != parentPid_) {
        ::_exit(127);
    }
#endif
}
