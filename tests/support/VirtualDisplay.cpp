/*
 * Forks a child that runs Xvfb. Xvfb writes its chosen display number to a pipe; Start reads that
 * number and sets DISPLAY, and the destructor stops the child.
 */
#include "support/VirtualDisplay.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <string>

VirtualDisplay::~VirtualDisplay() {
    if (pid_ > 0 && ::kill(pid_, SIGTERM) == 0) {
        ::waitpid(pid_, nullptr, 0);
    }
}

bool VirtualDisplay::Start() {
    int pipeEnds[2];
    // O_CLOEXEC keeps both pipe ends out of other programs; the child clears the flag on the write
    // end only, just before exec.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return false;
    }
    const std::string numberFd = std::to_string(pipeEnds[1]);
    pid_ = ::fork();
    if (pid_ == 0) {
        // The server writes its display number to the pipe, which must survive exec.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) == 0 && ::fcntl(pipeEnds[1], F_SETFD, 0) == 0) {
            ::execlp("Xvfb", "Xvfb", "-displayfd", numberFd.c_str(), "-nolisten", "tcp",
                     "-screen", "0", "1024x768x24", static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string number;
    char c = 0;
    // Reads one byte at a time up to the newline. When exec fails, the child exits, the last write
    // end closes and read returns 0, leaving number empty.
    while (pid_ > 0 && ::read(pipeEnds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    ::close(pipeEnds[0]);
    if (number.empty()) {
        return false;
    }
    return qputenv("DISPLAY", QByteArray(":") + number.c_str());
}
